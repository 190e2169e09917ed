#pragma once

#include <cmath>
#include <cstdint>

#include "processor/BitCast.h"

// The drive's tanh. The drive calls it for every oversampled sample of every channel, so it has
// to be cheaper than the C library's scalar tanhf while giving the same float result to within
// 2 ULP over the whole float range.
//
// It works in float, in two pieces chosen per input:
// - below 0.625, tanh a = a + a^3 P(a^2), with P the degree-5 Chebyshev fit of (tanh a - a) / a^3
//   on [0, 0.625^2] (mpmath's chebyfit; relative error under 1e-9). The correction is small
//   against a, so the result is correctly rounded but for a last-bit tie or two;
// - from 0.625 up, tanh a = 1 - 2 / (e^2a + 1), with e^2a = 2^k e^r from a Taylor polynomial on
//   the reduced argument. There tanh a is above 0.55 and 2 / (e^2a + 1) below 0.45, so that
//   term's few roundings weigh less than one unit of the result.
// Both pieces are worked for every input and one is picked bit by bit, with integer comparisons
// only, so the compiler can vectorise loops over this function; it is odd by construction.
inline float samplerTanh (float x) noexcept
{
    // tanhf is exactly +-1 beyond about 9.01; capping |x| at 10 keeps e^2|x| finite. The cap works
    // on the bit pattern; patterns above infinity's are NaNs and pass.
    constexpr std::uint32_t tenBits = 0x41200000, infinityBits = 0x7f800000;
    auto bits = bitCast<std::uint32_t> (x) & 0x7fffffffu;
    const std::uint32_t capMask = 0u - (std::uint32_t) (bits - tenBits - 1u < infinityBits - tenBits);
    bits = (bits & ~capMask) | (tenBits & capMask);
    const auto a = bitCast<float> (bits);

    // Near zero: a + a^3 P(a^2), P in Estrin's scheme.
    const auto s = a * a;
    const auto s2 = s * s;
    const auto p = (-0.33333333172140362f + s * 0.13333303556915742f)
                   + s2 * ((-0.053959259577204543f + s * 0.02176891865102821f)
                           + s2 * (-0.008343945515839152f + s * 0.0022927448161781423f));
    const auto nearZero = a + a * (s * p);

    // Further out: 2a = k ln2 + r with |r| <= ln2 / 2; adding 1.5 * 2^23 rounds to the nearest
    // integer and leaves k in the low bits. ln2 is split so that k * ln2Hi is exact (k <= 29).
    constexpr float roundingShift = 12582912.0f; // 1.5 * 2^23
    constexpr float log2e = 1.44269504088896341f;
    constexpr float ln2Hi = 0.693145751953125f;
    constexpr float ln2Lo = 1.42860682030941723212e-6f;
    const auto twoA = 2.0f * a; // exact
    const auto shifted = twoA * log2e + roundingShift;
    const auto k = shifted - roundingShift;
    const auto r = (twoA - k * ln2Hi) - k * ln2Lo;

    // e^r by its Taylor series to r^7 (truncation below 6e-9 relative).
    const auto r2 = r * r;
    const auto expR = (1.0f + r)
                      + r2 * ((0.5f + r * (1.0f / 6.0f))
                              + r2 * ((1.0f / 24.0f + r * (1.0f / 120.0f)) + r2 * (1.0f / 720.0f + r * (1.0f / 5040.0f))));
    // 2^k from the exponent bits, in unsigned arithmetic, which a NaN's bits cannot overflow.
    const auto scale = bitCast<float> ((bitCast<std::uint32_t> (shifted) - bitCast<std::uint32_t> (roundingShift) + 127u) << 23);
    const auto furtherOut = 1.0f - 2.0f / (scale * expR + 1.0f);

    // A NaN fails the comparison and takes the first piece, which passes it on.
    const std::uint32_t useFurtherOut = 0u - (std::uint32_t) (a >= 0.625f);
    const auto t = bitCast<float> ((bitCast<std::uint32_t> (furtherOut) & useFurtherOut)
                                   | (bitCast<std::uint32_t> (nearZero) & ~useFurtherOut));

    return std::copysign (t, x);
}
