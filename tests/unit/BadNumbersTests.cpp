// Numbers that no sane host or upstream plug-in sends, and that a broken one does: parameter
// values that are not finite, and input samples that are not finite or near the float's limit.
// None of them may stick in a parameter, the saved state, the engine or the meter.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "StateTestBlocks.h"
#include "support/ProcessorTestHelpers.h"

using namespace quorvell::test;

namespace
{
constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<float>::infinity();

// Counts what the parameter's listeners are told, as a host wrapper or an attachment hears it.
struct ToldValues : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float value) override { told.push_back (value); }
    void parameterGestureChanged (int, bool) override {}
    std::vector<float> told;
};

void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }
} // namespace

TEST (BadNumbers, ParameterKeepsItsValueForNanAndClampsInfinities)
{
    // Every way in ends in setValue: the host wrappers call it, the attachments and the editor's
    // mode buttons call setValueNotifyingHost.
    for (const bool notifying : { false, true })
    {
        for (const auto* id : parameterIDs)
        {
            SCOPED_TRACE (juce::String (id) + (notifying ? " notifying" : " plain"));
            QuorvellProcessor processor;
            auto* param = processor.parameters.getParameter (id);
            const auto set = [&] (float v) { notifying ? param->setValueNotifyingHost (v) : param->setValue (v); };

            set (0.3f); // away from the default, so that a fall back to it would show
            const auto before = param->getValue();
            const auto rawBefore = rawValue (processor, id);

            set (notANumber);
            EXPECT_EQ (param->getValue(), before);
            EXPECT_EQ (rawValue (processor, id), rawBefore);
            EXPECT_EQ (param->getCurrentValueAsText(), param->getText (before, 0));

            // Infinities are clamped to the ends of the range, as JUCE clamps any normalised value.
            // (The raw value follows a parameter only when its listeners are told.)
            set (infinity);
            EXPECT_EQ (param->getValue(), 1.0f);
            if (notifying)
                EXPECT_EQ (rawValue (processor, id), param->getNormalisableRange().end);

            set (-infinity);
            EXPECT_EQ (param->getValue(), 0.0f);
            if (notifying)
                EXPECT_EQ (rawValue (processor, id), param->getNormalisableRange().start);

            const auto saved = textOf (saveState (processor));
            for (const auto* text : { "\"nan", "\"inf", "\"-inf", "\"-nan" })
                EXPECT_FALSE (saved.containsIgnoreCase (text)) << saved;
        }
    }
}

TEST (BadNumbers, NanKeepsEveryValueOfTheRangeExactly)
{
    // The value put back after a NaN is set again from its normalised form; it must come back as
    // the same float for every value the parameter can hold, the unsnapped start of "rate" and
    // "cutoff" included.
    QuorvellProcessor processor;

    for (auto* p : processor.getParameters())
    {
        auto& param = *static_cast<juce::RangedAudioParameter*> (p);
        SCOPED_TRACE (param.paramID);
        const auto& range = param.getNormalisableRange();
        const auto steps = (int) std::round ((range.end - range.start) / range.interval);

        for (int k = 0; k <= steps; ++k)
        {
            param.setValue (param.convertTo0to1 (range.start + range.interval * (float) k));
            const auto value = param.convertFrom0to1 (param.getValue());
            param.setValue (notANumber);
            ASSERT_EQ (param.convertFrom0to1 (param.getValue()), value) << k;
        }
    }
}

TEST (BadNumbers, ARefusedNumberSendsNothingLater)
{
    // A host wrapper expects its parameter calls on the host's threads; anything sent after the
    // fact would come from the plug-in's message thread. The host reads the value that stands.
    QuorvellProcessor processor;
    auto* param = processor.parameters.getParameter ("drive");
    param->setValueNotifyingHost (0.25f);

    ToldValues listener;
    param->addListener (&listener);

    for (const auto bad : { notANumber, infinity })
    {
        listener.told.clear();
        param->setValueNotifyingHost (bad);
        pump();

        ASSERT_EQ (listener.told.size(), 1u);
        EXPECT_TRUE (std::isnan (listener.told[0]) || std::isinf (listener.told[0]));
    }

    param->removeListener (&listener);
    EXPECT_EQ (param->getValue(), 1.0f);
    param->setValueNotifyingHost (notANumber);
    EXPECT_EQ (param->getValue(), 1.0f);
}

namespace
{
struct BadSampleRun
{
    std::vector<std::vector<float>> channels; // the output of every block, channel by channel
    float levelAfterBadBlock = 0.0f;
    float levelAtEnd = 0.0f;
};

// Eight blocks of two different sines; with a bad sample, channel 0 gets it in block 2.
BadSampleRun runWithBadSample (bool withBadSample, float badSample, int mode, float mix, float drive)
{
    constexpr int blockSize = 64, numBlocks = 8, badBlock = 2;
    QuorvellProcessor processor;
    processor.setBusesLayout (layoutFor (2));
    setParameter (processor, "mode", (float) mode);
    setParameter (processor, "mix", mix);
    setParameter (processor, "drive", drive);
    setParameter (processor, "resonance", 0.9f);
    processor.prepareToPlay (44100.0, blockSize);

    BadSampleRun run;
    run.channels.resize (2);
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) ((ch + 1) * (block * blockSize + i))));

        if (withBadSample && block == badBlock)
            buffer.setSample (0, 17, badSample);

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            run.channels[(size_t) ch].insert (run.channels[(size_t) ch].end(), buffer.getReadPointer (ch),
                                              buffer.getReadPointer (ch) + blockSize);

        if (block == badBlock)
            run.levelAfterBadBlock = processor.inputLevelDb.load();
    }

    run.levelAtEnd = processor.inputLevelDb.load();
    return run;
}
} // namespace

TEST (BadNumbers, OneBadSampleNeverSilencesAChannel)
{
    const float badSamples[] = { notANumber, infinity, -infinity, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1.0e38f };

    for (const auto bad : badSamples)
        for (const int mode : { 0, 1 })
            for (const float mix : { 0.0f, 1.0f })
                for (const float drive : { 0.0f, 2.0f })
                {
                    SCOPED_TRACE (juce::String (bad) + " mode " + juce::String (mode) + " mix " + juce::String (mix)
                                  + " drive " + juce::String (drive));
                    const auto clean = runWithBadSample (false, 0.0f, mode, mix, drive);
                    const auto hit = runWithBadSample (true, bad, mode, mix, drive);

                    // The channel that got it stays finite in every block, the other is untouched.
                    for (const auto sample : hit.channels[0])
                        ASSERT_TRUE (std::isfinite (sample));
                    EXPECT_EQ (hit.channels[1], clean.channels[1]);

                    // A sample that is not a number, or infinite, is read as silence: the block
                    // differs from the clean one only as one missing input sample makes it.
                    if (! std::isfinite (bad))
                        EXPECT_NE (hit.channels[0], clean.channels[0]);

                    EXPECT_TRUE (std::isfinite (hit.levelAfterBadBlock));
                    EXPECT_TRUE (std::isfinite (hit.levelAtEnd));
                }
}

TEST (BadNumbers, MeterStaysFiniteAndRecovers)
{
    QuorvellProcessor processor;
    processor.setBusesLayout (layoutFor (2));
    processor.prepareToPlay (44100.0, 512);
    juce::MidiBuffer midi;

    const auto block = [&] (float first)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        buffer.setSample (1, 0, first);
        processor.processBlock (buffer, midi);
        return processor.inputLevelDb.load();
    };

    // Not a number, or infinite: read as silence, so the meter does not move off -120.
    for (const auto bad : { notANumber, infinity, -infinity })
        EXPECT_EQ (block (bad), -120.0f);

    // The largest float: a finite level, falling back to the floor of silence.
    const auto peak = block (std::numeric_limits<float>::max());
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_GT (peak, 0.0f);

    processor.prepareToPlay (44100.0, 512);
    auto level = peak;
    for (int i = 0; i < 200; ++i)
        level = block (0.0f);
    EXPECT_NEAR (level, -120.0f, 0.01f);
}
