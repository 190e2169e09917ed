#pragma once

#include <cmath>
#include <cstdint>

#include "processor/BitCast.h"
#include "processor/LadderTanhTable.h"
#include "processor/Sse2.h"

// The ladder's tanh. It sits in the ladder's feedback loop, where every oversampled sample
// waits for it, so what counts is its latency, not its throughput: the drive's samplerTanh (an
// exponential, then a division, then a choice between two pieces) keeps that loop waiting three
// times as long.
//
// A table look-up gives a short chain instead. Each binade of |x| from 2^-12 to 16 is cut into
// 16 segments; the float's exponent and top four mantissa bits pick the segment, and setting
// the fifth mantissa bit gives its centre c, so t = |x| - c is exact. tanh (c + t) is then a
// cubic in t, worked as (lo + slope t) + t^2 (square + cube t) so that the powers and the two
// halves proceed in parallel, with the value at the centre split into a float hi and its
// remainder lo; hi is added last and alone carries the rounding. Within 1 ULP of the correctly
// rounded tanh; below 2^-12 tanh x rounds to x, from 16 up to 1.
//
// The evaluation works on x with its sign rather than on |x|: with the centre taken with the
// sign of x, t carries the sign, and so do the even terms once their coefficients take it. Every
// product and sum is then the one for |x| with the sign of x, exactly, since rounding to nearest
// is symmetric; the result is the same float, without a sign to put back at the end of the chain.
//
// Table made by scripts/make_ladder_tanh_table.py.
namespace ladderTanhDetail
{
constexpr std::uint32_t signBit = 0x80000000u;
constexpr std::uint32_t segmentMask = 0x7ff80000u; // exponent and top four mantissa bits
constexpr std::uint32_t halfSegment = 0x00040000u; // the fifth mantissa bit
constexpr std::uint32_t smallestInTable = 0x39800000u; // 2^-12
constexpr std::uint32_t firstBeyondTable = 0x41800000u; // 16
constexpr std::uint32_t infinityBits = 0x7f800000u;
constexpr int segmentShift = 19;

inline std::uint32_t segmentOf (std::uint32_t bits) noexcept
{
    return (bits >> segmentShift) & (std::uint32_t) (ladderTanhTable::size - 1);
}

// The segment's cubic at t, from its coefficients with the sign of x already given to the even ones.
inline float evaluate (float t, float centreHi, float centreLo, float slope, float square, float cube) noexcept
{
    const auto t2 = t * t;
    return centreHi + ((centreLo + slope * t) + t2 * (square + cube * t));
}
} // namespace ladderTanhDetail

inline float ladderTanh (float x) noexcept
{
    using namespace ladderTanhDetail;

#if QUORVELL_SSE2
    // The bit operations on x stay in the vector register: a round trip through an integer
    // register would add two transfers to the loop's chain.
    const auto v = _mm_set1_ps (x);
#endif
    const auto bits = bitCast<std::uint32_t> (x);
    const auto magnitudeBits = bits & ~signBit;

    // Outside the table; rare in the ladder and well predicted, so branches cost less here
    // than selecting after the fact would.
    if (magnitudeBits < smallestInTable)
        return x;

    if (magnitudeBits >= firstBeyondTable)
        return magnitudeBits > infinityBits ? x : std::copysign (1.0f, x);

    const auto segment = segmentOf (bits);

#if QUORVELL_SSE2
    const auto sign = _mm_and_ps (v, _mm_castsi128_ps (_mm_set1_epi32 ((int) signBit)));
    const auto centre = _mm_or_ps (_mm_and_ps (v, _mm_castsi128_ps (_mm_set1_epi32 ((int) (signBit | segmentMask)))),
                                   _mm_castsi128_ps (_mm_set1_epi32 ((int) halfSegment)));
    const float t = _mm_cvtss_f32 (_mm_sub_ss (v, centre));
    const auto withSign = [sign] (const float* column, std::uint32_t index)
    { return _mm_cvtss_f32 (_mm_xor_ps (_mm_load_ss (column + index), sign)); };
#else
    const auto sign = bits & signBit;
    const float t = x - bitCast<float> ((bits & (signBit | segmentMask)) | halfSegment);
    const auto withSign = [sign] (const float* column, std::uint32_t index) { return bitCast<float> (bitCast<std::uint32_t> (column[index]) ^ sign); };
#endif

    return evaluate (t, withSign (ladderTanhTable::centreHi, segment), withSign (ladderTanhTable::centreLo, segment),
                     ladderTanhTable::slope[segment], withSign (ladderTanhTable::square, segment), ladderTanhTable::cube[segment]);
}
