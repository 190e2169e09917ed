// What a host sees of the built plug-in through JUCE's VST3 and LV2 hosting: name, parameters,
// layouts, programs, tail, MIDI and saved state. Each format shows the
// processor through JUCE's wrapper for it; where the two differ, the test says why.

#include "HostedPlugin.h"

using namespace quorvell::host;

namespace
{
struct ParameterRow
{
    const char* id;
    const char* name;
    juce::uint32 vst3Number;      // juce::String::hashCode of the ID with the top bit cleared
    const char* vst3DefaultText;  // the processor's own text, which the VST3 wrapper passes on
    const char* lv2DefaultText;   // JUCE's LV2 host writes the plain number itself
    // A value away from the default for the state test: a whole step that single precision holds
    // exactly, so that the value the host sends is the value the plug-in keeps after snapping.
    const char* otherText;
};

// In the processor's order, which is the VST3 order.
const ParameterRow parameterTable[] = {
    { "mode", "Mode", 3357091u, "SP", "SP", "S950" },
    { "rate", "Rate", 3493088u, "26040", "26040", "5000" },
    { "bits", "Bits", 3024134u, "12", "12", "8" },
    { "drive", "Drive", 95852938u, "2.00", "2", "5.5" },
    { "cutoff", "Cutoff", 798419949u, "12000", "12000", "1000" },
    { "resonance", "Resonance", 157452366u, "0.200", "0.2", "0.25" },
    { "mix", "Mix", 108124u, "1.000", "1", "0.5" },
    { "output", "Output", 1141971201u, "0.0", "0", "-6.5" },
};

juce::AudioChannelSet leftOnly()
{
    juce::AudioChannelSet set;
    set.addChannel (juce::AudioChannelSet::left);
    return set;
}

juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST_P (HostedPluginTest, NameIsQuorvell)
{
    EXPECT_EQ (plugin->getName(), "Quorvell");
    EXPECT_EQ (plugin->getPluginDescription().name, "Quorvell");
    EXPECT_EQ (plugin->getPluginDescription().pluginFormatName, formatName (GetParam()));
}

TEST_P (HostedPluginTest, EightParametersWithNamesAndDefaultTexts)
{
    const auto params = ownParameters (*plugin);
    ASSERT_EQ (params.size(), 8);

    for (int i = 0; i < 8; ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);
        auto* param = parameterNamed (*plugin, row.name);
        ASSERT_NE (param, nullptr);
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_EQ (param->getCurrentValueAsText(), isVst3() ? row.vst3DefaultText : row.lv2DefaultText);
        EXPECT_EQ (param->getText (param->getDefaultValue(), 100), isVst3() ? row.vst3DefaultText : row.lv2DefaultText);
        EXPECT_EQ (param->isDiscrete(), juce::String (row.id) == "mode");

        if (isVst3())
        {
            // VST3: the processor's order, and the ID is the 31-bit number made from the parameter ID.
            EXPECT_EQ (params[i], param);
            EXPECT_EQ (param->getParameterID(), juce::String (row.vst3Number));
        }
        else
        {
            // LV2: a parameter is known by a URI made from the plug-in's URI and the parameter ID;
            // JUCE's LV2 host marks such IDs with "des:" (a control port's with "sym:") and lists
            // them in the order of their URIs.
            EXPECT_EQ (param->getParameterID(), "des:" + juce::String (lv2Uri) + ":" + row.id);
        }
    }

    if (! isVst3())
    {
        juce::StringArray names;
        for (auto* param : params)
            names.add (param->getName (100));
        EXPECT_EQ (names.joinIntoString (","), "Bits,Cutoff,Drive,Mix,Mode,Output,Rate,Resonance");
    }
}

TEST_P (HostedPluginTest, BypassParameterAddedByTheWrapper)
{
    // The processor has no bypass parameter; each wrapper gives the host one of its own.
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (plugin->getParameters().size(), 9);
    EXPECT_EQ (plugin->getParameters().indexOf (bypass), isVst3() ? 8 : 0);
    EXPECT_EQ (static_cast<juce::AudioPluginInstance::HostedParameter*> (bypass)->getParameterID(),
               isVst3() ? "1652125811" : "sym:enabled");
}

TEST_P (HostedPluginTest, AcceptedAndRefusedLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Row { const char* name; Set in, out; bool vst3, lv2; };

    // LV2: JUCE's LV2 wrapper declares fixed stereo ports (the processor's default layout), so only
    // stereo to stereo can be asked for; mono to mono, which the processor accepts, is not offered.
    // VST3: the host may deactivate a bus whatever the processor accepts (VST3 allows it); JUCE's
    // VST3 wrapper then keeps the processor's stereo layout and feeds it silence, or drops its
    // output, so a disabled bus is accepted there.
    const Row rows[] = {
        { "stereo to stereo", Set::stereo(), Set::stereo(), true, true },
        { "mono to mono", Set::mono(), Set::mono(), true, false },
        { "mono to stereo", Set::mono(), Set::stereo(), false, false },
        { "stereo to mono", Set::stereo(), Set::mono(), false, false },
        { "input disabled", Set::disabled(), Set::stereo(), true, false },
        { "output disabled", Set::stereo(), Set::disabled(), true, false },
        { "5.1 on both sides", Set::create5point1(), Set::create5point1(), false, false },
        { "quadraphonic on both sides", Set::quadraphonic(), Set::quadraphonic(), false, false },
        { "a single left channel", leftOnly(), leftOnly(), false, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layoutOf (row.in, row.out)), isVst3() ? row.vst3 : row.lv2);
    }

    EXPECT_FALSE (plugin->setBusesLayout (layoutOf (Set::mono(), Set::stereo())));
    EXPECT_EQ (plugin->setBusesLayout (layoutOf (Set::mono(), Set::mono())), isVst3());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), isVst3() ? 1 : 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), isVst3() ? 1 : 2);
}

TEST_P (HostedPluginTest, ProgramsTailAndMidi)
{
    plugin->prepareToPlay (44100.0, 512);

    if (isVst3())
    {
        // JUCE's VST3 wrapper lists programs only for a processor with more than one.
        EXPECT_EQ (plugin->getNumPrograms(), 0);
    }
    else
    {
        // JUCE's LV2 wrapper offers the processor's one program, with its empty name.
        EXPECT_EQ (plugin->getNumPrograms(), 1);
        EXPECT_EQ (plugin->getProgramName (0), juce::String());
        EXPECT_EQ (plugin->getCurrentProgram(), 0);
    }

    // JUCE's LV2 host answers 0 for the tail of every plug-in (LV2 has no tail query).
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_FALSE (plugin->isMidiEffect());

    plugin->releaseResources();
}

TEST_P (HostedPluginTest, SavedStateRestoresEveryValueInANewInstance)
{
    plugin->prepareToPlay (44100.0, 512);

    for (const auto& row : parameterTable)
    {
        auto* param = parameterNamed (*plugin, row.name);
        ASSERT_NE (param, nullptr);
        param->setValueNotifyingHost (param->getValueForText (row.otherText));
    }

    runSilentBlock (*plugin);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto restored = PluginHost::get().load (GetParam());
    ASSERT_NE (restored, nullptr);
    restored->prepareToPlay (44100.0, 512);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    runSilentBlock (*restored);

    for (const auto& row : parameterTable)
    {
        SCOPED_TRACE (row.id);
        auto* saved = parameterNamed (*plugin, row.name);
        auto* param = parameterNamed (*restored, row.name);
        ASSERT_NE (param, nullptr);
        EXPECT_NE (saved->getValue(), saved->getDefaultValue());
        EXPECT_EQ (param->getValue(), saved->getValue());
        EXPECT_EQ (param->getCurrentValueAsText(), saved->getCurrentValueAsText());
    }

    restored->releaseResources();
    plugin->releaseResources();
}

TEST_P (HostedPluginTest, ValuesThatAreNotFiniteNeverBecomeAParametersValue)
{
    // A host with a bug sends NaN or an infinity. The plug-in keeps a finite value in range: the
    // old value for NaN, the range's ends for the infinities. It sends nothing back afterwards (a
    // wrapper expects its calls on the host's threads), so JUCE's host, which keeps the number it
    // sent, learns the value that stands when it asks for the state: restored into a second
    // instance, the state gives that value and saves no number that is not finite.
    plugin->prepareToPlay (44100.0, 512);
    auto readBack = PluginHost::get().load (GetParam());
    ASSERT_NE (readBack, nullptr);
    readBack->prepareToPlay (44100.0, 512);

    const auto notFinite = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    for (const auto& row : parameterTable)
    {
        auto* param = parameterNamed (*plugin, row.name);
        ASSERT_NE (param, nullptr);
        param->setValueNotifyingHost (param->getValueForText (row.otherText));
        runSilentBlock (*plugin);
        const auto before = param->getValue();

        const std::pair<float, float> cases[] = { { notFinite, before }, { infinity, 1.0f }, { -infinity, 0.0f } };

        for (const auto& [sent, expected] : cases)
        {
            SCOPED_TRACE (juce::String (row.id) + " given " + juce::String (sent));
            param->setValueNotifyingHost (sent);
            runSilentBlock (*plugin);
            runSilentBlock (*plugin);

            juce::MemoryBlock state;
            plugin->getStateInformation (state);
            const auto text = juce::String::fromUTF8 (static_cast<const char*> (state.getData()), (int) state.getSize());
            for (const auto* bad : { "\"nan", "\"-nan", "\"inf", "\"-inf" })
                EXPECT_FALSE (text.containsIgnoreCase (bad)) << text;

            readBack->setStateInformation (state.getData(), (int) state.getSize());
            runSilentBlock (*readBack);
            auto* standing = parameterNamed (*readBack, row.name);
            EXPECT_EQ (standing->getValue(), expected);
            EXPECT_NE (standing->getCurrentValueAsText().toLowerCase(), "nan");

            // Back to a finite value for the next case, as a host would go on.
            param->setValueNotifyingHost (param->getValueForText (row.otherText));
            runSilentBlock (*plugin);
        }
    }

    readBack->releaseResources();
    plugin->releaseResources();
}
