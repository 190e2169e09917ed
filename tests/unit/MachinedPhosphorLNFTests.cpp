#include <cmath>

#include <gtest/gtest.h>

#include "ArtefactPng.h"
#include "KnobTestRig.h"
#include "editor/MP.h"
#include "editor/MachinedPhosphorLNF.h"
#include "support/EditorTestHelpers.h"

namespace
{
constexpr float startAngle = juce::MathConstants<float>::pi * 1.25f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.75f;

struct Case
{
    int width, height;
    bool dataDial;
};

// The panel's two knob sizes, and bounds that are not square.
const Case cases[] = { { 74, 74, false }, { 108, 108, true }, { 120, 74, false } };
const double positions[] = { 0.0, 0.5, 1.0 };

// Where the knob's parts lie for given bounds, as the look-and-feel lays them out.
struct Geometry
{
    Geometry (const Case& c)
        : centre (2.0f + (float) (c.width - 4) / 2.0f, 2.0f + (float) (c.height - 4) / 2.0f),
          R (0.5f * (float) juce::jmin (c.width - 4, c.height - 4)),
          k ((c.dataDial ? 0.76f : 0.72f) * R)
    {
    }

    juce::Point<float> onRay (double pos, float r) const
    {
        const float a = startAngle + (float) pos * (endAngle - startAngle);
        return { centre.x + r * std::sin (a), centre.y - r * std::cos (a) };
    }

    juce::Point<float> centre;
    float R, k;
};

juce::Image render (const Case& c, double pos, bool disabledAndRecoloured = false)
{
    MachinedPhosphorLNF lnf;
    QuorvellKnob knob;
    setUpKnobAsEditorDoes (knob, c.dataDial);
    knob.setLookAndFeel (&lnf);
    knob.setRange (0.0, 1.0);
    knob.setValue (pos, juce::dontSendNotification);
    knob.setBounds (0, 0, c.width, c.height);
    if (disabledAndRecoloured)
    {
        // The knob is drawn from the palette alone, whatever the slider's state and colours.
        knob.setEnabled (false);
        for (auto id : { juce::Slider::rotarySliderFillColourId, juce::Slider::rotarySliderOutlineColourId,
                         juce::Slider::thumbColourId, juce::Slider::backgroundColourId, juce::Slider::trackColourId })
            knob.setColour (id, juce::Colours::red);
    }

    juce::Image image (juce::Image::ARGB, c.width, c.height, true);
    {
        juce::Graphics g (image);
        knob.paintEntireComponent (g, false);
    }
    knob.setLookAndFeel (nullptr);
    return image;
}

juce::Colour pixelAt (const juce::Image& image, juce::Point<float> p)
{
    return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
}

// The phosphor pointer against the grey metal: far more green than red.
int greenExcess (juce::Colour c) { return (int) c.getGreen() - (int) c.getRed(); }

float distanceToSegment (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b)
{
    juce::Point<float> nearest;
    return juce::Line<float> (a, b).getDistanceFromPoint (p, nearest);
}

TEST (MachinedPhosphorLNF, PointerAndTipStandWhereTheValueSays)
{
    // All renders on the panel colour at three times their size, one row per case, to look at.
    constexpr int scale = 3, cell = 124;
    juce::Image sheet (juce::Image::ARGB, 3 * scale * cell, 3 * scale * cell, true);
    juce::Graphics sheetGraphics (sheet);
    sheetGraphics.fillAll (MP::panelTop);

    int cellIndex = 0;
    for (const auto& c : cases)
    {
        const Geometry geo (c);
        for (const auto pos : positions)
        {
            const auto name = juce::String (c.width) + "x" + juce::String (c.height) + (c.dataDial ? "-dial" : "")
                              + "-pos" + juce::String (pos, 1);
            SCOPED_TRACE (name);
            const auto image = render (c, pos);
            EXPECT_TRUE (writeArtefactPng (image, "knob-" + name + ".png"));
            sheetGraphics.drawImageTransformed (
                image, juce::AffineTransform::scale ((float) scale)
                           .translated ((float) (scale * cell * (cellIndex % 3)), (float) (scale * cell * (cellIndex / 3))));
            ++cellIndex;

            // The tip dot is centred at 0.94k along the pointer's ray.
            EXPECT_EQ (pixelAt (image, geo.onRay (pos, 0.94f * geo.k)), MP::phosphorHi);
            // The pointer's core runs from 0.3k; between cap and rim it is bright phosphor.
            const auto core = pixelAt (image, geo.onRay (pos, 0.6f * geo.k));
            EXPECT_GT (core.getGreen(), 0xd0) << core.toDisplayString (true);
            EXPECT_GT (greenExcess (core), 100) << core.toDisplayString (true);

            // Where the other two positions would put the pointer there is only metal.
            for (const auto other : positions)
                if (other != pos)
                    for (const float r : { 0.6f * geo.k, 0.94f * geo.k })
                        EXPECT_LT (greenExcess (pixelAt (image, geo.onRay (other, r))), 10) << other;

            // The knob's edge: the body fills radius k, nothing lies just outside it above the
            // centre (the shadow falls below, the ticks start further out).
            EXPECT_EQ (pixelAt (image, geo.centre.translated (0.0f, -(geo.k - 1.5f))).getAlpha(), 0xff);
            EXPECT_EQ (pixelAt (image, geo.centre.translated (0.0f, -(geo.k + 2.0f))).getAlpha(), 0x00);
        }
    }
    EXPECT_TRUE (writeArtefactPng (sheet, "knobs-sheet.png"));
}

TEST (MachinedPhosphorLNF, TheDataDialsPointerIsWider)
{
    // Pointing straight up, the pointer's glow is 7 pixels wide on the data dial and 6 on an
    // ordinary knob: the pixel column from 3 to 4 pixels right of its axis is half lit or dark.
    for (const bool dataDial : { false, true })
    {
        SCOPED_TRACE (dataDial ? "data dial" : "ordinary knob");
        const Case c { 108, 108, dataDial };
        const Geometry geo (c);
        const auto up = render (c, 0.5), away = render (c, 0.0);
        const auto probe = geo.onRay (0.5, 0.6f * geo.k).translated (3.0f, 0.0f);
        const int tint = greenExcess (pixelAt (up, probe)) - greenExcess (pixelAt (away, probe));
        if (dataDial)
            EXPECT_GT (tint, 10);
        else
            EXPECT_LT (tint, 3);
    }
}

TEST (MachinedPhosphorLNF, OnlyThePointerMovesAndNothingElseChangesTheDrawing)
{
    for (const auto& c : cases)
    {
        const Geometry geo (c);
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        const auto atStart = render (c, 0.0), atEnd = render (c, 1.0);
        const auto pointerAt = [&] (double pos) { return std::pair (geo.onRay (pos, 0.3f * geo.k), geo.onRay (pos, 0.94f * geo.k)); };
        const auto [s0, s1] = pointerAt (0.0);
        const auto [e0, e1] = pointerAt (1.0);

        int differing = 0, farFromPointers = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                if (atStart.getPixelAt (x, y) == atEnd.getPixelAt (x, y))
                    continue;
                ++differing;
                const juce::Point<float> p ((float) x + 0.5f, (float) y + 0.5f);
                // Glow half-width 3.5 and the tip dot's radius 2.4, plus antialiasing.
                if (distanceToSegment (p, s0, s1) > 5.0f && distanceToSegment (p, e0, e1) > 5.0f)
                    ++farFromPointers;
            }
        EXPECT_GT (differing, 0);
        EXPECT_EQ (farFromPointers, 0);

        // A disabled knob with its own colours set looks exactly the same.
        const auto recoloured = render (c, 0.0, true);
        EXPECT_EQ (editortest::countDifferentPixels (atStart, recoloured, atStart.getBounds()), 0);
    }
}
} // namespace
