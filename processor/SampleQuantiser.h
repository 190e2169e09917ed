#pragma once

#include <cmath>

#include "processor/Sse2.h"

// Rounds s * maxCode to the nearest step, halves away from zero (as std::round does), clamps it
// to the codes of the word length, -levels..maxCode, and scales it back by maxCode; levels is
// 2^(bits - 1) and maxCode one less. Written without branches or library calls because it runs
// inside the engine's per-sample loop: the sum with 1.5 * 2^52 rounds to nearest in double,
// which is exact for every value under the pre-clamp of 2^24 (beyond every word length), and a
// tie is then moved away from zero. A NaN passes through as std::round and the clamp pass it.
inline float quantiseSample (float s, float levels, float maxCode) noexcept
{
    const auto v = s * maxCode;
    constexpr double preClamp = 16777216.0;
    constexpr double roundingShift = 6755399441055744.0;
    const double c = v < -preClamp ? -preClamp : (v > preClamp ? preClamp : (double) v);
    const double nearest = std::copysign ((c + roundingShift) - roundingShift, c);
    const double offset = c - nearest;
    const double away = c + std::copysign (0.5, c);
    double q = (offset == 0.5 || offset == -0.5) ? away : nearest;
    q = q < -levels ? -levels : (q > maxCode ? maxCode : q);
    return (float) q / maxCode;
}

#if QUORVELL_SSE2
// quantiseSample for two channels at once, in the two low lanes: the same operations in double,
// lane by lane, so each lane's result is quantiseSample's to the bit.
struct QuantiserPair
{
    QuantiserPair (float levels, float maxCode) noexcept
        : maxCodeLanes (_mm_set1_ps (maxCode)),
          lowestCode (_mm_set1_pd (-(double) levels)),
          highestCode (_mm_set1_pd ((double) maxCode))
    {
    }

    __m128 process (__m128 s) const noexcept
    {
        const auto preClamp = _mm_set1_pd (16777216.0);
        const auto roundingShift = _mm_set1_pd (6755399441055744.0);
        const auto signBit = _mm_set1_pd (-0.0);
        const auto half = _mm_set1_pd (0.5);

        // max and min return their second operand when either is a NaN, which lets a NaN through.
        const auto v = _mm_cvtps_pd (_mm_mul_ps (s, maxCodeLanes));
        const auto c = _mm_min_pd (preClamp, _mm_max_pd (_mm_xor_pd (preClamp, signBit), v));
        const auto signOfC = _mm_and_pd (signBit, c);
        const auto rounded = _mm_sub_pd (_mm_add_pd (c, roundingShift), roundingShift);
        const auto nearest = _mm_or_pd (_mm_andnot_pd (signBit, rounded), signOfC);
        const auto offset = _mm_sub_pd (c, nearest);
        const auto away = _mm_add_pd (c, _mm_or_pd (half, signOfC));
        const auto tie = _mm_or_pd (_mm_cmpeq_pd (offset, half), _mm_cmpeq_pd (offset, _mm_xor_pd (half, signBit)));
        auto q = _mm_or_pd (_mm_and_pd (tie, away), _mm_andnot_pd (tie, nearest));
        q = _mm_min_pd (highestCode, _mm_max_pd (lowestCode, q));
        return _mm_div_ps (_mm_cvtpd_ps (q), maxCodeLanes);
    }

    __m128 maxCodeLanes;
    __m128d lowestCode, highestCode;
};
#endif
