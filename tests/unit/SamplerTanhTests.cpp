// The engine's own tanh against the C library's tanhf: at most 2 units in the last place apart
// over the whole float range, since the drive can feed it any input times up to 11.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "processor/SamplerTanh.h"
#include "support/FloatSteps.h"

TEST (SamplerTanh, WithinTwoUlpOfTheLibraryOverTheWholeRange)
{
    // Five sweeps over adjacent ranges cover the positive floats from 0 up to the largest float;
    // each swept value is also tested negated.
    const FloatSweep sweeps[] = {
        { "denormals and tiny values", 0.0f, 1e-6f, 9973 },
        { "small values, where tanh x is close to x", 1e-6f, 0.125f, 101 },
        { "the bend", 0.125f, 2.0f, 3 },
        { "saturation", 2.0f, 12.0f, 7 },
        { "beyond saturation to the largest float", 12.0f, std::numeric_limits<float>::max(), 65521 },
    };

    // The worst distance is kept with its input, so a failure message names the float that caused
    // it.
    std::int64_t worst = 0;
    float worstInput = 0.0f;

    for (const auto& sweep : sweeps)
    {
        SCOPED_TRACE (sweep.name);
        forEachSweptFloat (sweep, [&] (float positive)
        {
            for (const auto x : { positive, -positive })
            {
                // The difference of the two ordered indices is the distance in float steps between
                // the results, the ULP count the printout reports.
                const auto distance = std::abs (orderedIndex (samplerTanh (x)) - orderedIndex (std::tanh (x)));
                if (distance > worst)
                {
                    worst = distance;
                    worstInput = x;
                }
            }
        });
    }

    EXPECT_LE (worst, 2) << "worst at " << worstInput;
    // Printed even when the test passes, so the log shows how close the worst case came to the
    // limit.
    std::printf ("largest distance %lld ULP, at %.9g\n", (long long) worst, (double) worstInput);
}

TEST (SamplerTanh, SpecialValues)
{
    const auto inf = std::numeric_limits<float>::infinity();
    // At the extremes: infinities give exactly ±1, NaN stays NaN, negative zero keeps its sign,
    // and the smallest denormal comes back unchanged.
    EXPECT_EQ (samplerTanh (inf), 1.0f);
    EXPECT_EQ (samplerTanh (-inf), -1.0f);
    EXPECT_TRUE (std::isnan (samplerTanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (samplerTanh (0.0f), 0.0f);
    EXPECT_TRUE (std::signbit (samplerTanh (-0.0f)));
    EXPECT_EQ (samplerTanh (std::numeric_limits<float>::denorm_min()), std::numeric_limits<float>::denorm_min());
}
