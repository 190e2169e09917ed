#include <gtest/gtest.h>

#include "ArtefactPng.h"
#include "editor/MP.h"
#include "editor/QuorvellEditor.h"
#include "processor/QuorvellProcessor.h"
#include "support/EditorTestHelpers.h"

using editortest::channelDistance;

namespace
{
// Panel pixels that do not move while nothing plays: ears, screws, plate, lamp, buttons, legends.
const juce::Point<int> panelProbes[] = {
    { 10, 151 },  { 1130, 151 }, { 20, 26 },   { 1112, 350 }, { 48, 201 },  { 300, 8 },   { 304, 321 },
    { 88, 252 },  { 79, 253 },   { 170, 201 }, { 170, 110 },  { 130, 60 },  { 565, 121 }, { 565, 213 },
    { 597, 175 }, { 597, 267 },  { 702, 128 }, { 1018, 186 }, { 700, 178 }, { 598, 146 }, { 400, 120 },
};

juce::Image screenshot (const juce::File& file)
{
    file.deleteFile();
    juce::ChildProcess import;
    if (! import.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() }))
        return {};
    import.waitForProcessToFinish (20000);
    return juce::ImageFileFormat::loadFrom (file);
}

// Where the panel's top-left corner lies on the screen: the lamp's hot centre is a colour found
// nowhere else, and every probe must agree with the panel drawn here.
std::optional<juce::Point<int>> findPanel (const juce::Image& screen, const juce::Image& panel)
{
    const juce::Point<int> lamp (88, 252);
    for (int y = lamp.y; y < screen.getHeight() - (panel.getHeight() - lamp.y); ++y)
        for (int x = lamp.x; x < screen.getWidth() - (panel.getWidth() - lamp.x); ++x)
        {
            if (channelDistance (screen.getPixelAt (x, y), MP::lampHot) > 2)
                continue;

            const auto origin = juce::Point<int> (x, y) - lamp;
            const bool all = std::all_of (std::begin (panelProbes), std::end (panelProbes), [&] (juce::Point<int> p)
            { return channelDistance (screen.getPixelAt (origin.x + p.x, origin.y + p.y), panel.getPixelAt (p.x, p.y)) <= 3; });
            if (all)
                return origin;
        }
    return std::nullopt;
}
} // namespace

// The program as a user starts it shows the whole 1140 x 384 panel in its window.
TEST (StandaloneWindow, ShowsThePanel)
{
    // The panel drawn here, with the same fonts and defaults, is what the window must show.
    QuorvellProcessor processor;
    QuorvellEditor editor (processor);
    const auto panel = editortest::render (editor);

    juce::ChildProcess program;
    ASSERT_TRUE (program.start (juce::StringArray { QUORVELL_STANDALONE }, 0)) << QUORVELL_STANDALONE;

    const auto shotFile = juce::File (QUORVELL_ARTEFACT_DIR).getChildFile ("standalone-screenshot.png");
    juce::File (QUORVELL_ARTEFACT_DIR).createDirectory();

    std::optional<juce::Point<int>> origin;
    juce::Image shot;
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (! origin && juce::Time::getMillisecondCounter() < deadline && program.isRunning())
    {
        juce::Thread::sleep (500);
        shot = screenshot (shotFile);
        if (shot.isValid())
            origin = findPanel (shot, panel);
    }
    const bool stillRunning = program.isRunning();
    program.kill();

    ASSERT_TRUE (stillRunning) << "the program ended early";
    ASSERT_TRUE (shot.isValid()) << "no screenshot";
    ASSERT_TRUE (origin.has_value()) << "the panel is not on the screen; see " << shotFile.getFullPathName();

    writeArtefactPng (shot.getClippedImage ({ origin->x, origin->y, 1140, 384 }), "standalone-panel.png");

    // Beyond the probes, nearly all of the panel matches: only the display's moving parts may differ.
    int different = 0;
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 1140; ++x)
            if (channelDistance (shot.getPixelAt (origin->x + x, origin->y + y), panel.getPixelAt (x, y)) > 8)
                ++different;
    RecordProperty ("differentPixels", different);
    EXPECT_LT (different, 1140 * 384 / 100) << different << " pixels differ";
}
