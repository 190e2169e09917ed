// One refresh tick of an open editor: the refresh itself and every repaint it causes, drawn into
// an image the way the window's repaint would draw it (the editor's paint and its children's,
// clipped to the repainted area). Measured as the editor does it and, as the baseline, with the
// panel and the display painted literally on every tick (nothing kept between paints). Prints the
// share of one core that each takes at 30 ticks a second and their ratio.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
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
constexpr int ticksPerRun = 60;
constexpr int runs = 15;

// The editor as the tests open it (the benchmark ticks it), with a device image to draw into at
// a display scale, as a window on a screen of that scale. JUCE renders a window on Linux (X11 with
// shared memory) into ARGB images and on Windows into RGB ones.
struct OpenEditor : editortest::OpenEditor
{
    OpenEditor (float displayScale, juce::Image::PixelFormat format)
        : scale (displayScale),
          screen (format, juce::roundToInt (1140 * displayScale), juce::roundToInt (384 * displayScale), true)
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
    int tick = 0;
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
constexpr int literalTicksPerRun = 8;

struct Measured
{
    OpenEditor* open;
    void (*paint) (OpenEditor&);
    int ticks;
    double best = 1.0e9;
};

// Runs of the editors in turn, each keeping its fastest run: editors measured side by side see
// the same machine, so their ratios hold even when the machine's speed drifts between runs.
void measureInTurn (std::vector<Measured>& measured, Audio audio, bool switchModeEveryTick)
{
    for (int run = 0; run <= runs; ++run) // the first run of each pays for one-off set-up and is not kept
    {
        for (auto& m : measured)
        {
            auto& open = *m.open;
            const auto start = Clock::now();
            for (int i = 0; i < m.ticks; ++i, ++open.tick)
            {
                if (audio == Audio::plays)
                    open.audioPublishes (open.tick);
                if (switchModeEveryTick)
                    open.setMode ((float) (open.tick % 2));

                open.recorder->areas.clear();
                A::refresh (open.editor);
                m.paint (open);
            }
            const auto seconds = std::chrono::duration<double> (Clock::now() - start).count() / m.ticks;
            if (run > 0)
                m.best = std::min (m.best, seconds);
        }
    }
}

double share (double seconds) { return 100.0 * seconds * ticksPerSecond; }

void printTick (const char* what, double seconds)
{
    std::printf ("  %-10s %8.3f ms per tick, %6.2f %% of one core at 30 ticks/s\n", what, seconds * 1000.0, share (seconds));
}

const float scales[] = { 1.0f, 1.5f, 2.0f };

void reportScales (juce::Image::PixelFormat format, Audio audio, bool withLiteral)
{
    std::vector<std::unique_ptr<OpenEditor>> editors;
    std::vector<Measured> built, literal;
    for (const auto scale : scales)
    {
        editors.push_back (std::make_unique<OpenEditor> (scale, format));
        built.push_back ({ editors.back().get(), paintAsBuilt, ticksPerRun });
        editors.push_back (std::make_unique<OpenEditor> (scale, format));
        literal.push_back ({ editors.back().get(), paintLiterally, literalTicksPerRun });
    }

    measureInTurn (built, audio, false);
    if (withLiteral)
        measureInTurn (literal, audio, false);

    for (size_t i = 0; i < built.size(); ++i)
    {
        std::printf ("scale %.1f\n", scales[i]);
        printTick ("as built:", built[i].best);
        if (withLiteral)
        {
            printTick ("literal:", literal[i].best);
            std::printf ("  ratio:      literal / as built = %.1f x\n", literal[i].best / built[i].best);
        }
        if (i > 0)
            std::printf ("  as built at this scale / as built at scale 1 = %.2f x\n", built[i].best / built[0].best);
    }
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    std::printf ("Editor refresh tick (refresh + repaints drawn into a device image at the display scale), best of %d runs "
                 "of %d ticks (%d for the literal paint), the scales' runs taken in turn\n",
                 runs, ticksPerRun, literalTicksPerRun);

    std::printf ("\nARGB device (Linux), steady while audio plays: the display repaints every tick\n");
    reportScales (juce::Image::ARGB, Audio::plays, true);
    std::printf ("\nARGB device, at rest (nothing changes; the display still repaints every tick)\n");
    reportScales (juce::Image::ARGB, Audio::rests, false);

    std::printf ("\nRGB device (Windows), steady while audio plays\n");
    reportScales (juce::Image::RGB, Audio::plays, false);
    std::printf ("\nRGB device, at rest\n");
    reportScales (juce::Image::RGB, Audio::rests, false);

    std::printf ("\nARGB device, scale 1.0, mode switched elsewhere every tick: the buttons repaint as well\n");
    {
        OpenEditor builtEditor (1.0f, juce::Image::ARGB), literalEditor (1.0f, juce::Image::ARGB);
        std::vector<Measured> both { { &builtEditor, paintAsBuilt, ticksPerRun }, { &literalEditor, paintLiterally, literalTicksPerRun } };
        measureInTurn (both, Audio::plays, true);
        printTick ("as built:", both[0].best);
        printTick ("literal:", both[1].best);
        std::printf ("  ratio:      literal / as built = %.1f x\n", both[1].best / both[0].best);
    }

    std::printf ("\ngoals: steady tick under 5 %% of one core; at scale 2 at most 2.5 x the scale-1 tick; at rest under 0.5 %%\n");
    return 0;
}
