#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

// JUCE 8's approximatelyEqual with its default tolerance: absolute FLT_MIN, relative FLT_EPSILON;
// values that are not finite compare exactly. The saved state and the parameter push both use it.
inline bool approximatelyEqual (float a, float b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
        || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}
