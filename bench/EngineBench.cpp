// Cost of the whole engine against the bare 8x oversampler it is built around.
//
// For a stereo instance at 48 kHz with 512-sample blocks, in each mode, prints nanoseconds per
// host sample and the realtime factor (seconds of audio per second of CPU) of processBlock, the
// same figures for a juce::dsp::Oversampling of the same set-up doing only its up- and
// down-sampling, and the ratio of the two. Both are measured in the same run, interleaved, and
// the best of several rounds is kept, so the ratio holds on a busy machine.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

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

template <typename Process>
double secondsFor (Process&& process)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    double total = 0.0;

    for (auto b = 0; b < blocksPerRound; ++b)
    {
        fillSignal (buffer, b);
        const auto start = std::chrono::steady_clock::now();
        process (buffer);
        total += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    return total;
}

void report (const char* what, double seconds)
{
    const auto hostSamples = (double) blocksPerRound * blockSize;
    std::printf ("  %-26s %8.1f ns per host sample   realtime x%7.1f\n", what, seconds * 1e9 / hostSamples,
                 hostSamples / sampleRate / seconds);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    std::printf ("Engine cost, stereo, %.0f Hz, %d-sample blocks (best of %d rounds of %d blocks)\n", sampleRate,
                 blockSize, rounds, blocksPerRound);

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
        auto engineBest = 1e30, bareBest = 1e30;

        for (auto r = 0; r < rounds; ++r)
        {
            engineBest = std::min (engineBest, secondsFor ([&] (juce::AudioBuffer<float>& b) { processor.processBlock (b, midi); }));
            bareBest = std::min (bareBest, secondsFor ([&] (juce::AudioBuffer<float>& b)
                                                       {
                                                           juce::dsp::AudioBlock<float> block (b);
                                                           bare.processSamplesUp (block);
                                                           bare.processSamplesDown (block);
                                                       }));
        }

        std::printf ("mode %s\n", modeName);
        report ("processBlock", engineBest);
        report ("bare oversampler", bareBest);
        std::printf ("  ratio processBlock / bare oversampler: %.2f (goal: at most 1.50)\n", engineBest / bareBest);
    }

    return 0;
}
