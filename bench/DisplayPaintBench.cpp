// Time of one paint of the phosphor display, as the editor's 33 ms timer asks for it: the
// reference paint that convolves the glow directly with 81 weights a pixel, against the
// display's own paint with the separable blur over the lit area. Prints both, each as a share
// of one core at one paint every 33 ms, and their ratio.
#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/VFDDisplay.h"
#include "support/LiteralDisplayPaint.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr double refreshMs = 33.0;

// Median milliseconds of one paint over `paints` paints, after a few to warm the caches.
template <typename Paint>
double medianPaintMs (juce::Image& target, int paints, Paint&& paint)
{
    for (int i = 0; i < 5; ++i)
    {
        juce::Graphics g (target);
        paint (g);
    }

    std::vector<double> times;
    for (int i = 0; i < paints; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        {
            juce::Graphics g (target);
            paint (g);
        }
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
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

    const auto literalMs = medianPaintMs (target, 60, [&] (juce::Graphics& g) { LiteralDisplayPaint::paint (display, g); });
    const auto projectMs = medianPaintMs (target, 600, [&] (juce::Graphics& g) { display.paint (g); });

    const auto share = [] (double ms) { return 100.0 * ms / refreshMs; };
    std::printf ("display paint, 232 x 244, median of many paints\n");
    std::printf ("  literal (direct 9x9 convolution): %8.3f ms  = %6.2f %% of one core at one paint per %.0f ms\n",
                 literalMs, share (literalMs), refreshMs);
    std::printf ("  project (separable, lit area)   : %8.3f ms  = %6.2f %% of one core at one paint per %.0f ms\n",
                 projectMs, share (projectMs), refreshMs);
    std::printf ("  speed-up literal / project      : %8.1f x\n", literalMs / projectMs);
    return 0;
}
