/*
 * Compares PhosphorGlow's blur against a direct 9-tap Gaussian convolution, and VFDDisplay's own
 * paint against LiteralDisplayPaint::paint, each to within one unit per channel. The blur cases
 * cover strokes, content touching the borders, saturation, images smaller than the kernel and
 * empty images, all run through one reused PhosphorGlow. The display cases vary size, position,
 * typefaces and readings. The last test changes one thing at a time between paints, so any glow
 * kept from the previous paint must follow every change.
 */
#include <gtest/gtest.h>

#include "editor/MP.h"
#include "editor/PhosphorGlow.h"
#include "editor/VFDDisplay.h"
#include "support/EditorTestHelpers.h"
#include "support/LiteralDisplayPaint.h"
#include "support/PlexMono.h"

namespace
{
// Largest difference of any channel of any pixel; the images must have the same size.
int largestDifference (const juce::Image& a, const juce::Image& b) { return editortest::largestDifference (a, b, a.getBounds()); }

// Builds the reference by running JUCE's convolution kernel over the whole source into a cleared
// image of the same size.
juce::Image convolvedDirectly (const juce::Image& source)
{
    juce::Image result (juce::Image::ARGB, source.getWidth(), source.getHeight(), true);
    // The blur under test passes only if it reproduces this kernel, so the size 9 and the Gaussian
    // value 4 here define the expected result.
    juce::ImageConvolutionKernel kernel (9);
    kernel.createGaussianBlur (4.0f);
    kernel.applyToImage (result, source, source.getBounds());
    return result;
}
} // namespace

TEST (PhosphorGlow, BlurMatchesTheDirectConvolution)
{
    // Sparse strokes, content on every edge and corner (outside the image counts as transparent),
    // saturated areas, images smaller than the kernel and nothing at all.
    const struct
    {
        const char* name;
        int w, h;
        // Each draw gets a Random seeded with 1234, so every case draws the same content on every
        // run.
        std::function<void (juce::Graphics&, juce::Random&)> draw;
    } cases[] = {
        { "strokes", 232, 244, [] (juce::Graphics& g, juce::Random& r)
          {
              for (int i = 0; i < 40; ++i)
              {
                  // nextInt over a range excludes its end, so each stroke gets an alpha from 40 to
                  // 255 and none is nearly invisible.
                  g.setColour (MP::phosphor.withAlpha ((juce::uint8) r.nextInt ({ 40, 256 })));
                  g.drawLine (r.nextFloat() * 232, r.nextFloat() * 244, r.nextFloat() * 232, r.nextFloat() * 244,
                              0.5f + 7.0f * r.nextFloat());
              }
          } },
        { "edges", 60, 50, [] (juce::Graphics& g, juce::Random&)
          {
              g.setColour (juce::Colours::white);
              // A two-pixel frame on the outermost pixels puts ink in all four corners, where the
              // kernel reaches past the image.
              g.drawRect (0, 0, 60, 50, 2);
              g.setColour (MP::phosphor);
              g.fillRect (0, 20, 10, 10);
              // A 5 by 5 square at (55, 45) touches both the right and the bottom edge of the 60
              // by 50 image.
              g.fillRect (55, 45, 5, 5);
          } },
        { "saturated", 40, 30, [] (juce::Graphics& g, juce::Random&) { g.fillAll (juce::Colours::white); } },
        { "noise", 33, 21, [] (juce::Graphics& g, juce::Random& r)
          {
              for (int y = 0; y < 21; ++y)
                  for (int x = 0; x < 33; ++x)
                      if (r.nextInt (3) == 0)
                      {
                          // A random 32-bit value gives an arbitrary colour and alpha, so the
                          // pixels mix opaque, translucent and nearly clear ones.
                          g.setColour (juce::Colour ((juce::uint32) r.nextInt()));
                          g.fillRect (x, y, 1, 1);
                      }
          } },
        { "tiny", 3, 2, [] (juce::Graphics& g, juce::Random&) { g.fillAll (MP::phosphorHi); } },
        { "single pixel", 1, 1, [] (juce::Graphics& g, juce::Random&) { g.fillAll (MP::phosphor); } },
        { "empty", 50, 40, [] (juce::Graphics&, juce::Random&) {} },
    };

    PhosphorGlow glow; // one object for all cases: its buffers are reused across sizes
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared to transparent, so only what the case draws is present.
        juce::Image source (juce::Image::ARGB, c.w, c.h, true);
        {
            juce::Graphics g (source);
            // The generator is seeded inside the loop, so a case's content does not depend on
            // which cases ran before it.
            juce::Random random (1234);
            c.draw (g, random);
        }

        // Filled with junk first: the blur writes every pixel.
        juce::Image blurred (juce::Image::ARGB, c.w, c.h, false);
        // Any pixel the blur leaves unwritten would still be red and differ by far more than the
        // allowed 1.
        blurred.clear (blurred.getBounds(), juce::Colours::red);
        glow.blur (source, blurred);

        const auto expected = convolvedDirectly (source);
        // A tolerance of one unit allows for rounding differences between the two computations.
        EXPECT_LE (largestDifference (blurred, expected), 1);
        // The rounding tolerance alone would not notice a faint pixel vanishing; this also
        // requires an empty source to stay empty and any ink to survive.
        EXPECT_EQ (editortest::anyInked (blurred), editortest::anyInked (source));
    }
}

namespace
{
// The display painted where the editor puts it, as a component is painted: origin moved, clipped.
juce::Image paintDisplay (VFDDisplay& display, bool literal, juce::Point<int> at)
{
    // The image is grown by the offset so the display lands at `at`, and jmax keeps it at least
    // one pixel for a display of size zero.
    juce::Image image (juce::Image::ARGB, at.x + juce::jmax (1, display.getWidth()),
                       at.y + juce::jmax (1, display.getHeight()), true);
    juce::Graphics g (image);
    // Both painters draw over the same panel background, so only their own drawing can differ.
    g.fillAll (MP::panelTop);
    g.setOrigin (at);
    // Clipping to the display's bounds drops anything either painter draws beyond the display, as
    // component painting would.
    g.reduceClipRegion (display.getLocalBounds());
    if (literal)
        LiteralDisplayPaint::paint (display, g);
    else
        display.paint (g);
    return image;
}
} // namespace

TEST (PhosphorGlow, DisplayPaintMatchesThePaintWithTheDirectConvolution)
{
    // The typefaces are created once and reused for every state; a state with typefaces false sets
    // both to null.
    const auto regular = plexMono (false), bold = plexMono (true);

    // One display painted in turn in several states and sizes, as the editor's timer would.
    const struct
    {
        int w, h;
        float rateHz, levelDb;
        int bits;
        bool typefaces;
        juce::Point<int> at;
    } states[] = {
        { 232, 244, 26040.0f, -120.0f, 12, true, {} },  { 232, 244, 4000.0f, -46.0f, 4, true, {} },
        { 232, 244, 40000.0f, 0.0f, 16, true, {} },      { 232, 244, 39995.0f, -24.0f, 8, false, {} },
        { 300, 200, 12345.0f, -10.0f, 13, true, {} },    { 232, 244, 26040.0f, -2.0f, 12, true, {} },
        { 232, 244, 31250.0f, -6.0f, 10, true, { 318, 70 } }, // where the editor places it
        { 232, 244, 26040.0f, -30.0f, 12, true, { 1, 7 } },
        { 12, 10, 26040.0f, 0.0f, 12, true, { 5, 3 } },      // smaller than the rim's corners
    };

    VFDDisplay display;
    // Seeded so the scope is the same on every run; nextInt({ -4, 5 }) gives -4 to 4, so the
    // points are -1 to 1 in quarter steps.
    juce::Random random (99);
    for (const auto& s : states)
    {
        SCOPED_TRACE (juce::String (s.rateHz) + " Hz at " + juce::String (s.w) + " x " + juce::String (s.h));
        display.setSize (s.w, s.h);
        // The display's readings are set directly, without a processor behind them.
        display.rateHz = s.rateHz;
        display.inputLevelDb = s.levelDb;
        display.bits = s.bits;
        display.monoTypeface = s.typefaces ? regular : nullptr;
        display.monoBoldTypeface = s.typefaces ? bold : nullptr;
        for (int i = 0; i < 64; ++i)
            display.scopePoints[i] = (float) random.nextInt ({ -4, 5 }) / 4.0f;

        const auto literal = paintDisplay (display, true, s.at);
        const auto project = paintDisplay (display, false, s.at);
        EXPECT_LE (largestDifference (project, literal), 1);
    }
}

TEST (PhosphorGlow, KeptGlowFollowsEveryChangeBetweenPaints)
{
    // The glow is drawn again only where what is lit changed, so one display is painted after
    // each single change, as the editor's timer would, and every paint must still match.
    const auto regular = plexMono (false), bold = plexMono (true);
    const struct
    {
        const char* change;
        std::function<void (VFDDisplay&)> apply;
    } steps[] = {
        { "first paint", [] (VFDDisplay&) {} },
        { "nothing", [] (VFDDisplay&) {} },
        { "scope moves", [] (VFDDisplay& d) { for (int i = 0; i < 64; ++i) d.scopePoints[i] = std::sin ((float) i * 0.4f); } },
        { "one scope value", [] (VFDDisplay& d) { d.scopePoints[40] = -1.0f; } },
        { "scope value beyond 1 next to 1", [] (VFDDisplay& d) { d.scopePoints[10] = 1.0f; d.scopePoints[11] = 3.0f; } },
        { "level lights more bars", [] (VFDDisplay& d) { d.inputLevelDb = -6.0f; } },
        { "level within the same bar", [] (VFDDisplay& d) { d.inputLevelDb = -5.0f; } },
        { "level drops to nothing", [] (VFDDisplay& d) { d.inputLevelDb = -120.0f; } },
        { "rate loses a digit", [] (VFDDisplay& d) { d.rateHz = 4000.0f; } },
        { "rate and scope", [] (VFDDisplay& d) { d.rateHz = 40000.0f; d.scopePoints[0] = 0.5f; } },
        { "bits", [] (VFDDisplay& d) { d.bits = 16; } },
        { "bits and level", [] (VFDDisplay& d) { d.bits = 4; d.inputLevelDb = -2.0f; } },
        { "typefaces gone", [] (VFDDisplay& d) { d.monoTypeface = nullptr; d.monoBoldTypeface = nullptr; } },
        { "scope of one point", [] (VFDDisplay& d) { d.scopePointCount = 1; } },
        { "scope of 128 points", [] (VFDDisplay& d) { d.scopePointCount = 128; d.scopePoints[100] = 0.75f; } },
        { "another size", [] (VFDDisplay& d) { d.setSize (300, 200); } },
        { "scope at the other size", [] (VFDDisplay& d) { d.scopePoints[3] = -0.25f; } },
        { "too narrow for the scope", [] (VFDDisplay& d) { d.setSize (30, 244); } },
        { "scope while narrow", [] (VFDDisplay& d) { d.scopePoints[0] = -1.0f; d.scopePointCount = 64; } },
        { "usual size again", [] (VFDDisplay& d) { d.setSize (232, 244); } },
        { "level while at the usual size", [] (VFDDisplay& d) { d.inputLevelDb = -30.0f; } },
    };

    // Each offset gets a new display, so the glow kept from one offset's paints never carries into
    // the other's.
    for (const auto at : { juce::Point<int> (318, 70), juce::Point<int> (0, 0) })
    {
        VFDDisplay display;
        // Starts at 232 by 244, the size the later "usual size again" step returns to.
        display.setSize (232, 244);
        display.monoTypeface = regular;
        display.monoBoldTypeface = bold;
        for (const auto& step : steps)
        {
            SCOPED_TRACE (juce::String (step.change) + " at " + at.toString());
            // Steps build on each other: each change applies on top of every earlier one in the
            // list.
            step.apply (display);
            // Both painters run after every single step, including the steps that change nothing,
            // so kept glow that falls behind shows up at the step that caused it.
            const auto literal = paintDisplay (display, true, at);
            const auto project = paintDisplay (display, false, at);
            EXPECT_LE (largestDifference (project, literal), 1);
        }
    }
}
