#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// The engine's tanh: the drive and the ladder's input stage call it up to twice per oversampled
// sample, so it has to be cheaper than the C library's scalar tanhf while giving the same float
// result to within 2 ULP over the whole float range.
//
// It works in double precision: tanh|x| = (e^2|x| - 1) / (e^2|x| + 1) with e^2|x| - 1 built as
// 2^k (1 + p) - 1 from an expm1 polynomial p on the reduced argument, so small inputs suffer no
// cancellation. The double result is accurate far beyond float precision, so the single rounding
// to float at the end is almost always the correctly rounded tanh. There are no branches and no
// table look-ups, so the compiler can vectorise loops over it; it is odd by construction.
namespace samplerTanhDetail
{
inline double bitsToDouble (std::int64_t bits) noexcept
{
    double d;
    std::memcpy (&d, &bits, sizeof d);
    return d;
}

inline std::int64_t doubleToBits (double d) noexcept
{
    std::int64_t bits;
    std::memcpy (&bits, &d, sizeof bits);
    return bits;
}
} // namespace samplerTanhDetail

inline float samplerTanh (float x) noexcept
{
    using namespace samplerTanhDetail;

    // tanhf is exactly +-1 beyond about 9.01; capping |x| at 10 keeps e^2|x| finite. The cap works
    // on the bit pattern, since integer comparisons (unlike float ones) let the compiler vectorise
    // loops over this function; patterns above infinity's are NaNs and pass.
    constexpr std::uint32_t tenBits = 0x41200000, infinityBits = 0x7f800000;
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    bits &= 0x7fffffff;
    const std::uint32_t capMask = 0u - (std::uint32_t) (bits - tenBits - 1u < infinityBits - tenBits);
    bits = (bits & ~capMask) | (tenBits & capMask);
    float magnitude;
    std::memcpy (&magnitude, &bits, sizeof magnitude);
    const double a = magnitude;
    const double twoA = 2.0 * a; // exact

    // 2|x| = k ln2 + r with |r| <= ln2 / 2; adding 1.5 * 2^52 rounds to the nearest integer and
    // leaves k in the low bits, which keeps the reduction free of float-to-int conversions.
    constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52
    constexpr double log2e = 1.4426950408889634;
    constexpr double ln2Hi = 6.93147180369123816490e-01; // ln2 split so that k * ln2Hi is exact
    constexpr double ln2Lo = 1.90821492927058770002e-10;
    const double shifted = twoA * log2e + roundingShift;
    const double k = shifted - roundingShift;
    const double r = (twoA - k * ln2Hi) - k * ln2Lo;

    // expm1 (r) by its Taylor series to r^10 (truncation below 1e-11 relative for |r| <= ln2 / 2),
    // evaluated in Estrin's scheme to keep the dependency chain short.
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double p01 = r + r2 * (1.0 / 2.0);
    const double p23 = (1.0 / 6.0) + r * (1.0 / 24.0);
    const double p45 = (1.0 / 120.0) + r * (1.0 / 720.0);
    const double p67 = (1.0 / 5040.0) + r * (1.0 / 40320.0);
    const double p89 = (1.0 / 362880.0) + r * (1.0 / 3628800.0);
    const double p = p01 + r * r2 * (p23 + r2 * p45 + r4 * (p67 + r2 * p89));

    // 2^k from the exponent bits; k is 0..29 here.
    const std::int64_t kBits = doubleToBits (shifted) - doubleToBits (roundingShift);
    const double scale = bitsToDouble ((kBits + 1023) << 52);

    const double expm1TwoA = scale * p + (scale - 1.0);
    const double t = expm1TwoA / (expm1TwoA + 2.0);

    return std::copysign ((float) t, x);
}
