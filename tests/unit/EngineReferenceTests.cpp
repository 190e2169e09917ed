// processBlock against a second, plain implementation of the chain.
//
// The reference below is written straight from the engine's formulas, one oversampled sample at
// a time, with its own oversampler, JUCE's makeLowPass designs copied into its own filters, the
// library's std::round and std::exp and the same two tanh functions as the engine (whose
// accuracy has its own tests), so what is checked here is the chain: the order of the steps, the
// ramps, the clocks, the hoisted and vectorised loops and the branch-free hold. The two must
// agree exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "processor/LadderTanh.h"
#include "processor/QuorvellProcessor.h"
#include "processor/SamplerTanh.h"
#include "support/ProcessorTestHelpers.h"

using namespace quorvell::test;

namespace
{
// Per-channel state of the reference: the two lowpasses, the hold clock's phase in [0, 1), the
// value being held and the four ladder stages, with z[3] as the output.
struct ReferenceChannel
{
    juce::dsp::IIR::Filter<float> antiAlias, reconstruction;
    double phase = 0.0;
    float held = 0.0f;
    float z[4] = {};
};

// Mirrors the engine by reading the processor's raw parameters at the start of each block. It must
// be built after prepareToPlay with the same rate, channel count and block size, so that its ramps
// and filters begin where the engine's do.
class ReferenceEngine
{
public:
    ReferenceEngine (QuorvellProcessor& processorToRead, double sampleRate, int numChannels, int blockSize)
        : processor (processorToRead),
          hostRate (sampleRate),
          oversampledRate (sampleRate * 8.0),
          oversampler ((size_t) numChannels, 3, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false),
          channels ((size_t) numChannels)
    {
        // The oversampler is constructed with factor 3, meaning 2³ = 8 times. This matches
        // oversampledRate, and its buffers are sized for the prepared block length.
        oversampler.initProcessing ((size_t) blockSize);
        // Drive and mix ramp per oversampled sample, while the other ramps run per host sample. At
        // 44.1 kHz the drive ramp lasts 44100 × 8 × 0.02 = 7056 steps.
        drive.reset (oversampledRate, 0.02);
        mix.reset (oversampledRate, 0.02);
        cutoff.reset (hostRate, 0.03);
        resonance.reset (hostRate, 0.03);
        rate.reset (hostRate, 0.03);
        output.reset (hostRate, 0.02);
        // The scope takes one value every decimation oversampled samples. At 44.1 kHz that is
        // round(352800 × 0.012 / 64) = round(66.15) = 66.
        decimation = std::max (1, (int) std::round (oversampledRate * 0.012 / 64));
        // reset leaves every smoother at its target of 0, so this first push starts each ramp from
        // zero, as the engine's start-up ramps do.
        push();
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        push();

        const auto n = buffer.getNumSamples();
        // The rate is advanced by a whole block and used as one value for the block. It is limited
        // to between 1000 Hz and half the oversampled rate.
        const auto effectiveRate = [&]
        {
            const auto r = rate.skip (n);
            return r < 1000.0f ? 1000.0f : std::min (r, (float) (0.5 * oversampledRate));
        }();
        const auto cut = cutoff.skip (n);
        const auto res = resonance.skip (n);
        const auto cap = (float) (0.45f * oversampledRate);
        const auto ladderCutoff = cut < 20.0f ? 20.0f : std::min (cut, cap);
        // This is the coefficient of each one-pole ladder stage, a = exp(−2π·fc/fs), with the
        // stage gain g = 1 − a.
        const auto a = std::exp (-6.2831855f * ladderCutoff / (float) oversampledRate);
        const auto g = 1.0f - a;
        // The hold clock advances by rate / oversampled rate each sample. For example, 35280 Hz
        // against 352800 Hz gives 0.1, which is a new held value every 10 samples.
        const auto step = (double) effectiveRate / oversampledRate;
        const auto feedback = -4.0f * res;

        // The lowpasses are designed again only when the rate moves by more than 0.5 Hz. A
        // lastFilterRate of -1 forces a design on the first block.
        if (std::abs (effectiveRate - lastFilterRate) > 0.5f)
        {
            // The cutoff is 0.45 times the rate, held under the ladder's cap and then within 20 Hz
            // and 0.49 times the oversampled rate.
            auto f = std::min (cap, 0.45f * effectiveRate);
            f = f < 20.0f ? 20.0f : std::min (f, (float) (0.49 * oversampledRate));
            const auto design = juce::dsp::IIR::Coefficients<float>::makeLowPass (oversampledRate, f);
            // The design's values are copied into the coefficient objects the filters already
            // hold, and neither filter is reset, so their state carries across a redesign.
            for (auto& c : channels)
            {
                *c.antiAlias.coefficients = *design;
                *c.reconstruction.coefficients = *design;
            }
            lastFilterRate = effectiveRate;
        }

        juce::dsp::AudioBlock<float> block (buffer);
        auto up = oversampler.processSamplesUp (block);
        // L is the number of negative codes and M the largest positive one. At 12 bits they are
        // 2048 and 2047, so the codes run from -2048 to 2047.
        const auto L = std::ldexp (1.0f, bits - 1);
        const auto M = L - 1.0f;

        for (size_t ch = 0; ch < channels.size(); ++ch)
        {
            auto& c = channels[ch];
            // Each channel works on copies, so every channel sees the same drive and mix ramp. The
            // originals are advanced once, after all channels.
            auto d = drive;
            auto m = mix;
            auto* x = up.getChannelPointer (ch);

            for (size_t i = 0; i < up.getNumSamples(); ++i)
            {
                const auto dv = d.getNextValue();
                const auto mv = m.getNextValue();
                const auto dry = x[i];
                // The saturation is divided by its own value at 1, so an input of 1 still comes
                // out as 1. A drive of 0 passes the signal unchanged.
                auto s = dv > 0.0f ? samplerTanh (dry * (dv + 1.0f)) / samplerTanh (dv + 1.0f) : dry;
                s = c.antiAlias.processSample (s);

                c.phase += step;
                // When the phase passes 1, only 1 is taken away, so the fraction left over carries
                // into the next period.
                if (c.phase >= 1.0)
                {
                    c.phase -= 1.0;
                    // std::round sends halves away from zero. The code is clamped to [−L, M] and
                    // then scaled back by M, so 1.2 at 12 bits holds 1.
                    const auto q = juce::jlimit (-L, M, std::round (s * M));
                    c.held = q / M;
                }

                // Only channel 0 feeds the scope. The countdown starts at 1, so slot 0 is written
                // on the very first oversampled sample, and the mask wraps the index at 64.
                if (ch == 0 && countdown-- <= 1)
                {
                    countdown = decimation;
                    scope[(size_t) writeIndex] = c.held;
                    writeIndex = (writeIndex + 1) & 63;
                }

                // In mode 1 the held staircase is smoothed by the reconstruction lowpass.
                // Otherwise the steps go into the ladder as they are.
                const auto h = mode == 1 ? c.reconstruction.processSample (c.held) : c.held;
                // The last stage's output, scaled by −4 × resonance, is fed back ahead of the tanh
                // at the ladder's input.
                const auto u = ladderTanh (feedback * c.z[3] + h);
                c.z[0] = (u - c.z[0]) * g + c.z[0];
                c.z[1] = (c.z[0] - c.z[1]) * g + c.z[1];
                c.z[2] = (c.z[1] - c.z[2]) * g + c.z[2];
                c.z[3] = (c.z[2] - c.z[3]) * g + c.z[3];
                // The dry part is the oversampled input taken before the drive, not the saturated
                // signal.
                x[i] = (1.0f - mv) * dry + c.z[3] * mv;
            }
        }

        // The shared ramps move forward by exactly the number of samples each channel's copies
        // consumed.
        drive.skip ((int) up.getNumSamples());
        mix.skip ((int) up.getNumSamples());
        oversampler.processSamplesDown (block);

        // The output gain ramps once per host sample, and the same gain is applied to every
        // channel.
        for (auto i = 0; i < n; ++i)
        {
            const auto gain = output.getNextValue();
            for (auto ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, buffer.getSample (ch, i) * gain);
        }
    }

    // The scope ring and its index are public so the test can compare them with the processor's
    // scopeRing and scopeWriteIndex.
    std::array<float, 64> scope {};
    int writeIndex = 0;

private:
    float raw (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }

    // A repeated target within float rounding of the present one leaves a running ramp alone.
    static void setTarget (juce::SmoothedValue<float>& s, float v)
    {
        // The difference is ignored when it is at most the smallest normal float, or at most one
        // epsilon relative to the larger of the two values.
        const auto t = s.getTargetValue();
        const auto diff = std::abs (v - t);
        if (diff <= std::numeric_limits<float>::min()
            || diff <= std::numeric_limits<float>::epsilon() * std::max (std::abs (v), std::abs (t)))
            return;
        s.setTargetValue (v);
    }

    void push()
    {
        // The mode is truncated first, so 1.9 gives 1, while 2 and anything else gives 0.
        mode = (int) raw ("mode") == 1 ? 1 : 0;
        // The bit depth is truncated and then clamped to 2–24.
        bits = juce::jlimit (2, 24, (int) raw ("bits"));
        setTarget (drive, raw ("drive"));
        setTarget (rate, raw ("rate"));
        setTarget (cutoff, raw ("cutoff"));
        setTarget (resonance, juce::jlimit (0.0f, 1.0f, raw ("resonance")));
        setTarget (mix, juce::jlimit (0.0f, 1.0f, raw ("mix")));
        // The output parameter is in decibels, and its target is set as a linear gain.
        setTarget (output, juce::Decibels::decibelsToGain (raw ("output")));
    }

    QuorvellProcessor& processor;
    double hostRate, oversampledRate;
    juce::dsp::Oversampling<float> oversampler;
    std::vector<ReferenceChannel> channels;
    juce::SmoothedValue<float> drive, mix, cutoff, resonance, rate, output;
    // A countdown of 1 makes the first oversampled sample write to the scope.
    int mode = 0, bits = 12, decimation = 64, countdown = 1;
    float lastFilterRate = -1.0f;
};

struct Change
{
    double atSeconds;
    const char* id;
    float value;
};

struct ReferenceRow
{
    const char* name;
    double sampleRate;
    int blockSize;
    int numChannels;
    double seconds;
    // Changes at 0 s are applied before prepareToPlay. Every later change is applied at the start
    // of the block that contains its time.
    std::vector<Change> changes; // at 0 s: settings before the preparation
};

// A few sines and some noise, peaking above full scale now and then so that the quantiser's
// clamps are reached when nothing saturates first.
float testSignal (int channel, std::int64_t index, double sampleRate, juce::Random& noise)
{
    // The sines depend only on the sample index, so blocks join without a jump. The noise is drawn
    // in the order the buffer is filled.
    const auto t = (double) index / sampleRate;
    const auto twoPi = juce::MathConstants<double>::twoPi;
    // The three parts together peak at 0.6 + 0.35 + 0.25 = 1.2.
    return (float) (0.6 * std::sin (twoPi * (220.0 + 37.0 * channel) * t) + 0.35 * std::sin (twoPi * 3170.0 * t)
                    + 0.25 * (noise.nextDouble() * 2.0 - 1.0));
}
} // namespace

TEST (EngineReference, ProcessBlockMatchesThePlainChainSampleForSample)
{
    const std::vector<ReferenceRow> rows = {
        { "defaults SP 44.1k stereo", 44100.0, 512, 2, 2.0, {} },
        { "S950 with a rate ramp 48k", 48000.0, 64, 2, 2.0,
          { { 0.0, "mode", 1.0f }, { 0.7, "rate", 8000.0f }, { 1.3, "rate", 38000.0f }, { 1.5, "mode", 0.0f }, { 1.8, "mode", 1.0f } } },
        { "4 bits, no drive 96k mono", 96000.0, 512, 1, 1.5,
          { { 0.0, "bits", 4.0f }, { 0.0, "drive", 0.0f }, { 0.8, "drive", 6.5f } } },
        { "16 bits, resonance near 1, block of 1", 44100.0, 1, 1, 0.5,
          { { 0.0, "bits", 16.0f }, { 0.0, "resonance", 0.999f }, { 0.0, "cutoff", 900.0f }, { 0.25, "cutoff", 15000.0f } } },
        { "mix 0, output +24 dB", 48000.0, 64, 2, 1.0,
          { { 0.0, "mix", 0.0f }, { 0.0, "output", 24.0f }, { 0.6, "mix", 1.0f } } },
        { "S950, drive 10, output -24 dB 96k", 96000.0, 512, 2, 1.5,
          { { 0.0, "mode", 1.0f }, { 0.0, "drive", 10.0f }, { 0.0, "output", -24.0f }, { 0.0, "cutoff", 300.0f },
            { 0.5, "mix", 0.4f }, { 0.9, "bits", 7.0f }, { 1.1, "output", 3.0f } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        QuorvellProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout (layoutFor (row.numChannels)));

        // These settings are in place before preparation, so the start-up ramps head for them from
        // the first block.
        for (const auto& c : row.changes)
            if (c.atSeconds == 0.0)
                setParameter (processor, c.id, c.value);

        processor.prepareToPlay (row.sampleRate, row.blockSize);
        ReferenceEngine reference (processor, row.sampleRate, row.numChannels, row.blockSize);

        juce::AudioBuffer<float> engineBuffer (row.numChannels, row.blockSize), referenceBuffer;
        juce::MidiBuffer midi;
        juce::Random noise (1234);
        // Only whole blocks are processed. For example, 2 s at 44.1 kHz in blocks of 512 gives
        // 88200 / 512 = 172 blocks.
        const auto totalBlocks = (std::int64_t) (row.seconds * row.sampleRate) / row.blockSize;
        std::int64_t mismatches = 0;
        float largestDifference = 0.0f;

        for (std::int64_t b = 0; b < totalBlocks; ++b)
        {
            const auto start = b * row.blockSize;
            // A change goes into the block that contains its time. For example, 0.7 s at 48 kHz in
            // blocks of 64 lands in block 33600 / 64 = 525.
            for (const auto& c : row.changes)
                if (c.atSeconds > 0.0 && (std::int64_t) (c.atSeconds * row.sampleRate) / row.blockSize == b)
                    setParameter (processor, c.id, c.value);

            for (auto ch = 0; ch < row.numChannels; ++ch)
                for (auto i = 0; i < row.blockSize; ++i)
                    engineBuffer.setSample (ch, i, testSignal (ch, start + i, row.sampleRate, noise));

            // The reference gets a copy of the input, so both sides see identical samples and the
            // noise generator is drawn only once.
            referenceBuffer.makeCopyOf (engineBuffer);
            processor.processBlock (engineBuffer, midi);
            reference.process (referenceBuffer);

            for (auto ch = 0; ch < row.numChannels; ++ch)
                for (auto i = 0; i < row.blockSize; ++i)
                {
                    const auto e = engineBuffer.getSample (ch, i), r = referenceBuffer.getSample (ch, i);
                    // Samples must be exactly equal. Mismatches are counted and the largest
                    // difference is kept for the failure message.
                    if (e != r)
                    {
                        ++mismatches;
                        largestDifference = std::max (largestDifference, std::abs (e - r));
                    }
                }
        }

        EXPECT_EQ (mismatches, 0) << "largest difference " << largestDifference;

        // After the last block, the scope index and all 64 slots must match too, which checks the
        // decimation clock over the whole run.
        EXPECT_EQ (processor.scopeWriteIndex.load(), reference.writeIndex);
        for (size_t i = 0; i < 64; ++i)
            EXPECT_EQ (processor.scopeRing[i].load(), reference.scope[i]) << "scope slot " << i;
    }
}
