// Cost of the whole engine against the bare 8x oversampler it is built around.
//
// For a stereo instance at 48 kHz with 512-sample blocks, in each mode, prints nanoseconds per
// host sample and the realtime factor (seconds of audio per second of CPU) of processBlock, the
// same figures for a juce::dsp::Oversampling of the same set-up doing only its up- and
// down-sampling, and the ratio of the two. The two run block by block in turn on the same signal,
// and each block is timed; the medians are kept, so the ratio holds on a busy machine.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/QuorvellProcessor.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;
constexpr int blocksPerRound = 400; // about 4.3 s of audio
constexpr int rounds = 7;

void fillSignal (juce::AudioBuffer<float>& buffer, int blockIndex)
{
    for (auto ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (auto i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = (double) (blockIndex * blockSize + i) / sampleRate;
            buffer.setSample (ch, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * ch) * t)
                                              + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 3100.0 * t)));
        }
}

// Runs the two processes on alternate copies of the same blocks and times each block, so both
// see the same signal and the same state of the machine. Returns the median block time of each:
// the median ignores the blocks a busy machine interrupted.
template <typename First, typename Second>
std::pair<double, double> medianBlockSeconds (First&& first, Second&& second)
{
    juce::AudioBuffer<float> a (numChannels, blockSize), b (numChannels, blockSize);
    std::vector<double> firstTimes, secondTimes;

    const auto timed = [] (auto&& process, juce::AudioBuffer<float>& buffer)
    {
        const auto start = std::chrono::steady_clock::now();
        process (buffer);
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    };

    for (auto round = 0; round < rounds; ++round)
        for (auto block = 0; block < blocksPerRound; ++block)
        {
            fillSignal (a, block);
            b.makeCopyOf (a);
            firstTimes.push_back (timed (first, a));
            secondTimes.push_back (timed (second, b));
        }

    const auto median = [] (std::vector<double>& times)
    {
        std::nth_element (times.begin(), times.begin() + (std::ptrdiff_t) times.size() / 2, times.end());
        return times[times.size() / 2];
    };

    return { median (firstTimes), median (secondTimes) };
}

void report (const char* what, double blockSeconds)
{
    std::printf ("  %-26s %8.1f ns per host sample   realtime x%7.1f\n", what, blockSeconds * 1e9 / blockSize,
                 blockSize / sampleRate / blockSeconds);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    std::printf ("Engine cost, stereo, %.0f Hz, %d-sample blocks (median of %d blocks)\n", sampleRate, blockSize,
                 rounds * blocksPerRound);

    for (const auto* modeName : { "SP", "S950" })
    {
        QuorvellProcessor processor;
        processor.setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
        auto* mode = processor.parameters.getParameter ("mode");
        mode->setValueNotifyingHost (juce::String (modeName) == "SP" ? 0.0f : 1.0f);
        processor.prepareToPlay (sampleRate, blockSize);

        juce::dsp::Oversampling<float> bare ((size_t) numChannels, 3,
                                             juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
        bare.initProcessing ((size_t) blockSize);

        juce::MidiBuffer midi;
        const auto [engine, bareOnly] = medianBlockSeconds ([&] (juce::AudioBuffer<float>& b) { processor.processBlock (b, midi); },
                                                            [&] (juce::AudioBuffer<float>& b)
                                                            {
                                                                juce::dsp::AudioBlock<float> block (b);
                                                                bare.processSamplesUp (block);
                                                                bare.processSamplesDown (block);
                                                            });

        std::printf ("mode %s\n", modeName);
        report ("processBlock", engine);
        report ("bare oversampler", bareOnly);
        std::printf ("  ratio processBlock / bare oversampler: %.2f (goal: at most 1.50)\n", engine / bareOnly);
    }

    return 0;
}
