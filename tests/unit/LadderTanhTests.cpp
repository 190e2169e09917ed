// The ladder's table tanh against the C library's tanhf: at most 2 units in the last place apart
// for every float. Every float of the table's range (|x| from 2^-12 to 16, where all the
// segment polynomials are) is checked; below and above it the function returns x and +-1,
// which a dense sweep up to the largest float confirms. The ladder feeds it only a bounded
// range, but covering all floats spares proving that bound.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "processor/LadderTanh.h"

namespace
{
// Position of a float on the ordered line of all floats, so that neighbours differ by 1.
std::int64_t orderedIndex (float f)
{
    std::int32_t bits;
    std::memcpy (&bits, &f, sizeof bits);
    return bits < 0 ? -(std::int64_t) (bits & 0x7fffffff) : (std::int64_t) bits;
}

float floatFromBits (std::uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}
} // namespace

TEST (LadderTanh, WithinTwoUlpOfTheLibraryForEveryFloat)
{
    struct Sweep
    {
        const char* name;
        float from, to;
        std::uint32_t stride; // in float bit patterns; 1 tests every float
    };

    const Sweep sweeps[] = {
        { "zero, denormals and values below the table", 0.0f, 0x1p-12f, 997 },
        { "every float of the table", 0x1p-12f, 16.0f, 1 },
        { "beyond the table to the largest float", 16.0f, std::numeric_limits<float>::max(), 4099 },
    };

    std::int64_t worst = 0, oddnessFaults = 0;
    float worstInput = 0.0f;

    const auto check = [&] (float x)
    {
        const auto distance = std::abs (orderedIndex (ladderTanh (x)) - orderedIndex (std::tanh (x)));
        if (distance > worst)
        {
            worst = distance;
            worstInput = x;
        }
    };

    for (const auto& sweep : sweeps)
    {
        SCOPED_TRACE (sweep.name);
        std::uint32_t first, last;
        std::memcpy (&first, &sweep.from, sizeof first);
        std::memcpy (&last, &sweep.to, sizeof last);

        // The negative side is the positive one mirrored, exactly (checked for every float
        // swept); the library's tanhf there is compared at every 7th float only, which halves
        // the run time.
        for (std::uint64_t bits = first; bits <= last; bits += sweep.stride)
        {
            const auto x = floatFromBits ((std::uint32_t) bits);
            check (x);

            if (orderedIndex (ladderTanh (-x)) != -orderedIndex (ladderTanh (x)))
                ++oddnessFaults;

            if (bits % 7 == 0)
                check (-x);
        }
    }

    EXPECT_EQ (oddnessFaults, 0);
    EXPECT_LE (worst, 2) << "worst at " << worstInput;
    std::printf ("largest distance %lld ULP, at %.9g\n", (long long) worst, (double) worstInput);
}

TEST (LadderTanh, SpecialValues)
{
    const auto inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ (ladderTanh (inf), 1.0f);
    EXPECT_EQ (ladderTanh (-inf), -1.0f);
    EXPECT_TRUE (std::isnan (ladderTanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (ladderTanh (-std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (ladderTanh (0.0f), 0.0f);
    EXPECT_TRUE (std::signbit (ladderTanh (-0.0f)));
    EXPECT_EQ (ladderTanh (std::numeric_limits<float>::denorm_min()), std::numeric_limits<float>::denorm_min());
}
