// Preparation, parameter push and block processing of the sampling engine: the figures that
// follow from the sample rate, the push's rules, the meter, the quantiser, the scope, the
// start-up ramps and what happens with blocks and channels the preparation did not foresee.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QuorvellProcessorTestAccess.h"
#include "processor/SampleQuantiser.h"
#include "support/ProcessorTestHelpers.h"

using Access = QuorvellProcessorTestAccess;
using namespace quorvell::test;

namespace
{
// Steps left until a smoother lands on its target: it advances once per call of getNextValue.
int stepsToTarget (juce::SmoothedValue<float> s)
{
    // The smoother is taken by value, so counting its steps never advances the processor's own
    // ramp.
    auto steps = 0;
    while (s.isSmoothing())
    {
        s.getNextValue();
        ++steps;
    }
    return steps;
}

// Each channel gets its own frequency: 500 Hz plus 100 Hz per channel. The phase comes from the
// absolute sample index, so consecutive blocks continue the wave.
void fillSine (juce::AudioBuffer<float>& buffer, std::int64_t firstIndex, double sampleRate, float amplitude = 0.5f)
{
    for (auto ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (auto i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (500.0 + 100.0 * ch)
                                                                   * (double) (firstIndex + i) / sampleRate));
}

std::unique_ptr<QuorvellProcessor> preparedProcessor (double sampleRate, int blockSize, int numChannels = 2)
{
    auto p = std::make_unique<QuorvellProcessor>();
    // The result of setBusesLayout is not checked here.
    p->setBusesLayout (layoutFor (numChannels));
    p->prepareToPlay (sampleRate, blockSize);
    return p;
}
} // namespace

TEST (EnginePreparation, FiguresFollowTheSampleRateAndLatencyIs65)
{
    struct Row
    {
        double rate;
        int block;
        int driveMixSteps, filterSteps, outputSteps, decimation;
    };

    // The step counts are truncated. Drive and mix take rate × 8 × 0.02 (44100 gives 7056), the
    // filter ramps take rate × 0.03 (22050 gives 661.5, so 661), and output takes rate × 0.02.
    // Decimation is round(rate × 8 × 0.012 / 64).
    const Row rows[] = {
        { 44100.0, 512, 7056, 1323, 882, 66 },
        { 48000.0, 64, 7680, 1440, 960, 72 },
        { 96000.0, 1, 15360, 2880, 1920, 144 },
        { 22050.0, 4096, 3528, 661, 441, 33 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        QuorvellProcessor p;
        // An unprepared processor reports no latency.
        EXPECT_EQ (p.getLatencySamples(), 0);

        // Every parameter is moved off zero before the first preparation, so all six ramps run.
        setParameter (p, "resonance", 0.5f);
        p.prepareToPlay (row.rate, row.block);

        EXPECT_EQ (Access::oversampledRate (p), row.rate * 8.0);
        EXPECT_EQ (stepsToTarget (Access::smoothedDrive (p)), row.driveMixSteps);
        EXPECT_EQ (stepsToTarget (Access::smoothedMix (p)), row.driveMixSteps);
        EXPECT_EQ (stepsToTarget (Access::smoothedCutoff (p)), row.filterSteps);
        EXPECT_EQ (stepsToTarget (Access::smoothedResonance (p)), row.filterSteps);
        EXPECT_EQ (stepsToTarget (Access::smoothedRate (p)), row.filterSteps);
        EXPECT_EQ (stepsToTarget (Access::smoothedOutputGain (p)), row.outputSteps);
        EXPECT_EQ (Access::scopeDecimation (p), row.decimation);
        // The 8-times half-band oversampler delays by 64.25 samples, and the processor reports the
        // whole number above it, 65.
        EXPECT_FLOAT_EQ (Access::oversampler (p)->getLatencyInSamples(), 64.25f);
        EXPECT_EQ (p.getLatencySamples(), 65);

        juce::AudioBuffer<float> buffer (2, row.block);
        juce::MidiBuffer midi;
        buffer.clear();
        p.processBlock (buffer, midi);
        // Processing a block leaves the reported latency as it is.
        EXPECT_EQ (p.getLatencySamples(), 65);
    }
}

TEST (EnginePreparation, StartUpRampsRiseFromZeroAndALaterPreparationStartsNone)
{
    QuorvellProcessor p;
    p.prepareToPlay (44100.0, 441);

    // After the first preparation the ramps start from 0 and rise towards the parameter values;
    // the output gain, for example, heads for 1.
    EXPECT_EQ (Access::smoothedOutputGain (p).getCurrentValue(), 0.0f);
    EXPECT_EQ (Access::smoothedMix (p).getCurrentValue(), 0.0f);
    EXPECT_EQ (Access::smoothedRate (p).getCurrentValue(), 0.0f);
    EXPECT_EQ (Access::smoothedOutputGain (p).getTargetValue(), 1.0f);
    EXPECT_EQ (Access::channelStates (p).size(), 2u);
    // -1 means the sampler lowpasses have not been designed yet, so the first block will design
    // them.
    EXPECT_EQ (Access::lastFilterRate (p), -1.0f);

    juce::AudioBuffer<float> buffer (2, 441);
    juce::MidiBuffer midi;
    for (auto b = 0; b < 2; ++b)
    {
        fillSine (buffer, b * 441, 44100.0);
        p.processBlock (buffer, midi);
    }

    // 882 host samples: the output gain has just landed on 1.
    EXPECT_EQ (Access::smoothedOutputGain (p).getCurrentValue(), 1.0f);
    EXPECT_FALSE (Access::smoothedOutputGain (p).isSmoothing());
    // The rate ramp lasts 1323 samples, so it is still running after 882.
    EXPECT_TRUE (Access::smoothedRate (p).isSmoothing());
    EXPECT_GT (Access::lastFilterRate (p), 0.0f);

    const auto level = p.inputLevelDb.load();
    // A second preparation snaps every ramp to its target, keeps the meter level, clears the scope
    // and marks the filters for a new design.
    p.prepareToPlay (44100.0, 441);

    for (auto* s : { &Access::smoothedDrive (p), &Access::smoothedMix (p), &Access::smoothedCutoff (p),
                     &Access::smoothedResonance (p), &Access::smoothedRate (p), &Access::smoothedOutputGain (p) })
        EXPECT_FALSE (s->isSmoothing());

    EXPECT_EQ (Access::smoothedRate (p).getCurrentValue(), p.parameters.getRawParameterValue ("rate")->load());
    EXPECT_EQ (p.inputLevelDb.load(), level);
    EXPECT_EQ (p.scopeWriteIndex.load(), 0);
    for (auto& v : p.scopeRing)
        EXPECT_EQ (v.load(), 0.0f);
    EXPECT_EQ (Access::lastFilterRate (p), -1.0f);
    EXPECT_EQ (p.getLatencySamples(), 65);
}

// Each row starts from a fresh processor at the defaults. The raw value is written and then
// pushed, so only the push's own rules decide the result.
TEST (EnginePush, ModeBitsAndClampsAndNonFiniteValues)
{
    struct Row
    {
        const char* id;
        float raw;
        int mode, bits;
        float driveTarget, resonanceTarget, mixTarget, outputTarget;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // Starting from the defaults: mode 0, bits 12, drive 2, resonance 0.2, mix 1, output gain 1.
    const Row rows[] = {
        { "mode", 1.0f, 1, 12, 2.0f, 0.2f, 1.0f, 1.0f },
        { "mode", 1.9f, 1, 12, 2.0f, 0.2f, 1.0f, 1.0f },
        { "mode", 2.0f, 0, 12, 2.0f, 0.2f, 1.0f, 1.0f },
        { "mode", 1e30f, 0, 12, 2.0f, 0.2f, 1.0f, 1.0f },
        { "bits", 4.0f, 0, 4, 2.0f, 0.2f, 1.0f, 1.0f },
        { "bits", 16.9f, 0, 16, 2.0f, 0.2f, 1.0f, 1.0f },
        { "bits", 1.0f, 0, 2, 2.0f, 0.2f, 1.0f, 1.0f },
        { "bits", 30.0f, 0, 24, 2.0f, 0.2f, 1.0f, 1.0f },
        { "bits", -1e30f, 0, 2, 2.0f, 0.2f, 1.0f, 1.0f },
        { "resonance", 1.5f, 0, 12, 2.0f, 1.0f, 1.0f, 1.0f },
        { "mix", -0.5f, 0, 12, 2.0f, 0.2f, 0.0f, 1.0f },
        { "output", 24.0f, 0, 12, 2.0f, 0.2f, 1.0f, std::pow (10.0f, 1.2f) },
        { "output", -24.0f, 0, 12, 2.0f, 0.2f, 1.0f, std::pow (10.0f, -1.2f) },
        { "output", -100.0f, 0, 12, 2.0f, 0.2f, 1.0f, 0.0f },
        // Values that are not numbers never reach the engine: the last valid one stays.
        { "mode", nan, 0, 12, 2.0f, 0.2f, 1.0f, 1.0f },
        { "bits", inf, 0, 12, 2.0f, 0.2f, 1.0f, 1.0f },
        { "drive", nan, 0, 12, 2.0f, 0.2f, 1.0f, 1.0f },
        { "resonance", -inf, 0, 12, 2.0f, 0.2f, 1.0f, 1.0f },
        { "mix", nan, 0, 12, 2.0f, 0.2f, 1.0f, 1.0f },
        { "output", inf, 0, 12, 2.0f, 0.2f, 1.0f, 1.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " " + juce::String (row.raw));
        QuorvellProcessor p;
        p.prepareToPlay (44100.0, 64);
        setRaw (p, row.id, row.raw);
        Access::pushParamsToEngine (p);

        EXPECT_EQ (Access::engineMode (p), row.mode);
        EXPECT_EQ (Access::bitDepth (p), row.bits);
        EXPECT_FLOAT_EQ (Access::smoothedDrive (p).getTargetValue(), row.driveTarget);
        EXPECT_FLOAT_EQ (Access::smoothedResonance (p).getTargetValue(), row.resonanceTarget);
        EXPECT_FLOAT_EQ (Access::smoothedMix (p).getTargetValue(), row.mixTarget);
        EXPECT_FLOAT_EQ (Access::smoothedOutputGain (p).getTargetValue(), row.outputTarget);
    }

    // A rate or cutoff that is not a number keeps the engine's last ones, and the audio stays finite.
    auto p = preparedProcessor (44100.0, 256);
    setRaw (*p, "rate", nan);
    setRaw (*p, "cutoff", inf);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (auto b = 0; b < 20; ++b)
    {
        fillSine (buffer, b * 256, 44100.0);
        p->processBlock (buffer, midi);
        for (auto ch = 0; ch < 2; ++ch)
            for (auto i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
    // Neither the rate nor the cutoff target has moved from what it was before the values that are
    // not numbers were written.
    EXPECT_FLOAT_EQ (Access::smoothedRate (*p).getTargetValue(), 26040.0f);
    EXPECT_FLOAT_EQ (Access::smoothedCutoff (*p).getTargetValue(), 12000.0f);
}

TEST (EnginePush, AnAlmostEqualTargetKeepsTheRampAndANewOneRestartsFromWhereItIs)
{
    QuorvellProcessor p;
    p.prepareToPlay (44100.0, 64);
    const auto& drive = Access::smoothedDrive (p);

    // Half-way up the start-up ramp of the drive.
    auto& mutableDrive = const_cast<juce::SmoothedValue<float>&> (drive);
    // 3528 steps is half of the 7056-step ramp from 0 to 2, which leaves the drive at about 1.
    mutableDrive.skip (3528);
    const auto halfWay = drive.getCurrentValue();
    EXPECT_NEAR (halfWay, 1.0f, 1e-5f);

    // One float step away from the target is no new target: the ramp runs on unchanged.
    setRaw (p, "drive", std::nextafter (2.0f, 3.0f));
    Access::pushParamsToEngine (p);
    // Neither the target nor the 3528 remaining steps have changed.
    EXPECT_EQ (drive.getTargetValue(), 2.0f);
    EXPECT_EQ (stepsToTarget (drive), 3528);

    // A real change starts a full ramp from the value reached.
    setRaw (p, "drive", 4.0f);
    Access::pushParamsToEngine (p);
    // The new ramp starts from the value already reached and runs the full 7056 steps to 4.
    EXPECT_EQ (drive.getCurrentValue(), halfWay);
    EXPECT_EQ (stepsToTarget (drive), 7056);
}

TEST (EngineMeter, RisesFastFallsSlowlyAndFloorsAtMinus120)
{
    struct Row
    {
        float startDb, peak, expectedDb;
    };

    // A rising level moves 70% of the way to the new peak, while a falling one moves 8%. A peak of
    // 1e-6 or below reads as -120 dB, and the conversion floors quieter peaks at -100 dB, so 5e-6
    // gives -100 instead of about -106.
    const Row rows[] = {
        { 0.0f, 0.0f, 0.92f * 0.0f + (1.0f - 0.92f) * -120.0f },          // about -9.6
        { -120.0f, 1.0f, 0.3f * -120.0f + (1.0f - 0.3f) * 0.0f },          // -36
        { -120.0f, 0.000001f, -120.0f },                                    // at the threshold: -120
        { -120.0f, 0.000005f, 0.3f * -120.0f + (1.0f - 0.3f) * -100.0f },  // the conversion's floor
        { -20.0f, 0.5f, 0.3f * -20.0f + 0.7f * juce::Decibels::gainToDecibels (0.5f) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.peak);
        auto p = preparedProcessor (44100.0, 64);
        p->inputLevelDb.store (row.startDb);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        // The only peak is negative and on channel 1, so the meter must use the magnitude across
        // all channels.
        buffer.setSample (1, 17, -row.peak);
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);
        EXPECT_FLOAT_EQ (p->inputLevelDb.load(), row.expectedDb);
    }
}

TEST (EngineQuantiser, RoundsHalvesAwayClampsToTheWordAndScalesBack)
{
    struct Row
    {
        int bits;
        float s, expected;
    };

    // At 12 bits: −1.2 × 2047 clamps to −2048; ties such as 0.5 and 2.5 go away from zero, to 1
    // and 3; and 0.49 rounds to 0. At 4 bits: 0.5 × 7 = 3.5 becomes 4, and −5 × 7 clamps to −8.
    const Row rows[] = {
        { 12, 1.0f, 1.0f },
        { 12, -1.0f, -1.0f },
        { 12, -1.2f, -2048.0f / 2047.0f },
        { 12, 1.2f, 1.0f },
        { 12, 0.5f / 2047.0f, 1.0f / 2047.0f },
        { 12, -0.5f / 2047.0f, -1.0f / 2047.0f },
        { 12, 0.49f / 2047.0f, 0.0f },
        { 12, 1.5f / 2047.0f, 2.0f / 2047.0f },
        { 12, 2.5f / 2047.0f, 3.0f / 2047.0f },
        { 4, 0.5f, 4.0f / 7.0f },
        { 4, -5.0f, -8.0f / 7.0f },
        { 16, 1e30f, 1.0f },
        { 24, -1e30f, -8388608.0f / 8388607.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.bits) + " bits, s " + juce::String (row.s, 9));
        const auto levels = std::ldexp (1.0f, row.bits - 1);
        const auto maxCode = levels - 1.0f;
        EXPECT_EQ (quantiseSample (row.s, levels, maxCode), row.expected);
        EXPECT_EQ (quantiseSample (row.s, levels, maxCode),
                   juce::jlimit (-levels, maxCode, std::round (row.s * maxCode)) / maxCode);
    }

    // Every value on a fine sweep agrees with std::round and the clamp, ties included; at 4 bits
    // the held values are the sixteen k / 7 for k from -8 to 7.
    for (const auto bits : { 4, 12, 16 })
    {
        const auto levels = std::ldexp (1.0f, bits - 1);
        const auto maxCode = levels - 1.0f;
        // Quarter steps in code units land exactly on the .5 ties, and running 3 codes past each
        // end reaches both clamps.
        for (auto v = -levels - 3.0f; v <= levels + 3.0f; v += 0.25f)
        {
            const auto s = v / maxCode;
            ASSERT_EQ (quantiseSample (s, levels, maxCode), juce::jlimit (-levels, maxCode, std::round (s * maxCode)) / maxCode)
                << bits << " bits, s * maxCode " << v;
        }
    }

    // A NaN input comes back as NaN; it is not clamped to a code.
    EXPECT_TRUE (std::isnan (quantiseSample (std::numeric_limits<float>::quiet_NaN(), 2048.0f, 2047.0f)));
}

TEST (EngineScope, OneHeldValueEveryDecimationStepWrappingAt64)
{
    // 512-sample blocks at 44.1 kHz: 4096 oversampled samples and a write every 66 of them, so 62
    // or 63 new entries per block, starting with slot 0 at the first sample.
    auto p = preparedProcessor (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::int64_t written = 0;

    for (auto b = 0; b < 6; ++b)
    {
        fillSine (buffer, b * 512, 44100.0, 0.9f);
        const auto before = p->scopeWriteIndex.load();
        p->processBlock (buffer, midi);
        // Fewer than 64 entries are written per block, so the index advance taken modulo 64 is
        // enough to count the writes.
        const auto advanced = (p->scopeWriteIndex.load() - before + 64) & 63;
        // Writes fall on oversampled samples 1, 67, 133 and so on, so the first N samples hold
        // ceil(N / 66) writes. After one block, 4096 / 66 = 62.06 gives 63, and the countdown is
        // 66 × 63 − 4096 + 1 = 63.
        const auto expectedTotal = (b + 1) * 4096 / 66 + ((b + 1) * 4096 % 66 != 0 ? 1 : 0);
        EXPECT_EQ ((written + advanced) % 64, expectedTotal % 64);
        written = expectedTotal;
        EXPECT_EQ (Access::scopeCountdown (*p), 66 * expectedTotal - (b + 1) * 4096 + 1);
    }

    // The ring holds quantised values of channel 0.
    for (auto& v : p->scopeRing)
    {
        // At the default 12 bits, every held value times 2047 is a whole number.
        const auto code = v.load() * 2047.0f;
        EXPECT_NEAR (code, std::round (code), 1e-3f);
    }
}

TEST (EngineBlocks, ZeroSamplesAndNoChannelsOnlyMoveTheMeterPushAndReportLatency)
{
    auto p = preparedProcessor (48000.0, 128);
    juce::AudioBuffer<float> warm (2, 128);
    juce::MidiBuffer midi;
    fillSine (warm, 0, 48000.0);
    p->processBlock (warm, midi);

    const auto rate = Access::smoothedRate (*p).getCurrentValue();
    const auto index = p->scopeWriteIndex.load();
    const auto countdown = Access::scopeCountdown (*p);
    const auto level = p->inputLevelDb.load();
    setParameter (*p, "bits", 5.0f);

    juce::AudioBuffer<float> empty (2, 0);
    // The empty block still pushes the parameters and moves the meter as if it were silence. It
    // leaves the rate ramp, the scope and its countdown where they were.
    p->processBlock (empty, midi);

    EXPECT_EQ (Access::bitDepth (*p), 5);
    EXPECT_FLOAT_EQ (p->inputLevelDb.load(), 0.92f * level + 0.08f * -120.0f);
    EXPECT_EQ (Access::smoothedRate (*p).getCurrentValue(), rate);
    EXPECT_EQ (p->scopeWriteIndex.load(), index);
    EXPECT_EQ (Access::scopeCountdown (*p), countdown);
    EXPECT_EQ (p->getLatencySamples(), 65);

    juce::AudioBuffer<float> noChannels (0, 64);
    p->processBlock (noChannels, midi);
    EXPECT_EQ (Access::smoothedRate (*p).getCurrentValue(), rate);
    EXPECT_EQ (p->getLatencySamples(), 65);
}

TEST (EngineBlocks, AnUnpreparedProcessorOnlyClearsMetersAndPushes)
{
    QuorvellProcessor p;
    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    buffer.setSample (0, 3, 1.0f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 3), 1.0f);
    // The meter starts at -120 dB, so a peak of 1 gives 0.3 × −120 + 0.7 × 0 = −36. The audio
    // itself passes unchanged.
    EXPECT_FLOAT_EQ (p.inputLevelDb.load(), -36.0f);
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (EngineBlocks, LongBlocksRunInPreparedPiecesAndUnpreparedChannelsAreSilenced)
{
    constexpr int prepared = 100;

    struct Row
    {
        const char* name;
        int blockLength, bufferChannels;
    };

    const Row rows[] = {
        { "block 3.5 times the prepared length", 350, 2 },
        { "block 2 times the prepared length", 200, 2 },
        { "a third channel", 100, 3 },
        { "both at once", 250, 4 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto big = preparedProcessor (44100.0, prepared);
        auto pieces = preparedProcessor (44100.0, prepared);
        juce::MidiBuffer midi;

        for (auto b = 0; b < 8; ++b)
        {
            juce::AudioBuffer<float> whole (row.bufferChannels, row.blockLength);
            fillSine (whole, b * row.blockLength, 44100.0, 0.8f);
            // Only the first two channels are copied, since the prepared stereo layout owns only
            // those.
            juce::AudioBuffer<float> expected (2, row.blockLength);
            for (auto ch = 0; ch < 2; ++ch)
                expected.copyFrom (ch, 0, whole, ch, 0, row.blockLength);

            big->processBlock (whole, midi);

            // For example, a 350-sample block is processed as pieces of 100, 100, 100 and 50. Each
            // piece refers to expected's memory from sample start onwards.
            for (auto start = 0; start < row.blockLength; start += prepared)
            {
                const auto length = std::min (prepared, row.blockLength - start);
                juce::AudioBuffer<float> piece (expected.getArrayOfWritePointers(), 2, start, length);
                pieces->processBlock (piece, midi);
            }

            // Channels beyond the prepared two must come out as zeros, and the first two must
            // equal the piecewise result exactly.
            for (auto ch = 0; ch < row.bufferChannels; ++ch)
                for (auto i = 0; i < row.blockLength; ++i)
                    ASSERT_EQ (whole.getSample (ch, i), ch < 2 ? expected.getSample (ch, i) : 0.0f)
                        << "channel " << ch << " sample " << i;
        }
    }
}

TEST (EngineBlocks, HostResetAndReleaseChangeNothing)
{
    auto a = preparedProcessor (44100.0, 256);
    auto b = preparedProcessor (44100.0, 256);
    juce::MidiBuffer midi;

    for (auto block = 0; block < 12; ++block)
    {
        juce::AudioBuffer<float> x (2, 256), y (2, 256);
        fillSine (x, block * 256, 44100.0);
        y.makeCopyOf (x);

        // On block 5 one processor gets reset and releaseResources. Its output must stay identical
        // to that of the processor left alone.
        if (block == 5)
        {
            b->reset();
            b->releaseResources();
        }

        a->processBlock (x, midi);
        b->processBlock (y, midi);
        for (auto ch = 0; ch < 2; ++ch)
            for (auto i = 0; i < 256; ++i)
                ASSERT_EQ (x.getSample (ch, i), y.getSample (ch, i));
    }
}
