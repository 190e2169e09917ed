// Buses and accepted layouts, the fixed host answers and a fresh processor's members.

#include <gtest/gtest.h>

#include "QuorvellProcessorTestAccess.h"
#include "editor/QuorvellEditor.h"

namespace
{
using Set = juce::AudioChannelSet;

// A channel set that is none of JUCE's named ones: only a left channel.
Set leftOnly()
{
    // A default set has no channels; adding only the left one gives a one-channel set that is not
    // JUCE's mono, whose single channel is the centre.
    Set set;
    set.addChannel (Set::left);
    return set;
}

// One bus layout per row; accepted is the expected answer of isBusesLayoutSupported for it.
struct LayoutRow
{
    const char* name;
    std::vector<Set> inputs, outputs;
    bool accepted;
};

// Only a mono or a stereo main bus, the same on both sides, is accepted; the last two rows show
// that buses after the first do not affect the rule.
const LayoutRow layoutTable[] = {
    { "mono to mono", { Set::mono() }, { Set::mono() }, true },
    { "stereo to stereo", { Set::stereo() }, { Set::stereo() }, true },
    { "mono to stereo", { Set::mono() }, { Set::stereo() }, false },
    { "stereo to mono", { Set::stereo() }, { Set::mono() }, false },
    { "input disabled", { Set::disabled() }, { Set::stereo() }, false },
    { "output disabled", { Set::stereo() }, { Set::disabled() }, false },
    { "both disabled", { Set::disabled() }, { Set::disabled() }, false },
    { "no input bus", {}, { Set::stereo() }, false },
    { "no output bus", { Set::stereo() }, {}, false },
    { "no bus at all", {}, {}, false },
    { "a single left channel", { leftOnly() }, { leftOnly() }, false },
    { "one discrete channel", { Set::discreteChannels (1) }, { Set::discreteChannels (1) }, false },
    { "two discrete channels (count is not type)", { Set::discreteChannels (2) }, { Set::discreteChannels (2) }, false },
    { "5.1 on both sides", { Set::create5point1() }, { Set::create5point1() }, false },
    { "quadraphonic on both sides", { Set::quadraphonic() }, { Set::quadraphonic() }, false },
    { "further buses are not looked at", { Set::stereo(), Set::create5point1() }, { Set::stereo(), Set::mono() }, true },
    { "further buses, mains differ", { Set::mono(), Set::stereo() }, { Set::stereo(), Set::mono() }, false },
};
} // namespace

TEST (ProcessorObject, BusesLayoutRule)
{
    QuorvellProcessor processor;

    for (const auto& row : layoutTable)
    {
        SCOPED_TRACE (row.name);
        // The layout is built from scratch for each row, independent of the processor's current
        // buses.
        juce::AudioProcessor::BusesLayout layout;
        for (const auto& set : row.inputs)
            layout.inputBuses.add (set);
        for (const auto& set : row.outputs)
            layout.outputBuses.add (set);

        EXPECT_EQ (processor.isBusesLayoutSupported (layout), row.accepted);

        // What the framework asks: the bus counts must match as well (one input, one output).
        const auto countsMatch = row.inputs.size() == 1 && row.outputs.size() == 1;
        // For example, stereo plus 5.1 in and stereo plus mono out passes the processor's own
        // rule, but with two buses per side the framework's check still fails.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), row.accepted && countsMatch);
    }
}

TEST (ProcessorObject, TwoStereoBusesAndLayoutsThatCanBeApplied)
{
    QuorvellProcessor processor;
    // ASSERT, because the getBus (…, 0) calls below dereference the first bus.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);

    // Bus counts are fixed: no bus can be added or removed.
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (Set::mono());
    mono.outputBuses.add (Set::mono());
    // A mono-to-mono layout is applied, and the channel totals drop from 2 to 1 on each side.
    EXPECT_TRUE (processor.setBusesLayout (mono));
    EXPECT_EQ (processor.getTotalNumInputChannels(), 1);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 1);

    juce::AudioProcessor::BusesLayout mixed;
    mixed.inputBuses.add (Set::mono());
    mixed.outputBuses.add (Set::stereo());
    // The rejected mixed layout leaves the mono layout in place, as the unchanged output total of
    // 1 shows.
    EXPECT_FALSE (processor.setBusesLayout (mixed));
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 1);
}

TEST (ProcessorObject, FixedHostAnswers)
{
    QuorvellProcessor processor;
    EXPECT_EQ (processor.getName(), "Quorvell");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getLatencySamples(), 0);

    // With a single program, selecting index 5 is ignored and the current program stays 0.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // A rename does not stick: every index, including out-of-range and negative ones, still gives
    // an empty name.
    processor.changeProgramName (0, "Renamed");
    for (int index : { 0, 1, 5, -1 })
        EXPECT_EQ (processor.getProgramName (index), juce::String()) << index;
}

TEST (ProcessorObject, CreateEditorReturnsAQuorvellEditorOnThisProcessor)
{
    QuorvellProcessor processor;
    // createEditor hands over ownership; the unique_ptr is declared after the processor, so it
    // deletes the editor first.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<QuorvellEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getAudioProcessor(), &processor);
}

TEST (ProcessorObject, FreshProcessorMemberValues)
{
    using Access = QuorvellProcessorTestAccess;
    QuorvellProcessor processor;

    EXPECT_EQ (processor.inputLevelDb.load(), -120.0f);
    for (const auto& value : processor.scopeRing)
        EXPECT_EQ (value.load(), 0.0f);
    EXPECT_EQ (processor.scopeWriteIndex.load(), 0);

    // These are the private values held right after construction, with no other call made on the
    // processor.
    EXPECT_EQ (Access::scopeDecimation (processor), 64);
    EXPECT_EQ (Access::scopeCountdown (processor), 1);
    EXPECT_EQ (Access::currentSampleRate (processor), 44100.0);
    // 352800 is eight times the 44100 default rate.
    EXPECT_EQ (Access::oversampledRate (processor), 352800.0);
    // No oversampler and no per-channel state exist yet.
    EXPECT_EQ (Access::oversampler (processor), nullptr);
    EXPECT_TRUE (Access::channelStates (processor).empty());
    EXPECT_EQ (Access::engineMode (processor), 0);
    EXPECT_EQ (Access::bitDepth (processor), 12);
    // -1 lies below any rate the parameter range allows, which runs from 4000 to 40000.
    EXPECT_EQ (Access::lastFilterRate (processor), -1.0f);

    // All six smoothers start at 0, not at their parameters' defaults, with current value equal to
    // target so none is smoothing.
    for (const auto* smoother : { &Access::smoothedDrive (processor), &Access::smoothedMix (processor),
                                  &Access::smoothedCutoff (processor), &Access::smoothedResonance (processor),
                                  &Access::smoothedRate (processor), &Access::smoothedOutputGain (processor) })
    {
        EXPECT_EQ (smoother->getCurrentValue(), 0.0f);
        EXPECT_EQ (smoother->getTargetValue(), 0.0f);
        EXPECT_FALSE (smoother->isSmoothing());
    }

    EXPECT_EQ (processor.getLatencySamples(), 0);
    // The value-tree state's root type is "Quorvell", and it has no undo manager.
    EXPECT_EQ (processor.parameters.state.getType().toString(), "Quorvell");
    EXPECT_EQ (processor.parameters.undoManager, nullptr);
}
