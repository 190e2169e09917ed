// Time of one paint of the phosphor display, as the editor's 33 ms timer asks for it: the
// reference paint that convolves the glow directly with 81 weights a pixel and keeps nothing,
// against the display's own paint (separable blur over the lit area, glow kept between paints
// and drawn again only where what is lit moved). Prints both, each as a share of one core at
// one paint every 33 ms, and their ratio.
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/VFDDisplay.h"
#include "support/LiteralDisplayPaint.h"
#include "support/PlexMono.h"

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr double refreshMs = 33.0;

// Processor time of this thread, which is what a share of one core means; on a busy machine the
// wall-clock time also counts the moments the thread waited for a core.
double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

template <typename Paint>
double paintMs (juce::Image& target, Paint&& paint)
{
    const auto start = threadCpuMs();
    {
        juce::Graphics g (target);
        paint (g);
    }
    return threadCpuMs() - start;
}

double median (std::vector<double> times)
{
    std::nth_element (times.begin(), times.begin() + (long) times.size() / 2, times.end());
    return times[times.size() / 2];
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    VFDDisplay display;
    display.setSize (232, 244);
    display.monoTypeface = plexMono (false);
    display.monoBoldTypeface = plexMono (true);

    // A busy picture: all digits, most meter bars and a scope full of steps. Before every paint
    // the values move as the editor's timer would copy them in: while audio plays the level and
    // the scope change every tick; the rate and bits only when a knob turns.
    display.rateHz = 26040.0f;
    display.bits = 12;
    int tick = 0;
    const auto audioPlays = [&]
    {
        ++tick;
        display.inputLevelDb = -30.0f + 20.0f * std::sin ((float) tick * 0.3f);
        for (int i = 0; i < 64; ++i)
            display.scopePoints[i] = std::round (8.0f * std::sin ((float) (i + tick) * 0.3f)) / 8.0f;
    };
    const auto knobTurns = [&]
    {
        audioPlays();
        display.rateHz = (tick % 2 == 0) ? 26040.0f : 4000.0f;
        display.bits = (tick % 2 == 0) ? 12 : 16;
    };

    juce::Image target (juce::Image::RGB, display.getWidth(), display.getHeight(), true);

    const auto literal = [&] (juce::Graphics& g) { LiteralDisplayPaint::paint (display, g); };
    const auto project = [&] (juce::Graphics& g) { display.paint (g); };

    // The two paints take turns, so that a busy machine slows both alike.
    const auto measure = [&] (const std::function<void()>& change, const char* what)
    {
        for (int i = 0; i < 5; ++i)
            change(), paintMs (target, literal), change(), paintMs (target, project);

        std::vector<double> literalTimes, projectTimes;
        for (int round = 0; round < 60; ++round)
        {
            change();
            literalTimes.push_back (paintMs (target, literal));
            for (int i = 0; i < 10; ++i)
            {
                change();
                projectTimes.push_back (paintMs (target, project));
            }
        }
        const auto literalMs = median (literalTimes);
        const auto projectMs = median (projectTimes);

        const auto share = [] (double ms) { return 100.0 * ms / refreshMs; };
        std::printf ("%s: median of %d and %d paints taken in turns\n", what, (int) literalTimes.size(),
                     (int) projectTimes.size());
        std::printf ("  literal (direct 9x9 convolution): %8.3f ms  = %6.2f %% of one core at one paint per %.0f ms\n",
                     literalMs, share (literalMs), refreshMs);
        std::printf ("  project                         : %8.3f ms  = %6.2f %% of one core at one paint per %.0f ms\n",
                     projectMs, share (projectMs), refreshMs);
        std::printf ("  speed-up literal / project      : %8.1f x\n", literalMs / projectMs);
    };

    std::printf ("display paint, 232 x 244, processor time of the painting thread\n");
    measure (audioPlays, "audio plays (new level and scope every paint)");
    measure (knobTurns, "rate and bits change as well every paint (everything drawn again)");
    std::printf ("goal: under 3 %% of one core while audio plays\n");
    return 0;
}
