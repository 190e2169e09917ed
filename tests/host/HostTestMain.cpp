/*
 * Runs every HostedPluginTest once per format, VST3 then LV2, naming each run by its format.
 */
#include "HostedPlugin.h"

using quorvell::host::Format;
using quorvell::host::HostedPluginTest;

INSTANTIATE_TEST_SUITE_P (Formats, HostedPluginTest, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& info) { return std::string (quorvell::host::formatName (info.param)); });

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ::testing::InitGoogleTest (&argc, argv);
    // Must exist before RUN_ALL_TESTS, since PluginHost::get asserts an object has been made.
    quorvell::host::PluginHost host;
    return RUN_ALL_TESTS();
}
