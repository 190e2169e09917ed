#pragma once

#include <cmath>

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
