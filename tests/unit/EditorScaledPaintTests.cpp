// The editor drawn through a scaled context, as on a screen or in a host that scales plug-in
// windows: what it keeps between paints must give the pixels that painting everything gives.

#include <gtest/gtest.h>

#include "ArtefactPng.h"
#include "QuorvellEditorTestAccess.h"
#include "support/EditorTestHelpers.h"
#include "support/LiteralEditorPaint.h"
#include "support/OpenEditor.h"
#include "support/ProcessorTestHelpers.h"

using A = QuorvellEditorTestAccess;

namespace
{
const juce::Rectangle<int> wholeWindow { 0, 0, 1140, 384 };
const juce::Rectangle<int> displayArea { 318, 70, 232, 244 };
const juce::Rectangle<int> modeButtonArea { 546, 97, 104, 190 };

// Values as while audio plays: a level, a scope with steps and a rate and bits off their defaults.
void audioPlays (editortest::OpenEditor& open, int tick)
{
    open.processor.inputLevelDb.store (-20.0f + (float) (tick % 3));
    for (int i = 0; i < QuorvellProcessor::scopeSize; ++i)
        open.processor.scopeRing[(size_t) i].store (std::round (std::sin ((float) (i + tick) * 0.3f) * 4.0f) / 4.0f);
    A::refresh (open.editor);
}

juce::Image blankScreen (float scale, juce::Image::PixelFormat format = juce::Image::ARGB)
{
    const auto device = editortest::deviceArea (wholeWindow, scale);
    juce::Image screen (format, device.getWidth(), device.getHeight(), true);
    if (format == juce::Image::RGB)
        screen.clear (screen.getBounds(), juce::Colour (0xffff00ff)); // black is a colour the display has
    return screen;
}
} // namespace

TEST (EditorScaledPaint, KeptImagesGiveTheLiteralPixelsAtEveryScaleInBothModes)
{
    // One editor through a sequence of scales and of the window system's pixel formats (ARGB on
    // Linux, RGB on Windows), as a window moved between screens: every change makes the kept
    // images again, and coming back to a scale is no different.
    editortest::OpenEditor open;
    quorvell::test::setParameter (open.processor, "rate", 31250.0f);
    quorvell::test::setParameter (open.processor, "bits", 9.0f);

    const struct
    {
        float scale;
        juce::Image::PixelFormat format;
    } screens[] = { { 1.0f, juce::Image::ARGB }, { 2.0f, juce::Image::ARGB }, { 1.5f, juce::Image::ARGB }, { 1.0f, juce::Image::ARGB },
                    { 2.0f, juce::Image::ARGB }, { 1.0f, juce::Image::RGB },  { 1.5f, juce::Image::RGB },  { 2.0f, juce::Image::RGB },
                    { 2.0f, juce::Image::ARGB } };

    int tick = 0;
    for (const auto [scale, format] : screens)
        for (const bool sp : { true, false })
        {
            open.setMode (sp ? 0.0f : 1.0f);
            audioPlays (open, ++tick);

            for (const auto& area : { wholeWindow, displayArea, modeButtonArea })
            {
                SCOPED_TRACE (juce::String ("scale ") + juce::String (scale) + (format == juce::Image::RGB ? ", RGB" : ", ARGB")
                              + (sp ? ", SP" : ", S950") + ", area " + area.toString());

                // Twice: the first paint may make what is kept, the second copies it.
                // The reference is the whole window painted literally: a repaint of part of it
                // must show exactly those pixels there.
                auto built = blankScreen (scale, format), builtAgain = blankScreen (scale, format),
                     reference = blankScreen (scale, format);
                editortest::repaintScaled (built, open.editor, scale, area);
                editortest::repaintScaled (builtAgain, open.editor, scale, area);
                editortest::repaintScaled (reference, scale, wholeWindow, [&] (juce::Graphics& g, const juce::RectangleList<int>& r)
                                           { literal::paintEditor (g, open.editor, r); });

                // Outside the display every pixel is the literal one; the display's glow may round
                // one step the other way. Nothing is drawn outside the repainted area.
                const auto device = editortest::deviceArea (area, scale);
                const auto displayDevice = editortest::deviceArea (displayArea, scale);
                juce::RectangleList<int> panelOnly (device);
                panelOnly.subtract (displayDevice);
                for (const auto* picture : { &built, &builtAgain })
                {
                    for (const auto& part : panelOnly)
                        EXPECT_EQ (editortest::countDifferentPixels (*picture, reference, part), 0) << part.toString();
                    EXPECT_LE (editortest::largestDifference (*picture, reference, device.getIntersection (displayDevice)), 1);
                    EXPECT_EQ (editortest::countDifferentPixels (*picture, blankScreen (scale, format), picture->getBounds()),
                               device.getWidth() * device.getHeight());
                }

                if (format == juce::Image::RGB)
                    continue;
                if (area == wholeWindow && ! sp && (scale == 1.0f || scale == 2.0f))
                    writeArtefactPng (built, "editor-scale-" + juce::String ((int) scale) + "-s950.png");
                if (area == wholeWindow && sp)
                    writeArtefactPng (built, "editor-scale-" + juce::String (scale).replaceCharacter ('.', '_') + ".png");
            }
        }
}

TEST (EditorScaledPaint, TransformsThatNoKeptImageFitsDrawLiterally)
{
    // A rotation, unequal scales and a scale that puts the display between device pixels: the
    // editor draws everything itself and matches the literal paint.
    editortest::OpenEditor open;
    audioPlays (open, 1);

    const juce::AffineTransform transforms[] = {
        juce::AffineTransform::rotation (0.1f).translated (60.0f, 0.0f),
        juce::AffineTransform::scale (1.0f, 1.5f),
        juce::AffineTransform::scale (1.25f),
    };
    for (const auto& t : transforms)
    {
        const auto device = wholeWindow.toFloat().transformedBy (t).getSmallestIntegerContainer();
        juce::Image built (juce::Image::ARGB, device.getRight(), device.getBottom(), true);
        juce::Image reference (juce::Image::ARGB, device.getRight(), device.getBottom(), true);
        {
            juce::Graphics g (built);
            g.addTransform (t);
            g.reduceClipRegion (wholeWindow);
            open.editor.paintEntireComponent (g, false);
        }
        {
            juce::Graphics g (reference);
            g.addTransform (t);
            literal::paintEditor (g, open.editor, wholeWindow);
        }
        EXPECT_LE (editortest::largestDifference (built, reference, built.getBounds()), 1) << device.toString();
    }
}

TEST (EditorScaledPaint, PathClipsAndTransparencyLayersGiveTheLiteralPixels)
{
    // Kept images stand in for drawing only where the clip is a list of rectangles: the renderer
    // draws shapes through a clip to a path with edges of its own. Inside a transparency layer
    // they land in the layer, which is then blended as a whole.
    editortest::OpenEditor open;
    audioPlays (open, 1);

    juce::Path ellipse;
    ellipse.addEllipse (displayArea.toFloat().expanded (40.0f, 10.0f));
    const auto layerArea = displayArea.expanded (20);

    for (const auto scale : { 1.0f, 2.0f })
        for (const bool throughPath : { true, false })
        {
            SCOPED_TRACE (juce::String ("scale ") + juce::String (scale) + (throughPath ? ", path clip" : ", layer at 0.6"));
            const auto paint = [&] (juce::Image& screen, bool literally)
            {
                auto scratch = blankScreen (scale);
                for (auto* target : { &scratch, &screen }) // the second paint copies what the first kept
                {
                    juce::Graphics g (*target);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    if (throughPath)
                        g.reduceClipRegion (ellipse);
                    else
                    {
                        g.reduceClipRegion (layerArea); // a layer whose origin is not the image's
                        g.beginTransparencyLayer (0.6f);
                    }

                    if (literally)
                        literal::paintEditor (g, open.editor, wholeWindow);
                    else
                        open.editor.paintEntireComponent (g, false);

                    if (! throughPath)
                        g.endTransparencyLayer();
                }
            };

            // Under an opaque background, so that the layer's blend leaves whole pixels to compare.
            auto built = blankScreen (scale, juce::Image::RGB), reference = blankScreen (scale, juce::Image::RGB);
            paint (built, false);
            paint (reference, true);

            // A shape that crosses the layer's sides is pulled onto them in the literal paint, as
            // at any clip's, so those columns are left out.
            const auto compared = throughPath ? built.getBounds() : editortest::deviceArea (layerArea, scale).reduced (2, 0);
            EXPECT_LE (editortest::largestDifference (built, reference, compared), 1);
        }
}

TEST (EditorScaledPaint, TicksThatMoveOnlyTheMeterOrTheScopeGiveThePixelsOfAWholePaint)
{
    // While audio plays the kept display is drawn again only around the meter and the scope, the
    // rest coming from its last whole paint. After every tick, whichever of the two moved and
    // whatever moved before, the window must show exactly what an editor that has kept nothing
    // yet paints.
    struct Step
    {
        const char* what;
        float levelDb;
        int scopePhase;
    };
    const Step steps[] = {
        { "scope only", -20.0f, 1 },        { "level only, one bar more", -16.0f, 1 }, { "both", -40.0f, 2 },
        { "scope only again", -40.0f, 9 },  { "level only, every bar", 0.0f, 9 },       { "nothing", 0.0f, 9 },
        { "no bar, flat scope", -120.0f, -1 }, { "both again", -30.0f, 4 },
    };
    const auto publish = [] (editortest::OpenEditor& open, float levelDb, int scopePhase)
    {
        open.processor.inputLevelDb.store (levelDb);
        for (int i = 0; i < QuorvellProcessor::scopeSize; ++i)
            open.processor.scopeRing[(size_t) i].store (
                scopePhase < 0 ? 0.0f : std::round (std::sin ((float) (i + scopePhase) * 0.3f) * 4.0f) / 4.0f);
    };

    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        editortest::OpenEditor open;
        publish (open, -20.0f, 0);
        A::refresh (open.editor);
        auto screen = blankScreen (scale);
        editortest::repaintScaled (screen, open.editor, scale, wholeWindow);

        for (const auto& step : steps)
        {
            SCOPED_TRACE (juce::String (step.what) + " at scale " + juce::String (scale));
            publish (open, step.levelDb, step.scopePhase);
            open.recorder->areas.clear();
            A::refresh (open.editor);
            juce::RectangleList<int> region;
            for (const auto& area : open.recorder->areas)
                region.add (area);
            editortest::repaintScaled (screen, open.editor, scale, region);

            QuorvellEditor fresh (open.processor);
            A::stopTimer (fresh);
            A::refresh (fresh);
            auto freshScreen = blankScreen (scale);
            editortest::repaintScaled (freshScreen, fresh, scale, wholeWindow);
            EXPECT_EQ (editortest::countDifferentPixels (screen, freshScreen, freshScreen.getBounds()), 0);
        }
    }
}
