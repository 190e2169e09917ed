#pragma once

// Loads the built plug-in artefacts (the VST3 bundle and the LV2 bundle that a user installs, not
// the processor class) through JUCE's own plug-in hosting, as a host does. This program links no
// part of the plug-in: it compiles its own JUCE modules with VST3 and LV2 hosting.
//
// Every TEST_P (HostedPluginTest, ...) in tests/host/*.cpp runs once per format, on a fresh
// instance made at 44100 Hz with blocks of up to 512 samples and not yet prepared.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvell::host
{
enum class Format { vst3, lv2 };

inline const char* formatName (Format format) { return format == Format::vst3 ? "VST3" : "LV2"; }

inline const char* const lv2Uri = "https://pellmoor.audio/plugins/quorvell";

// The artefacts built by the default target, passed in by tests/host/CMakeLists.txt.
inline juce::File vst3Bundle() { return juce::File (QUORVELL_VST3_BUNDLE); }
inline juce::File lv2Bundle() { return juce::File (QUORVELL_LV2_BUNDLE); }

// Lets the message thread work for a while. JUCE's VST3 host learns some things (latency changes,
// parameter values set from the plug-in's side) only when its message loop runs.
inline void runMessageLoop (int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// One block of silence, then the message loop. This moves the hosted values into the plug-in and
// back: JUCE's LV2 host passes parameter changes on, and learns the plug-in's values, only while
// it runs, and JUCE's VST3 host learns the plug-in's answers from its message loop.
inline void runSilentBlock (juce::AudioPluginInstance& plugin, int length = 512)
{
    juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), length);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    runMessageLoop();
}

// The plug-in's own parameters, without the bypass parameter that both wrappers add (the
// processor has none): JUCE's VST3 wrapper lists it last, JUCE's LV2 wrapper makes it the
// "enabled" control port, which its host lists first.
inline juce::Array<juce::AudioPluginInstance::HostedParameter*> ownParameters (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::AudioPluginInstance::HostedParameter*> result;
    for (int i = 0; i < plugin.getParameters().size(); ++i)
        if (auto* param = plugin.getHostedParameter (i); param != plugin.getBypassParameter())
            result.add (param);
    return result;
}

inline juce::AudioPluginInstance::HostedParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* param : ownParameters (plugin))
        if (param->getName (100) == name)
            return param;
    return nullptr;
}

// The two formats, made once for the whole test program (HostTestMain.cpp owns the object).
class PluginHost
{
public:
    PluginHost()
    {
        // JUCE's LV2 format loads every bundle under ~/.lv2 when it is made. A home folder of our
        // own keeps an installed Quorvell out, so that the one bundle with our URI is the one built.
        home = juce::File::createTempFile ("quorvell-host-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        vst3 = new juce::VST3PluginFormat();
        lv2 = new juce::LV2PluginFormat();
        manager.addFormat (vst3);
        manager.addFormat (lv2);

        // The folder that holds the built LV2 bundle becomes a place where LV2 bundles are found.
        lv2->searchPathsForPlugins (juce::FileSearchPath (lv2Bundle().getParentDirectory().getFullPathName()), false, false);

        current = this;
    }

    ~PluginHost()
    {
        current = nullptr;
        home.deleteRecursively();
    }

    static PluginHost& get()
    {
        jassert (current != nullptr);
        return *current;
    }

    // The description of the built artefact, or an empty one (with a failure) if there is none.
    juce::PluginDescription describe (Format format)
    {
        juce::OwnedArray<juce::PluginDescription> found;

        if (format == Format::vst3)
        {
            vst3->findAllTypesForFile (found, vst3Bundle().getFullPathName());
        }
        else
        {
            lv2->findAllTypesForFile (found, lv2Uri);
        }

        EXPECT_EQ (found.size(), 1) << formatName (format);
        return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
    }

    std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = manager.createPluginInstance (describe (format), sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << formatName (format) << ": " << error;
        return instance;
    }

private:
    static inline PluginHost* current = nullptr;
    juce::File home;
    juce::AudioPluginFormatManager manager;
    juce::VST3PluginFormat* vst3 = nullptr;   // owned by the manager
    juce::LV2PluginFormat* lv2 = nullptr;     // owned by the manager
};

class HostedPluginTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        plugin = PluginHost::get().load (GetParam());
        ASSERT_NE (plugin, nullptr);
    }

    void TearDown() override
    {
        plugin.reset();
        runMessageLoop (10);
    }

    bool isVst3() const { return GetParam() == Format::vst3; }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace quorvell::host
