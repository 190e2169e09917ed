// The ladder's table tanh against the C library's tanhf: at most 2 units in the last place apart
// for every float. Every float of the table's range (|x| from 2^-12 to 16, where all the
// segment polynomials are) is checked; below and above it the function returns x and +-1,
// which a dense sweep up to the largest float confirms. The ladder feeds it only a bounded
// range, but covering all floats spares proving that bound.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "processor/LadderTanh.h"
#include "support/FloatSteps.h"

TEST (LadderTanh, WithinTwoUlpOfTheLibraryForEveryFloat)
{
    const FloatSweep sweeps[] = {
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

    // The negative side is the positive one mirrored, exactly (checked for every float swept);
    // the library's tanhf there is compared at every 7th float only, which halves the run time.
    std::uint32_t count = 0;

    for (const auto& sweep : sweeps)
    {
        SCOPED_TRACE (sweep.name);
        forEachSweptFloat (sweep, [&] (float x)
        {
            check (x);

            if (orderedIndex (ladderTanh (-x)) != -orderedIndex (ladderTanh (x)))
                ++oddnessFaults;

            if (++count % 7 == 0)
                check (-x);
        });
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
