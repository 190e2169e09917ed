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
#include "support/EditorTestHelpers.h"
#include "support/LiteralEditorPaint.h"
#include "support/OpenEditor.h"

namespace
{
using A = QuorvellEditorTestAccess;
using Clock = std::chrono::steady_clock;

constexpr double ticksPerSecond = 1000.0 / 33.0;
constexpr int ticksPerRun = 300;
constexpr int runs = 5;

// The editor as the tests open it (the benchmark ticks it), with a device image to draw into at
// a display scale, as a window on a screen of that scale.
struct OpenEditor : editortest::OpenEditor
{
    explicit OpenEditor (float displayScale)
        : scale (displayScale),
          screen (juce::Image::ARGB, juce::roundToInt (1140 * displayScale), juce::roundToInt (384 * displayScale), true)
    {
    }

    // Moving values, as while audio plays: a new level and scope every tick.
    void audioPublishes (int tick)
    {
        processor.inputLevelDb.store (-30.0f + 20.0f * std::sin ((float) tick * 0.3f));
        for (int i = 0; i < QuorvellProcessor::scopeSize; ++i)
            processor.scopeRing[(size_t) i].store (std::sin ((float) (i + tick) * 0.2f));
        processor.scopeWriteIndex.store (tick % QuorvellProcessor::scopeSize);
    }

    float scale;
    juce::Image screen;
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
    editortest::repaintScaled (open.screen, open.editor, open.scale, repaintedRegion (open));
}

// The baseline: the whole panel drawn step by step under the same clip, then the display's
// literal paint (the only child in the display's repaint; the knobs lie outside it).
void paintLiterally (OpenEditor& open)
{
    editortest::repaintScaled (open.screen, open.scale, repaintedRegion (open),
                               [&open] (juce::Graphics& g, const juce::RectangleList<int>& region)
                               { literal::paintEditor (g, open.editor, region); });
}

enum class Audio
{
    plays,
    rests
};

// The literal paint takes tens of milliseconds a tick; fewer of its ticks give a steady figure.
constexpr int literalTicksPerRun = 40;

template <typename Paint>
double secondsPerTick (OpenEditor& open, Paint&& paint, Audio audio, bool switchModeEveryTick, int ticks = ticksPerRun)
{
    std::vector<double> perRun;
    int tick = 0;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = Clock::now();
        for (int i = 0; i < ticks; ++i, ++tick)
        {
            if (audio == Audio::plays)
                open.audioPublishes (tick);
            if (switchModeEveryTick)
                open.setMode ((float) (tick % 2));

            open.recorder->areas.clear();
            A::refresh (open.editor);
            paint (open);
        }
        perRun.push_back (std::chrono::duration<double> (Clock::now() - start).count() / ticks);
    }
    return *std::min_element (perRun.begin(), perRun.end());
}

double share (double seconds) { return 100.0 * seconds * ticksPerSecond; }

void printTick (const char* what, double seconds)
{
    std::printf ("  %-10s %8.3f ms per tick, %6.2f %% of one core at 30 ticks/s\n", what, seconds * 1000.0, share (seconds));
}

// Returns the built tick's time.
double report (float scale, Audio audio, bool switchModeEveryTick, bool withLiteral)
{
    OpenEditor built (scale), literal (scale);

    // One run of each first, so neither side pays for one-off set-up inside the timing.
    secondsPerTick (built, paintAsBuilt, audio, switchModeEveryTick);
    const auto builtSeconds = secondsPerTick (built, paintAsBuilt, audio, switchModeEveryTick);
    printTick ("as built:", builtSeconds);

    if (withLiteral)
    {
        secondsPerTick (literal, paintLiterally, audio, switchModeEveryTick, literalTicksPerRun);
        const auto literalSeconds = secondsPerTick (literal, paintLiterally, audio, switchModeEveryTick, literalTicksPerRun);
        printTick ("literal:", literalSeconds);
        std::printf ("  ratio:      literal / as built = %.1f x\n", literalSeconds / builtSeconds);
    }
    return builtSeconds;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    std::printf ("Editor refresh tick (refresh + repaints drawn into a device image at the display scale), best of %d runs "
                 "of %d ticks (%d for the literal paint)\n",
                 runs, ticksPerRun, literalTicksPerRun);

    double steadyAtOne = 0.0;
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        std::printf ("scale %.1f, steady while audio plays: the display repaints every tick\n", scale);
        const auto seconds = report (scale, Audio::plays, false, true);
        if (scale == 1.0f)
            steadyAtOne = seconds;
        else
            std::printf ("  as built at this scale / as built at scale 1 = %.2f x\n", seconds / steadyAtOne);
    }

    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        std::printf ("scale %.1f, at rest (nothing changes; the display still repaints every tick)\n", scale);
        report (scale, Audio::rests, false, false);
    }

    std::printf ("scale 1.0, mode switched elsewhere every tick: the buttons repaint as well\n");
    report (1.0f, Audio::plays, true, true);

    std::printf ("goals: steady tick under 5 %% of one core; at scale 2 at most 2.5 x the scale-1 tick; at rest under 0.5 %%\n");
    return 0;
}
