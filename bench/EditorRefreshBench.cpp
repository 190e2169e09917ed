// One refresh tick of an open editor: the refresh itself and every repaint it causes, drawn into
// an image the way the window's repaint would draw it (the editor's paint and its children's,
// clipped to the repainted area). Measured as the editor does it and, as the baseline, with the
// panel and the display painted literally on every tick (nothing kept between paints). Prints the
// share of one core that each takes at 30 ticks a second and their ratio.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "QuorvellEditorTestAccess.h"
#include "support/LiteralEditorPaint.h"
#include "support/OpenEditor.h"

namespace
{
using A = QuorvellEditorTestAccess;
using Clock = std::chrono::steady_clock;

constexpr double ticksPerSecond = 1000.0 / 33.0;
constexpr int ticksPerRun = 300;
constexpr int runs = 5;

// The editor as the tests open it (the benchmark ticks it), with an image to draw into.
struct OpenEditor : editortest::OpenEditor
{
    OpenEditor() { screen.clear (screen.getBounds()); }

    // Moving values, as while audio plays: a new level and scope every tick.
    void audioPublishes (int tick)
    {
        processor.inputLevelDb.store (-30.0f + 20.0f * std::sin ((float) tick * 0.3f));
        for (int i = 0; i < QuorvellProcessor::scopeSize; ++i)
            processor.scopeRing[(size_t) i].store (std::sin ((float) (i + tick) * 0.2f));
        processor.scopeWriteIndex.store (tick % QuorvellProcessor::scopeSize);
    }

    juce::Image screen { juce::Image::ARGB, 1140, 384, true };
};

juce::RectangleList<int> repaintedRegion (const OpenEditor& open)
{
    juce::RectangleList<int> region;
    for (const auto& area : open.recorder->areas)
        region.add (area);
    return region;
}

// The editor as built: its paint, then its children's, within the repainted area.
void paintAsBuilt (OpenEditor& open)
{
    juce::Graphics g (open.screen);
    g.reduceClipRegion (repaintedRegion (open));
    open.editor.paintEntireComponent (g, false);
}

// The baseline: the whole panel drawn step by step under the same clip, then the display's
// literal paint (the only child in the display's repaint; the knobs lie outside it).
void paintLiterally (OpenEditor& open)
{
    juce::Graphics g (open.screen);
    literal::paintEditor (g, open.editor, repaintedRegion (open));
}

template <typename Paint>
double secondsPerTick (OpenEditor& open, Paint&& paint, bool switchModeEveryTick)
{
    std::vector<double> perRun;
    int tick = 0;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = Clock::now();
        for (int i = 0; i < ticksPerRun; ++i, ++tick)
        {
            open.audioPublishes (tick);
            if (switchModeEveryTick)
                open.setMode ((float) (tick % 2));

            open.recorder->areas.clear();
            A::refresh (open.editor);
            paint (open);
        }
        perRun.push_back (std::chrono::duration<double> (Clock::now() - start).count() / ticksPerRun);
    }
    return *std::min_element (perRun.begin(), perRun.end());
}

void report (const char* what, bool switchModeEveryTick)
{
    OpenEditor built, literal;

    // One tick of each first, so neither side pays for one-off set-up inside the timing.
    secondsPerTick (built, paintAsBuilt, switchModeEveryTick);
    secondsPerTick (literal, paintLiterally, switchModeEveryTick);

    const auto builtSeconds = secondsPerTick (built, paintAsBuilt, switchModeEveryTick);
    const auto literalSeconds = secondsPerTick (literal, paintLiterally, switchModeEveryTick);
    const auto share = [] (double seconds) { return 100.0 * seconds * ticksPerSecond; };

    std::printf ("%s\n", what);
    std::printf ("  as built:   %8.3f ms per tick, %6.2f %% of one core at 30 ticks/s\n", builtSeconds * 1000.0,
                 share (builtSeconds));
    std::printf ("  literal:    %8.3f ms per tick, %6.2f %% of one core at 30 ticks/s\n", literalSeconds * 1000.0,
                 share (literalSeconds));
    std::printf ("  ratio:      literal / as built = %.1f x\n", literalSeconds / builtSeconds);
}

// Where the built tick's time goes: the display's own paint against the rest.
void reportDisplayShare()
{
    OpenEditor open;
    auto& display = A::display (open.editor);
    juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
    const auto displayOnly = [&] (OpenEditor&)
    {
        juce::Graphics g (image);
        display.paintEntireComponent (g, false);
    };
    secondsPerTick (open, displayOnly, false);
    const auto seconds = secondsPerTick (open, displayOnly, false);
    std::printf ("  of which the display's own paint (with the refresh): %.3f ms, %.2f %% of one core\n",
                 seconds * 1000.0, 100.0 * seconds * ticksPerSecond);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    std::printf ("Editor refresh tick (refresh + repaints drawn into an image), best of %d runs of %d ticks\n", runs,
                 ticksPerRun);
    report ("steady: the display repaints every tick", false);
    reportDisplayShare();
    report ("mode switched elsewhere every tick: the buttons repaint as well", true);
    std::printf ("goal: steady tick under 5 %% of one core\n");
    return 0;
}
