#include <gtest/gtest.h>

#include "QuorvellEditorTestAccess.h"
#include "editor/MP.h"
#include "processor/QuorvellProcessor.h"
#include "ArtefactPng.h"
#include "support/EditorTestHelpers.h"
#include "support/LiteralPanelPaint.h"

using A = QuorvellEditorTestAccess;
using editortest::brightness;
using editortest::channelDistance;

namespace
{
using PanelPainter = void (*) (juce::Graphics&, QuorvellEditor&);

// The editor's own paint only, without its children.
void editorsOwnPaint (juce::Graphics& g, QuorvellEditor& editor) { editor.paint (g); }

// The panel as the painter draws it (the editor's own paint or literal::paintPanel).
juce::Image paintPanel (QuorvellEditor& editor, PanelPainter paint = editorsOwnPaint, juce::Rectangle<int> clip = {})
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    if (! clip.isEmpty())
        g.reduceClipRegion (clip);
    paint (g, editor);
    return image;
}

juce::Colour at (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

juce::Colour lerp (juce::Colour a, juce::Colour b, float t) { return a.interpolatedWith (b, t); }

// Vertical gradient over a rectangle, at a pixel row's centre.
juce::Colour gradientAt (juce::Colour top, juce::Colour bottom, float y0, float height, int row)
{
    return lerp (top, bottom, ((float) row + 0.5f - y0) / height);
}

struct Probe
{
    const char* what;
    int x, y;
    std::function<juce::Colour (const juce::Image&)> expected;
    int tolerance;
};

void checkProbes (const juce::Image& image, const std::vector<Probe>& probes)
{
    for (const auto& p : probes)
    {
        const auto expected = p.expected (image);
        const auto actual = at (image, p.x, p.y);
        EXPECT_LE (channelDistance (actual, expected), p.tolerance)
            << p.what << " at (" << p.x << ", " << p.y << "): got " << actual.toDisplayString (true) << ", expected "
            << expected.toDisplayString (true);
    }
}

// Probes that hold whichever button is lit: ears, grooves, screws, frame, dividers, lamp, plate.
std::vector<Probe> panelProbes()
{
    const auto earAt = [] (int y) { return gradientAt (MP::earTop, MP::earBot, 0.0f, 384.0f, y); };
    // Ink at a coverage over the plain panel, read beside it at (refX, refY).
    const auto over = [] (int refX, int refY, juce::Colour ink, float coverage)
    { return [=] (const juce::Image& im) { return lerp (at (im, refX, refY), ink, coverage); }; };
    const auto fixed = [] (juce::Colour c) { return [=] (const juce::Image&) { return c; }; };
    // A screw head is lit from the top left: a quarter of the way along its diagonal gradient.
    const auto screwLight = lerp (MP::knobLite, MP::knobEdge, 0.25f);

    return {
        { "left ear", 10, 151, [=] (const juce::Image&) { return earAt (151); }, 2 },
        { "right ear", 1130, 151, [=] (const juce::Image&) { return earAt (151); }, 2 },
        { "left groove, dark line", 48, 201, over (56, 201, MP::grooveDark, 0.8f), 4 },
        { "left groove, light line", 49, 201, over (56, 201, MP::grooveLite, 0.7f * 0.4f), 4 },
        { "right groove, dark line", 1091, 201, over (1084, 201, MP::grooveDark, 0.8f), 4 },
        { "ear screw top left", 20, 26, fixed (screwLight), 4 },
        { "ear screw top right", 1112, 26, fixed (screwLight), 4 },
        { "ear screw bottom left", 20, 350, fixed (screwLight), 4 },
        { "ear screw bottom right", 1112, 350, fixed (screwLight), 4 },
        { "plate screw top left", 83, 123, fixed (screwLight), 6 },
        { "frame, top edge", 300, 8, over (300, 13, MP::grooveDark, 0.7f), 4 },
        { "frame, left edge", 54, 201, over (60, 201, MP::grooveDark, 0.7f), 4 },
        { "divider at 304", 304, 321, over (298, 321, MP::grooveDark, 0.7f), 4 },
        { "divider at 556", 556, 321, over (562, 321, MP::grooveDark, 0.7f), 4 },
        { "divider at 648", 648, 321, over (642, 321, MP::grooveDark, 0.7f), 4 },
        { "lamp hot centre", 88, 252, fixed (MP::lampHot), 1 },
        { "lamp disc", 84, 253, fixed (MP::lampRed), 2 },
        { "lamp glow", 79, 253, over (66, 253, MP::lampRed, 0x47 / 255.0f), 4 },
        { "plate face", 170, 201, [] (const juce::Image&) { return gradientAt (MP::plateTop, MP::plateBot, 110.0f, 116.0f, 201); }, 3 },
    };
}

std::vector<Probe> buttonProbes (bool spLit)
{
    const auto litFace = [] (float y0, int row) { return gradientAt (MP::memGreenHi, MP::memGreenLo, y0, 78.0f, row); };
    const auto unlitFace = [] (float y0, int row) { return gradientAt (MP::knobEdge, juce::Colour (0xff1c1e22), y0, 78.0f, row); };
    const auto litLed = lerp (MP::phosphorHi, MP::phosphor, 0x4c / 255.0f);
    const auto unlitLed = juce::Colour (0xff3b3f46);

    const auto face = [&] (bool lit, float y0, int row) { return lit ? litFace (y0, row) : unlitFace (y0, row); };
    const auto sp = face (spLit, 107.0f, 121), s950 = face (! spLit, 199.0f, 213);
    const auto spLed = spLit ? litLed : unlitLed, s950Led = spLit ? unlitLed : litLed;

    return {
        { "SP face", 565, 121, [=] (const juce::Image&) { return sp; }, 3 },
        { "S950 face", 565, 213, [=] (const juce::Image&) { return s950; }, 3 },
        { "SP LED", 597, 175, [=] (const juce::Image&) { return spLed; }, 2 },
        { "S950 LED", 597, 267, [=] (const juce::Image&) { return s950Led; }, 2 },
    };
}

// Pixels in a box close to a text colour: the legend is there and in its colour.
int inkPixels (const juce::Image& image, juce::Rectangle<int> box, juce::Colour ink)
{
    int n = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            if (channelDistance (at (image, x, y), ink) <= 40)
                ++n;
    return n;
}

struct Legend
{
    const char* text;
    juce::Rectangle<int> box;
    juce::Colour ink;
};

const Legend legends[] = {
    { "POWER", { 104, 244, 70, 18 }, MP::labelDim },   { "MODE", { 556, 91, 84, 12 }, MP::labelDim },
    { "DRIVE", { 650, 171, 104, 14 }, MP::label },     { "CUTOFF", { 750, 171, 104, 14 }, MP::label },
    { "RESONANCE", { 850, 171, 104, 14 }, MP::label }, { "BITS", { 650, 287, 104, 14 }, MP::label },
    { "MIX", { 750, 287, 104, 14 }, MP::label },       { "OUTPUT", { 850, 287, 104, 14 }, MP::label },
    { "DATA", { 976, 114, 84, 14 }, MP::labelDim },    { "RATE", { 976, 246, 84, 14 }, MP::label },
    { "QUORVELL", { 82, 130, 176, 30 }, MP::plateInk },
};
} // namespace

TEST (EditorPaint, PanelPixelsWhereThePanelPutsThem)
{
    QuorvellProcessor processor;
    QuorvellEditor editor (processor);

    for (const bool spLit : { true, false })
    {
        SCOPED_TRACE (spLit ? "SP lit" : "S950 lit");
        A::setModeIsSP (editor, spLit);
        const auto image = paintPanel (editor);
        checkProbes (image, panelProbes());
        checkProbes (image, buttonProbes (spLit));

        // The plate's outline is dark against its light face.
        EXPECT_LT (brightness (at (image, 170, 110)), brightness (at (image, 170, 113)) - 40.0f);

        for (const auto& legend : legends)
            EXPECT_GT (inkPixels (image, legend.box, legend.ink), 4) << legend.text;

        // Each button's legend is in its lit or unlit colour.
        EXPECT_GT (inkPixels (image, { 576, 130, 44, 30 }, spLit ? MP::phosphorHi : MP::labelDim), 8);
        EXPECT_GT (inkPixels (image, { 570, 222, 56, 30 }, spLit ? MP::labelDim : MP::phosphorHi), 8);
    }
    writeArtefactPng (editortest::render (editor), "editor-panel-s950.png");
}

TEST (EditorPaint, FirstRowsOfTheBrushedLinesAndThePlateTexture)
{
    QuorvellProcessor processor;
    QuorvellEditor editor (processor);
    const auto image = paintPanel (editor);

    struct Row
    {
        const char* what;
        int x, y;
        juce::Colour lineColour;
        int alpha;
        bool hasRowAbove; // the row above is untouched by any other drawing
    };
    const Row rows[] = {
        { "brushed line at y 2", 200, 2, juce::Colours::black, 0x08, true },
        { "brushed line at y 4", 200, 4, juce::Colours::white, 0x04, true },
        { "plate texture at y 112", 170, 112, juce::Colours::black, 0x0e, false },
        { "plate texture at y 114", 170, 114, juce::Colours::white, 0x10, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // What the row would be without its line: the gradient between the clean odd rows.
        const auto below = at (image, row.x, row.y + 1), belowThat = at (image, row.x, row.y + 3);
        const auto above = row.hasRowAbove ? at (image, row.x, row.y - 1) : below;
        for (const auto channel : { 0, 1, 2 })
        {
            const auto get = [channel] (juce::Colour c)
            { return (float) (channel == 0 ? c.getRed() : channel == 1 ? c.getGreen() : c.getBlue()); };
            const float plain = row.hasRowAbove ? (get (above) + get (below)) / 2.0f
                                                : get (below) + (get (below) - get (belowThat)) / 2.0f;
            const float expected = plain + (get (row.lineColour) - plain) * (float) row.alpha / 255.0f;
            EXPECT_NEAR (get (at (image, row.x, row.y)), expected, 1.6f) << "channel " << channel;
        }
    }
}

TEST (EditorPaint, LogoAboveThePlateWithItsShadow)
{
    QuorvellProcessor processor;
    QuorvellEditor editor (processor);
    const auto withLogo = paintPanel (editor);

    // The 256 x 155 logo scaled to 145 x 88 at (97, 14): its opaque pixels land there unchanged.
    const auto& logo = A::logoImage (editor);
    ASSERT_EQ (logo.getWidth(), 256);
    ASSERT_EQ (logo.getHeight(), 155);
    const auto scaled = logo.rescaled (145, 88, juce::Graphics::highResamplingQuality);
    int opaque = 0, matching = 0;
    for (int y = 0; y < 88; ++y)
        for (int x = 0; x < 145; ++x)
            if (scaled.getPixelAt (x, y).getAlpha() == 255)
            {
                ++opaque;
                matching += channelDistance (scaled.getPixelAt (x, y), at (withLogo, 97 + x, 14 + y)) <= 1 ? 1 : 0;
            }
    ASSERT_GT (opaque, 145 * 88 / 2);
    EXPECT_EQ (matching, opaque);

    // Without a decodable logo everything else is drawn as before; only the logo and its
    // shadow (blurred 6 px, 3 px down) are missing.
    A::setLogoImage (editor, {});
    const auto withoutLogo = paintPanel (editor);
    const juce::Rectangle<int> logoAndShadow (97 - 8, 14 - 8, 145 + 16, 88 + 16 + 3);
    EXPECT_EQ (editortest::countDifferentPixels (withLogo, withoutLogo, { 0, 0, 1140, 384 }),
               editortest::countDifferentPixels (withLogo, withoutLogo, logoAndShadow));
    EXPECT_GT (editortest::countDifferentPixels (withLogo, withoutLogo, logoAndShadow), opaque);

    // The shadow darkens the panel just under the logo's bottom edge, above the plate.
    EXPECT_LT (brightness (at (withLogo, 170, 101)), brightness (at (withoutLogo, 170, 101)) - 4.0f);
}

TEST (EditorPaint, CopiedPanelEqualsTheLiteralPaintAndRepeats)
{
    QuorvellProcessor processor;
    QuorvellEditor editor (processor);

    // Whole window, the display's repaint, the mode buttons' repaint and a corner.
    const juce::Rectangle<int> clips[] = { { 0, 0, 1140, 384 }, { 318, 70, 232, 244 }, { 546, 97, 104, 190 }, { 0, 0, 60, 60 } };

    for (const bool spLit : { true, false })
    {
        A::setModeIsSP (editor, spLit);
        const auto reference = paintPanel (editor, literal::paintPanel);

        for (const auto& clip : clips)
        {
            SCOPED_TRACE (juce::String (spLit ? "SP lit, clip " : "S950 lit, clip ") + clip.toString());
            const auto first = paintPanel (editor, editorsOwnPaint, clip);
            const auto second = paintPanel (editor, editorsOwnPaint, clip);
            const juce::Rectangle<int> all (0, 0, 1140, 384);
            EXPECT_EQ (editortest::countDifferentPixels (first, second, all), 0);

            // A partial repaint shows exactly the pixels of the whole panel there, and nothing else.
            EXPECT_EQ (editortest::countDifferentPixels (first, reference, clip), 0);
            EXPECT_EQ (editortest::countDifferentPixels (first, juce::Image (juce::Image::ARGB, 1140, 384, true), all),
                       clip.getWidth() * clip.getHeight());
        }
    }

    // A scaled context draws the panel itself; it still matches the literal paint.
    juce::Image scaled (juce::Image::ARGB, 570, 192, true), scaledReference (juce::Image::ARGB, 570, 192, true);
    {
        juce::Graphics g (scaled);
        g.addTransform (juce::AffineTransform::scale (0.5f));
        editor.paint (g);
    }
    {
        juce::Graphics g (scaledReference);
        g.addTransform (juce::AffineTransform::scale (0.5f));
        literal::paintPanel (g, editor);
    }
    EXPECT_EQ (editortest::countDifferentPixels (scaled, scaledReference, { 0, 0, 570, 192 }), 0);
}

TEST (EditorPaint, PanelReadsWithoutItsEmbeddedTypefaces)
{
    QuorvellProcessor processor;
    QuorvellEditor editor (processor);
    A::clearTypefaces (editor);
    A::display (editor).monoTypeface = nullptr;
    A::display (editor).monoBoldTypeface = nullptr;

    // Fallback fonts keep the height and weight that were asked for.
    EXPECT_FLOAT_EQ (A::bigFont (editor, 21.0f).getHeight(), 21.0f);
    EXPECT_TRUE (A::bigFont (editor, 21.0f).isBold());
    EXPECT_FLOAT_EQ (A::monoFont (editor, 11.0f, true).getHeight(), 11.0f);
    EXPECT_TRUE (A::monoFont (editor, 11.0f, true).isBold());
    EXPECT_FALSE (A::monoFont (editor, 10.0f, false).isBold());

    const auto image = editortest::render (editor);
    for (const auto& legend : legends)
        EXPECT_GT (inkPixels (image, legend.box, legend.ink), 4) << legend.text;
    checkProbes (image, panelProbes());
}

TEST (EditorPaint, WholeEditorPicture)
{
    QuorvellProcessor processor;
    QuorvellEditor editor (processor);
    const auto image = editortest::render (editor);
    EXPECT_TRUE (writeArtefactPng (image, "editor.png"));

    // The children lie over the panel: the display's black rim and a knob's body.
    EXPECT_LT (brightness (at (image, 320, 200)), 12.0f);
    EXPECT_GT (editortest::countDifferentPixels (image, paintPanel (editor), { 665, 91, 74, 74 }), 500);
}
