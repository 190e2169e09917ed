#include <gtest/gtest.h>

#include "ArtefactPng.h"
#include "editor/MP.h"
#include "editor/VFDDisplay.h"
#include "support/EditorTestHelpers.h"
#include "support/PlexMono.h"

#include <cmath>
#include <limits>

namespace
{
// The display as the editor shows it: on the panel, at its usual size, with the editor's fonts.
struct DisplayTest : ::testing::Test
{
    VFDDisplay display;

    void SetUp() override
    {
        display.setSize (232, 244);
        display.monoTypeface = plexMono (false);
        display.monoBoldTypeface = plexMono (true);
    }

    juce::Image render (const juce::String& artefactName = {})
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, display.getWidth()), juce::jmax (1, display.getHeight()), true);
        {
            juce::Graphics g (image);
            g.fillAll (MP::panelTop);
            display.paint (g);
        }
        if (artefactName.isNotEmpty())
            writeArtefactPng (image, "display_" + artefactName + ".png");
        return image;
    }

    // Only what drawBright puts down, on transparent black, after a paint has laid the display out.
    juce::Image renderBright()
    {
        render();
        juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
        juce::Graphics g (image);
        display.drawBright (g);
        return image;
    }
};

enum class Look
{
    lit,   // the sharp pass: exactly the phosphor colour
    ghost, // an unlit segment or bar, perhaps lightened by the glow of its neighbours
    dark   // bare glass
};

Look lookAt (const juce::Image& image, int x, int y)
{
    const auto c = image.getPixelAt (x, y);
    if (c == MP::phosphor)
        return Look::lit;
    return c.getGreen() >= MP::phosphorGhost.getGreen() ? Look::ghost : Look::dark;
}

const char* nameOf (Look look) { return look == Look::lit ? "lit" : look == Look::ghost ? "ghost" : "dark"; }

struct Probe
{
    int x, y;
    Look look;
};

void expectLooks (const juce::Image& image, std::initializer_list<Probe> probes)
{
    for (const auto& p : probes)
        EXPECT_STREQ (nameOf (lookAt (image, p.x, p.y)), nameOf (p.look))
            << "at (" << p.x << ", " << p.y << "), pixel " << image.getPixelAt (p.x, p.y).toDisplayString (true);
}
} // namespace

TEST (VFDDisplay, StartsWithItsInitialValuesAndLetsClicksThrough)
{
    VFDDisplay display;
    EXPECT_EQ (display.rateHz, 26040.0f);
    EXPECT_EQ (display.inputLevelDb, -120.0f);
    EXPECT_EQ (display.bits, 12);
    for (auto v : display.scopePoints)
        EXPECT_EQ (v, 0.0f);
    EXPECT_EQ (display.scopePointCount, 64);
    EXPECT_EQ (display.monoTypeface, nullptr);
    EXPECT_EQ (display.monoBoldTypeface, nullptr);
    EXPECT_TRUE (display.inner.isEmpty());
    EXPECT_EQ (juce::Rectangle<float> (display.rateCellW, display.rateCellH, display.rateSeg, display.rateGap),
               juce::Rectangle<float> (30, 46, 7, 8));
    EXPECT_EQ (juce::Rectangle<float> (display.bitsCellW, display.bitsCellH, display.bitsSeg, display.bitsGap),
               juce::Rectangle<float> (24, 36, 6, 7));
    EXPECT_EQ (display.meterH, 0.0f);
    EXPECT_TRUE (display.getBounds().isEmpty());

    bool self = true, children = true;
    display.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST_F (DisplayTest, LayoutFollowsTheGlass)
{
    const struct
    {
        int w, h;
        juce::Rectangle<float> inner;
        float rateX, rateY, bitsX, bitsY, meterX, meterY, meterW, scopeX, scopeY, scopeW, meterLabelY, scopeLabelY;
    } cases[] = {
        { 232, 244, { 4, 4, 224, 236 }, 22, 32, 22, 122, 134, 126, 80, 22, 194, 192, 108, 180 },
        { 300, 200, { 4, 4, 292, 192 }, 22, 32, 22, 122, 202, 126, 80, 22, 150, 260, 108, 136 },
        { 6, 5, { 4, 4, 0, 0 }, 22, 32, 22, 122, -90, 126, 80, 22, -42, -32, 108, -56 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        display.setSize (c.w, c.h);
        render();
        EXPECT_EQ (display.inner, c.inner);
        const float actual[] = { display.rateX, display.rateY, display.bitsX, display.bitsY, display.meterX,
                                 display.meterY, display.meterW, display.scopeX, display.scopeY, display.scopeW,
                                 display.meterLabelY, display.scopeLabelY };
        const float expected[] = { c.rateX, c.rateY, c.bitsX, c.bitsY, c.meterX, c.meterY, c.meterW,
                                   c.scopeX, c.scopeY, c.scopeW, c.meterLabelY, c.scopeLabelY };
        for (size_t i = 0; i < std::size (actual); ++i)
            EXPECT_FLOAT_EQ (actual[i], expected[i]) << "field " << i;
        EXPECT_EQ (display.meterH, 14.0f);
        EXPECT_EQ (display.scopeH, 34.0f);
        EXPECT_EQ (display.rateCellW, 30.0f);
        EXPECT_EQ (display.bitsGap, 7.0f);
    }
}

// Probe points are segment centres: for a cell at pen p and top t, a = (p + w/2, t),
// b = (p + w, t + h/4), c = (p + w, t + 3h/4), d = (p + w/2, t + h), e = (p, t + 3h/4),
// f = (p, t + h/4), g = (p + w/2, t + h/2). Rate cells start at 22, 60, then after the
// narrow point at 113 and 151; bits cells at 22 and 53.
TEST_F (DisplayTest, ReadoutsLightTheirSegmentsAndGhostTheRest)
{
    const struct
    {
        float rateHz;
        int bits;
        const char* name;
        std::initializer_list<Probe> probes;
    } cases[] = {
        { 26040.0f, 12, "26.04_12",
          { { 37, 32, Look::lit }, { 52, 66, Look::ghost },   // '2': a on, c off
            { 75, 32, Look::lit }, { 90, 43, Look::ghost },   // '6': a on, b off
            { 101, 74, Look::lit },                           // the point
            { 128, 55, Look::ghost }, { 113, 66, Look::lit }, // '0': g off, e on
            { 166, 32, Look::ghost }, { 166, 55, Look::lit }, // '4': a off, g on
            { 46, 131, Look::lit }, { 34, 122, Look::ghost }, // bits '1': b on, a off
            { 65, 122, Look::lit } } },                       // bits '2': a on
        { 4000.0f, 4, "4.00_4",
          { { 37, 32, Look::ghost }, { 52, 43, Look::lit }, // '4'
            { 63, 74, Look::lit },                          // the point, right after one cell
            { 90, 55, Look::ghost }, { 90, 32, Look::lit },  // '0'
            { 128, 32, Look::lit },                          // '0'
            { 166, 32, Look::dark }, { 166, 55, Look::dark }, // no fifth cell
            { 65, 122, Look::dark } } },                      // one bits digit
        { 40000.0f, 16, "40.00_16",
          { { 22, 66, Look::ghost }, { 60, 66, Look::lit }, { 151, 66, Look::lit }, { 166, 55, Look::ghost },
            { 65, 122, Look::lit }, { 77, 131, Look::ghost } } }, // bits '6' from 53: a on, b off
        // 39.995 is just below 39.995 in single precision: the readout shows 39.99, not 40.00.
        { 39995.0f, 12, "39.99_12",
          { { 22, 66, Look::ghost }, { 37, 32, Look::lit }, { 151, 66, Look::ghost }, { 166, 78, Look::lit } } },
        { 26045.0f, 12, "26.05_12", { { 181, 43, Look::ghost }, { 151, 43, Look::lit }, { 166, 55, Look::lit } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        display.rateHz = c.rateHz;
        display.bits = c.bits;
        expectLooks (render (c.name), c.probes);
    }
}

TEST_F (DisplayTest, CharactersOutsideTheDigitTableAreBlankWhenLitAndFullyGhosted)
{
    // An infinite rate writes "inf": three cells with nothing lit and all seven segments ghosted.
    // A negative bits value carries a '-', which lights only the middle segment.
    display.rateHz = std::numeric_limits<float>::infinity();
    display.bits = -5;
    expectLooks (render ("inf_-5"),
                 { { 37, 32, Look::ghost }, { 37, 55, Look::ghost }, { 60, 66, Look::ghost }, { 105, 78, Look::ghost },
                   { 34, 140, Look::lit }, { 34, 122, Look::ghost }, // '-'
                   { 65, 122, Look::lit }, { 77, 131, Look::ghost } }); // '5'
}

TEST_F (DisplayTest, KilohertzFollowsTheRateDigits)
{
    // "kHz" sits in a box 8 pixels after the last rate character, its text flush left.
    const struct
    {
        float rateHz;
        int boxX;
    } cases[] = { { 26040.0f, 197 }, { 40000.0f, 197 }, { 4000.0f, 159 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rateHz);
        display.rateHz = c.rateHz;
        const auto bright = renderBright();
        const auto row = juce::Rectangle<int> (0, 58, 232, 18);
        EXPECT_FALSE (editortest::anyInked (bright, row.withLeft (c.boxX - 10).withRight (c.boxX)));
        EXPECT_TRUE (editortest::anyInked (bright, row.withLeft (c.boxX).withWidth (8)));
        EXPECT_FALSE (editortest::anyInked (bright, row.withLeft (c.boxX + 32)));
    }
}

TEST_F (DisplayTest, MeterLightsOneBarPerFourDecibels)
{
    const struct
    {
        float levelDb;
        int litBars;
    } cases[] = {
        { -120.0f, 0 }, { -48.0f, 0 }, { -46.1f, 0 }, { -46.0f, 1 }, { -24.0f, 6 }, { -2.1f, 11 },
        { -2.0f, 12 }, { 0.0f, 12 }, { 12.0f, 12 }, { std::numeric_limits<float>::quiet_NaN(), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.levelDb);
        display.inputLevelDb = c.levelDb;
        const auto image = render (c.levelDb == -46.0f || c.levelDb == -2.0f || c.levelDb == -120.0f
                                       ? "meter_" + juce::String (c.levelDb, 0)
                                       : juce::String());

        // Twelve bars of 47/12 with 3-pixel gaps from x 134; lit bars span 126 to 140, the
        // half-height ghost bars 129.5 to 136.5.
        for (int i = 0; i < 12; ++i)
        {
            const auto x = (int) (134.0f + (float) i * (47.0f / 12.0f + 3.0f) + 47.0f / 24.0f);
            SCOPED_TRACE (i);
            if (i < c.litBars)
                expectLooks (image, { { x, 127, Look::lit }, { x, 133, Look::lit } });
            else
            {
                EXPECT_NE (lookAt (image, x, 127), Look::lit);
                expectLooks (image, { { x, 133, Look::ghost } });
            }
        }
    }
}

TEST_F (DisplayTest, ScopeDrawsHeldValuesAsAStaircase)
{
    // 64 points, 3 pixels each from x 22 to 214; 0 is drawn at y 211, 0.5 at 203.86.
    for (int i = 0; i < 64; ++i)
        display.scopePoints[i] = i < 32 ? 0.0f : 0.5f;

    const std::initializer_list<Probe> trace = {
        { 60, 210, Look::lit },  { 117, 207, Look::lit }, { 160, 203, Look::lit }, { 213, 203, Look::lit },
        { 60, 203, Look::dark }, { 160, 209, Look::dark },
    };
    expectLooks (render ("scope_step"), trace);
    EXPECT_NE (lookAt (render(), 216, 203), Look::lit); // the trace ends at the scope's right edge

    for (int count : { 0, 1 })
    {
        SCOPED_TRACE (count);
        display.scopePointCount = count;
        expectLooks (render(), { { 60, 210, Look::dark }, { 117, 207, Look::dark }, { 160, 203, Look::dark } });
    }

    // More points than the display holds are not read past its 128.
    display.scopePointCount = 128;
    const auto full = render();
    display.scopePointCount = 100000;
    const auto tooMany = render();
    EXPECT_TRUE (full.getPixelData() != nullptr);
    for (int y = 190; y < 232; ++y)
        for (int x = 0; x < 232; ++x)
            ASSERT_EQ (full.getPixelAt (x, y), tooMany.getPixelAt (x, y)) << x << ", " << y;
}

TEST_F (DisplayTest, DotsMarkWhereAStoredValueChanges)
{
    // Values beyond 1 are drawn at 1, so these two scopes have the same trace; they differ only
    // by the dots where the stored values 1 and 3 meet, at x 52 (value 3 begins) and 82 (1 again).
    for (auto& v : display.scopePoints)
        v = 1.0f;
    const auto flat = render ("scope_flat");
    for (int i = 10; i < 20; ++i)
        display.scopePoints[i] = 3.0f;
    const auto dotted = render ("scope_clamped_dots");

    const juce::Point<float> dots[] = { { 52.0f, 196.72f }, { 82.0f, 196.72f } };
    int nearDot[2] = {};
    for (int y = 0; y < 244; ++y)
        for (int x = 0; x < 232; ++x)
        {
            if (flat.getPixelAt (x, y) == dotted.getPixelAt (x, y))
                continue;
            const juce::Point<float> centre ((float) x + 0.5f, (float) y + 0.5f);
            const auto nearest = centre.getDistanceFrom (dots[0]) < centre.getDistanceFrom (dots[1]) ? 0 : 1;
            // The dot's radius, its glow's reach and a pixel of anti-aliasing.
            EXPECT_LT (centre.getDistanceFrom (dots[nearest]), 1.6f + 4.0f + 1.5f) << x << ", " << y;
            ++nearDot[nearest];
        }
    EXPECT_GT (nearDot[0], 0);
    EXPECT_GT (nearDot[1], 0);
}

TEST_F (DisplayTest, MissingTypefacesFallBackToTheDefaultMonospacedFont)
{
    const auto withTypefaces = renderBright();
    display.monoTypeface = nullptr;
    display.monoBoldTypeface = nullptr;
    const auto fallback = renderBright();
    render ("null_typefaces");

    // Legends and "kHz" are drawn either way, and in a different face.
    const juce::Rectangle<int> boxes[] = { { 22, 16, 90, 12 }, { 22, 108, 90, 12 }, { 112, 108, 22, 12 },
                                           { 22, 180, 90, 12 }, { 197, 58, 31, 18 } };
    for (const auto& box : boxes)
    {
        SCOPED_TRACE (box.toString());
        EXPECT_TRUE (editortest::anyInked (fallback, box));
        EXPECT_GT (editortest::countDifferentPixels (withTypefaces, fallback, box), 0);
    }
}

TEST (VFDDisplay, MonoUsesTheHandedTypefaceOrTheDefaultMonospacedFont)
{
    VFDDisplay display;
    display.monoTypeface = plexMono (false);
    display.monoBoldTypeface = plexMono (true);

    for (bool bold : { false, true })
    {
        SCOPED_TRACE (bold);
        const auto font = display.mono (15.0f, bold);
        EXPECT_EQ (font.getTypefacePtr(), bold ? display.monoBoldTypeface : display.monoTypeface);
        EXPECT_FLOAT_EQ (font.getHeight(), 15.0f);
    }

    display.monoTypeface = nullptr;
    display.monoBoldTypeface = nullptr;
    const struct
    {
        float size;
        bool bold;
        float height;
        const char* style;
    } fallbacks[] = { { 10.0f, false, 10.0f, "Regular" }, { 15.0f, true, 15.0f, "Bold" },
                      { 0.0f, false, 0.1f, "Regular" }, { 20000.0f, true, 10000.0f, "Bold" } };
    for (const auto& f : fallbacks)
    {
        SCOPED_TRACE (f.size);
        const auto font = display.mono (f.size, f.bold);
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
        EXPECT_EQ (font.getTypefaceStyle(), f.style);
        EXPECT_FLOAT_EQ (font.getHeight(), f.height);
    }
}

TEST_F (DisplayTest, PaintsWithoutAreaAndAtOddSizes)
{
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (0, 244), juce::Point<int> (232, 0), juce::Point<int> (3, 2) })
    {
        SCOPED_TRACE (size.toString());
        display.setSize (size.x, size.y);
        render();
        EXPECT_GE (display.inner.getWidth(), 0.0f);
        EXPECT_GE (display.inner.getHeight(), 0.0f);
    }
}

TEST_F (DisplayTest, SharedDotFillsPutDownTheSamePixelsAsOneFillPerDot)
{
    // Wide steps, dots crowding one another, a display too narrow for its scope (steps run
    // backwards) and 128 points.
    const struct
    {
        const char* name;
        int w, count;
        std::function<float (int)> value;
    } cases[] = {
        { "steps", 232, 64, [] (int i) { return std::round (8.0f * std::sin ((float) i * 0.3f)) / 8.0f; } },
        { "small changes", 232, 128, [] (int i) { return (float) i / 512.0f; } },
        { "alternating", 232, 128, [] (int i) { return (i % 2 == 0) ? 0.1f : 0.11f; } },
        { "narrow", 30, 64, [] (int i) { return std::sin ((float) i * 0.7f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        display.setSize (c.w, 244);
        display.scopePointCount = c.count;
        for (int i = 0; i < c.count; ++i)
            display.scopePoints[i] = c.value (i);
        render();

        juce::Image images[2];
        for (auto dots : { VFDDisplay::Dots::oneFillEach, VFDDisplay::Dots::sharedFills })
        {
            auto& image = images[dots == VFDDisplay::Dots::sharedFills ? 1 : 0];
            image = juce::Image (juce::Image::RGB, display.getWidth(), display.getHeight(), true);
            juce::Graphics g (image);
            g.fillAll (MP::glass);
            display.drawBright (g, dots);
        }

        EXPECT_EQ (editortest::countDifferentPixels (images[0], images[1], images[0].getBounds()), 0);
    }
}
