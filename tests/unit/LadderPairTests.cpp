// The stereo ladder with forecast tanh segments against the plain scalar ladder, written from
// the formulas. The forecasts decide only which way each sample is worked out, never what comes
// out, so the two must agree to the bit: on smooth input, steps, noise and self-oscillation,
// where the forecasts hold; near zero and beyond 16, outside the table, where none can; with
// one channel's forecast holding while the other's misses; and across blocks, each of which
// starts the pair again from the states the last one left.

#include <gtest/gtest.h>

#include "processor/LadderPair.h"

#if QUORVELL_SSE2

    #include <algorithm>
    #include <cmath>
    #include <cstdint>
    #include <cstring>
    #include <functional>
    #include <random>

namespace
{
struct PlainLadder
{
    float z[4] = {};

    float process (float h, float feedback, float gain)
    {
        const auto u = ladderTanh (feedback * z[3] + h);
        z[0] = (u - z[0]) * gain + z[0];
        z[1] = (z[0] - z[1]) * gain + z[1];
        z[2] = (z[1] - z[2]) * gain + z[2];
        z[3] = (z[2] - z[3]) * gain + z[3];
        return z[3];
    }
};

std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

struct Input
{
    const char* name;
    std::function<float (int channel, int i)> sample;
};
} // namespace

TEST (LadderPair, GivesThePlainLaddersOutputToTheBit)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const auto sine = [] (double hz, int i) { return (float) std::sin (2.0 * 3.14159265358979 * hz * i / 384000.0); };

    const Input inputs[] = {
        { "smooth sines", [&] (int ch, int i) { return 0.5f * sine (220.0 + 110.0 * ch, i) + 0.2f * sine (3100.0, i); } },
        { "held steps", [&] (int ch, int i) { return std::round (8.0f * sine (900.0 + 400.0 * ch, i - i % 15)) / 8.0f; } },
        { "noise", [&] (int, int) { return noise (random); } },
        { "near zero", [&] (int ch, int i) { return 1.0e-4f * sine (1000.0 * (ch + 1), i) * (i % 700 < 350 ? 1.0f : 0.01f); } },
        { "beyond the table", [&] (int ch, int i) { return (ch == 0 ? 20.0f : -24.0f) * sine (500.0, i); } },
        { "one channel smooth, one noisy", [&] (int ch, int i) { return ch == 0 ? 0.7f * sine (300.0, i) : noise (random); } },
        { "one channel smooth, one near zero", [&] (int ch, int i) { return ch == 0 ? 0.7f * sine (300.0, i) : 1.0e-5f * noise (random); } },
        { "silence, then a step", [&] (int ch, int i) { return i < 1000 ? 0.0f : (ch == 0 ? 0.9f : -0.3f); } },
    };

    for (const auto& input : inputs)
        for (const auto resonance : { 0.0f, 0.2f, 0.99f })
            for (const auto gain : { 0.178f, 0.9f })
            {
                SCOPED_TRACE (testing::Message() << input.name << ", resonance " << resonance << ", gain " << gain);

                ChannelState left, right;
                left.ladderState[3] = 0.25f; // a state carried over from an earlier block
                right.ladderState[0] = -0.5f;
                PlainLadder plain[2];
                std::copy (std::begin (left.ladderState), std::end (left.ladderState), plain[0].z);
                std::copy (std::begin (right.ladderState), std::end (right.ladderState), plain[1].z);

                const auto feedback = -4.0f * resonance;
                constexpr int blockLength = 1500, numSamples = 20000;
                int mismatches = 0;

                for (auto blockStart = 0; blockStart < numSamples; blockStart += blockLength)
                {
                    auto ladder = LadderPair::start (left, right, feedback, gain);

                    for (auto i = blockStart; i < std::min (blockStart + blockLength, numSamples); ++i)
                    {
                        const float h[2] = { input.sample (0, i), input.sample (1, i) };
                        float lanes[4];
                        _mm_storeu_ps (lanes, ladder.process (_mm_setr_ps (h[0], h[1], 0.0f, 0.0f)));

                        for (auto ch = 0; ch < 2; ++ch)
                            if (bitsOf (lanes[ch]) != bitsOf (plain[ch].process (h[ch], feedback, gain)) && mismatches++ == 0)
                                ADD_FAILURE() << "first difference at sample " << i << ", channel " << ch;
                    }

                    ladder.finish (left, right);
                }

                for (auto stage = 0; stage < 4; ++stage)
                {
                    EXPECT_EQ (bitsOf (left.ladderState[stage]), bitsOf (plain[0].z[stage]));
                    EXPECT_EQ (bitsOf (right.ladderState[stage]), bitsOf (plain[1].z[stage]));
                }
            }
}

#endif
