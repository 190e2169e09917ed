// Latency of the ladder's tanh where it sits: in the feedback loop of four one-pole stages,
// where each sample waits for the previous one. Prints nanoseconds per loop step with
// ladderTanh, with samplerTanh and with the C library's tanhf, the same loop without a tanh
// (the stages' own share), and the ratio of the tanh's share to samplerTanh's. Best of several
// rounds, interleaved, so the figures hold on a busy machine.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "processor/LadderTanh.h"
#include "processor/SamplerTanh.h"

namespace
{
constexpr int stepsPerRound = 4000000;
constexpr int rounds = 7;

enum class Saturation { ladder, sampler, library, none };

// A resonant set-up fed by a square wave between 0.9 and -0.7, so the argument travels through
// the whole bend of the curve. noinline keeps each variant a loop of its own.
template <Saturation kind>
__attribute__ ((noinline)) float runLadder (int steps)
{
    constexpr float gain = 0.19f, feedback = -3.2f;
    float z0 = 0.0f, z1 = 0.0f, z2 = 0.0f, z3 = 0.0f;

    for (auto i = 0; i < steps; ++i)
    {
        const auto h = (i & 64) != 0 ? 0.9f : -0.7f;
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
    }

    return z3;
}

template <Saturation kind>
double nanosecondsPerStep (float& sink)
{
    const auto start = std::chrono::steady_clock::now();
    sink += runLadder<kind> (stepsPerRound);
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() * 1e9 / stepsPerRound;
}
} // namespace

int main()
{
    double ladder = 1e30, sampler = 1e30, library = 1e30, none = 1e30;
    float sink = 0.0f;

    for (auto r = 0; r < rounds; ++r)
    {
        ladder = std::min (ladder, nanosecondsPerStep<Saturation::ladder> (sink));
        sampler = std::min (sampler, nanosecondsPerStep<Saturation::sampler> (sink));
        library = std::min (library, nanosecondsPerStep<Saturation::library> (sink));
        none = std::min (none, nanosecondsPerStep<Saturation::none> (sink));
    }

    std::printf ("Ladder feedback loop, ns per step (best of %d rounds of %d steps)\n", rounds, stepsPerRound);
    std::printf ("  with ladderTanh   %6.2f   (tanh's share %5.2f)\n", ladder, ladder - none);
    std::printf ("  with samplerTanh  %6.2f   (tanh's share %5.2f)\n", sampler, sampler - none);
    std::printf ("  with tanhf        %6.2f   (tanh's share %5.2f)\n", library, library - none);
    std::printf ("  without a tanh    %6.2f\n", none);
    std::printf ("  ratio of the tanh's share, ladderTanh / samplerTanh: %.2f\n", (ladder - none) / (sampler - none));
    std::printf ("(checksum %g)\n", (double) sink);
    return 0;
}
