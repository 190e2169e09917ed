// Latency of the ladder's tanh where it sits: in the feedback loop of four one-pole stages,
// where each sample waits for the previous one. Prints nanoseconds per loop step with
// ladderTanh, with samplerTanh and with the C library's tanhf, the same loop without a tanh
// (the stages' own share), and the ratio of the tanh's share to samplerTanh's. Then, for a
// stereo pair, one step of both channels: two scalar ladders side by side, against the engine's
// LadderPair, which runs both in one vector with the tanh's segments forecast. Best of several
// rounds, interleaved, so the figures hold on a busy machine.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "processor/LadderPair.h"
#include "processor/LadderTanh.h"
#include "processor/SamplerTanh.h"

namespace
{
constexpr int stepsPerRound = 4000000;
constexpr int rounds = 7;

enum class Saturation { ladder, sampler, library, none };

constexpr float gain = 0.19f;

// Channel 0's square wave goes between 0.9 and -0.7, so that the argument travels through the
// whole bend of the curve; channel 1's is slower and lower, so the two channels' jumps differ.
float squareWave (int channel, int i)
{
    return channel == 0 ? ((i & 64) != 0 ? 0.9f : -0.7f) : ((i & 96) != 0 ? 0.6f : -0.8f);
}

// One channel's ladder: four one-pole stages, the feedback through the given saturation.
template <Saturation kind>
struct ScalarLadder
{
    float z0 = 0.0f, z1 = 0.0f, z2 = 0.0f, z3 = 0.0f;

    float process (float h, float feedback)
    {
        const auto x = feedback * z3 + h;
        float u = x;
        if constexpr (kind == Saturation::ladder)
            u = ladderTanh (x);
        else if constexpr (kind == Saturation::sampler)
            u = samplerTanh (x);
        else if constexpr (kind == Saturation::library)
            u = std::tanh (x);
        z0 = (u - z0) * gain + z0;
        z1 = (z0 - z1) * gain + z1;
        z2 = (z1 - z2) * gain + z2;
        z3 = (z2 - z3) * gain + z3;
        return z3;
    }
};

// A resonant set-up fed by channel 0's square wave. noinline keeps each variant a loop of its own.
template <Saturation kind>
__attribute__ ((noinline)) float runLadder (int steps)
{
    ScalarLadder<kind> ladder;
    for (auto i = 0; i < steps; ++i)
        ladder.process (squareWave (0, i), -3.2f);

    return ladder.z3;
}

__attribute__ ((noinline)) float runScalarPair (int steps, float feedback)
{
    ScalarLadder<Saturation::ladder> ladders[2];
    for (auto i = 0; i < steps; ++i)
        for (auto ch = 0; ch < 2; ++ch)
            ladders[ch].process (squareWave (ch, i), feedback);

    return ladders[0].z3 + ladders[1].z3;
}

#if QUORVELL_SSE2
__attribute__ ((noinline)) float runLadderPair (int steps, float feedback)
{
    ChannelState left, right;
    auto ladder = LadderPair::start (left, right, feedback, gain);
    __m128 out = _mm_setzero_ps();

    for (auto i = 0; i < steps; ++i)
        out = ladder.process (_mm_setr_ps (squareWave (0, i), squareWave (1, i), 0.0f, 0.0f));

    float lanes[4];
    _mm_storeu_ps (lanes, out);
    return lanes[0] + lanes[1];
}
#endif

template <typename Run>
double nanosecondsPerStep (Run&& run, float& sink)
{
    const auto start = std::chrono::steady_clock::now();
    sink += run (stepsPerRound);
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() * 1e9 / stepsPerRound;
}
} // namespace

int main()
{
    // The pair at the default resonance 0.2 and at 0.8, where the ladder rings and more forecasts miss.
    constexpr float pairFeedbacks[2] = { -0.8f, -3.2f };
    double ladder = 1e30, sampler = 1e30, library = 1e30, none = 1e30;
    double scalarPair[2] = { 1e30, 1e30 }, ladderPair[2] = { 1e30, 1e30 };
    float sink = 0.0f;

    for (auto r = 0; r < rounds; ++r)
    {
        ladder = std::min (ladder, nanosecondsPerStep (runLadder<Saturation::ladder>, sink));
        sampler = std::min (sampler, nanosecondsPerStep (runLadder<Saturation::sampler>, sink));
        library = std::min (library, nanosecondsPerStep (runLadder<Saturation::library>, sink));
        none = std::min (none, nanosecondsPerStep (runLadder<Saturation::none>, sink));
        for (auto k = 0; k < 2; ++k)
        {
            const auto feedback = pairFeedbacks[k];
            scalarPair[k] = std::min (scalarPair[k], nanosecondsPerStep ([feedback] (int steps) { return runScalarPair (steps, feedback); }, sink));
#if QUORVELL_SSE2
            ladderPair[k] = std::min (ladderPair[k], nanosecondsPerStep ([feedback] (int steps) { return runLadderPair (steps, feedback); }, sink));
#endif
        }
    }

    std::printf ("Ladder feedback loop, ns per step (best of %d rounds of %d steps)\n", rounds, stepsPerRound);
    std::printf ("  with ladderTanh   %6.2f   (tanh's share %5.2f)\n", ladder, ladder - none);
    std::printf ("  with samplerTanh  %6.2f   (tanh's share %5.2f)\n", sampler, sampler - none);
    std::printf ("  with tanhf        %6.2f   (tanh's share %5.2f)\n", library, library - none);
    std::printf ("  without a tanh    %6.2f\n", none);
    std::printf ("  ratio of the tanh's share, ladderTanh / samplerTanh: %.2f\n", (ladder - none) / (sampler - none));
    std::printf ("Stereo pair, ns per step of both channels, at resonance 0.2 and 0.8\n");
    std::printf ("  two scalar ladders with ladderTanh   %6.2f  %6.2f\n", scalarPair[0], scalarPair[1]);
#if QUORVELL_SSE2
    std::printf ("  LadderPair, forecast segments        %6.2f  %6.2f\n", ladderPair[0], ladderPair[1]);
#endif
    std::printf ("(checksum %g)\n", (double) sink);
    return 0;
}
