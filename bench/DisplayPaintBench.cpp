// Time of one paint of the phosphor display, as the editor's 33 ms timer asks for it: the
// reference paint that convolves the glow directly with 81 weights a pixel, against the
// display's own paint with the separable blur over the lit area. Prints both, each as a share
// of one core at one paint every 33 ms, and their ratio.
#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/VFDDisplay.h"
#include "support/LiteralDisplayPaint.h"

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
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
    display.monoTypeface = juce::Typeface::createSystemTypefaceFor (BinaryData::IBMPlexMonoRegular_ttf,
                                                                    (size_t) BinaryData::IBMPlexMonoRegular_ttfSize);
    display.monoBoldTypeface = juce::Typeface::createSystemTypefaceFor (BinaryData::IBMPlexMonoBold_ttf,
                                                                        (size_t) BinaryData::IBMPlexMonoBold_ttfSize);

    // A busy picture: all digits, most meter bars and a scope full of steps.
    display.rateHz = 26040.0f;
    display.bits = 12;
    display.inputLevelDb = -9.0f;
    for (int i = 0; i < 64; ++i)
        display.scopePoints[i] = std::round (8.0f * std::sin ((float) i * 0.3f)) / 8.0f;

    juce::Image target (juce::Image::RGB, display.getWidth(), display.getHeight(), true);

    // The two paints take turns, so that a busy machine slows both alike.
    const auto literal = [&] (juce::Graphics& g) { LiteralDisplayPaint::paint (display, g); };
    const auto project = [&] (juce::Graphics& g) { display.paint (g); };
    for (int i = 0; i < 5; ++i)
        paintMs (target, literal), paintMs (target, project);

    std::vector<double> literalTimes, projectTimes;
    for (int round = 0; round < 80; ++round)
    {
        literalTimes.push_back (paintMs (target, literal));
        for (int i = 0; i < 10; ++i)
            projectTimes.push_back (paintMs (target, project));
    }
    const auto literalMs = median (literalTimes);
    const auto projectMs = median (projectTimes);

    const auto share = [] (double ms) { return 100.0 * ms / refreshMs; };
    std::printf ("display paint, 232 x 244, processor time of the painting thread, median of %d and %d paints taken in turns\n", (int) literalTimes.size(), (int) projectTimes.size());
    std::printf ("  literal (direct 9x9 convolution): %8.3f ms  = %6.2f %% of one core at one paint per %.0f ms\n",
                 literalMs, share (literalMs), refreshMs);
    std::printf ("  project (separable, lit area)   : %8.3f ms  = %6.2f %% of one core at one paint per %.0f ms\n",
                 projectMs, share (projectMs), refreshMs);
    std::printf ("  speed-up literal / project      : %8.1f x\n", literalMs / projectMs);
    return 0;
}
