/*
 * Redraws the editor's panel from the editor's own layout, read through QuorvellEditorTestAccess,
 * in one fixed order of 23 numbered steps. Later steps paint over earlier ones, so reordering them
 * changes the picture. drawScrew and drawMembrane are shared pieces that paintPanel calls for the
 * ear screws, the plate screws and the two mode buttons. Both brushed textures come from
 * fixed-seed juce::Random streams, so each call draws the same lines. The result also depends on
 * editor state (the current mode and the loaded logo), so the editor must be laid out before this
 * is called.
 */
#pragma once

#include "QuorvellEditorTestAccess.h"
#include "editor/MP.h"

// The editor's panel drawn step by step on every call, with nothing kept between calls: the
// scaled logo and its blurred shadow are made afresh each time. The editor draws its panel once
// per look and copies it; this is what the copy must equal, and the baseline of its benchmark.
namespace literal
{
inline void drawScrew (juce::Graphics& g, float cx, float cy, float r)
{
    // The gradient runs diagonally across the screw's bounding square, light at top-left and dark
    // at bottom-right; the outline and the slot are then drawn over the fill.
    g.setGradientFill (juce::ColourGradient (MP::knobLite, cx - r, cy - r, MP::knobEdge, cx + r, cy + r, false));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    g.setColour (MP::grooveDark);
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.0f);
    g.setColour (MP::grooveDark);
    // The slot is tilted about the centre: for r = 7 it runs from (cx - 3.85, cy - 1.75) to (cx +
    // 3.85, cy + 1.75).
    g.drawLine (cx - 0.55f * r, cy - 0.25f * r, cx + 0.55f * r, cy + 0.25f * r, 1.3f);
}

inline void drawMembrane (juce::Graphics& g, const QuorvellEditor& e, juce::Rectangle<float> r, const juce::String& text,
                          bool lit)
{
    using A = QuorvellEditorTestAccess;
    // A dark rim one pixel larger than the button goes down first in both states, so it shows
    // around the face.
    g.setColour (MP::grooveDark);
    g.fillRoundedRectangle (r.expanded (1.0f), 7.0f);
    juce::Colour textColour;
    if (lit)
    {
        // Lit only: a translucent phosphor halo three pixels wider than the button, under the
        // green face and outline.
        g.setColour (MP::phosphor.withAlpha ((juce::uint8) 0x38));
        g.fillRoundedRectangle (r.expanded (3.0f), 8.0f);
        g.setGradientFill (juce::ColourGradient (MP::memGreenHi, r.getX(), r.getY(), MP::memGreenLo, r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (MP::phosphor);
        g.drawRoundedRectangle (r, 6.0f, 1.4f);
        textColour = MP::phosphorHi;
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (MP::knobEdge, r.getX(), r.getY(), juce::Colour (0xff1c1e22), r.getX(),
                                                 r.getBottom(), false));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (MP::grooveDark);
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
        textColour = MP::labelDim;
    }
    // Labels of three or more characters get the smaller font: "S950" (4) gets 16, "SP" (2) gets
    // 21.
    g.setFont (text.length() >= 3 ? A::bigFont (e, 16.0f) : A::bigFont (e, 21.0f));
    g.setColour (textColour);
    g.drawText (text, r, juce::Justification::centred, true);
    if (lit)
    {
        g.setColour (MP::phosphorHi);
        // Both ellipses share one centre, 9.5 above the button's bottom. The 9-pixel translucent
        // halo is drawn after the 5-pixel bright dot, so it lies over it.
        g.fillEllipse (r.getCentreX() - 2.5f, r.getBottom() - 12.0f, 5.0f, 5.0f);
        g.setColour (MP::phosphor.withAlpha ((juce::uint8) 0x4c));
        g.fillEllipse (r.getCentreX() - 4.5f, r.getBottom() - 14.0f, 9.0f, 9.0f);
    }
    else
    {
        g.setColour (juce::Colour (0xff3b3f46));
        g.fillEllipse (r.getCentreX() - 2.5f, r.getBottom() - 12.0f, 5.0f, 5.0f);
    }
}

// The editor's own paint, all 23 steps.
inline void paintPanel (juce::Graphics& g, QuorvellEditor& e)
{
    using A = QuorvellEditorTestAccess;
    // Every area is read from the editor on each call, so the panel follows the editor's current
    // layout.
    const auto w = (float) e.getWidth();
    const auto h = (float) e.getHeight();
    const auto plate = A::plateArea (e);
    const auto lamp = A::powerLampArea (e);
    const auto sp = A::spButtonArea (e);
    const auto s950 = A::s950ButtonArea (e);
    const auto black = juce::Colours::black;
    const auto white = juce::Colours::white;

    // 1-3: resampling quality, face, sheen.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    juce::ColourGradient face (MP::panelTop, 0.0f, 0.0f, MP::panelBot, 0.0f, h, false);
    // An extra stop at the middle, so the face is not a plain two-colour ramp.
    face.addColour (0.5, juce::Colour (0xff2a2d33));
    g.setGradientFill (face);
    g.fillRect (0.0f, 0.0f, w, h);
    // The sheen fades from a faint white to transparent over the top 32% of the height only.
    g.setGradientFill (juce::ColourGradient (white.withAlpha ((juce::uint8) 0x12), 0.0f, 0.0f,
                                             juce::Colours::transparentBlack, 0.0f, 0.32f * h, false));
    g.fillRect (0.0f, 0.0f, w, 0.32f * h);

    // 4: brushed lines.
    juce::Random brush ((juce::int64) 0x9e3779b9);
    // One line every 2 pixels from y = 2. Each line takes nextFloat and then nextBool from the
    // seeded stream, so changing the seed or that order changes every line after it.
    for (float y = 2.0f; y < h; y += 2.0f)
    {
        const auto alpha = brush.nextFloat() * 0.02f + 0.012f;
        const auto colour = brush.nextBool() ? white : black;
        g.setColour (colour.withAlpha (alpha));
        g.drawHorizontalLine ((int) y, 0.0f, w);
    }

    // 5: corners.
    const juce::Point<float> corners[] = { { 0.0f, 0.0f }, { w, 0.0f }, { 0.0f, h }, { w, h } };
    // Each corner fills the whole panel with a radial gradient that reaches transparency at the
    // centre, so the four overlap and darken only toward the corners.
    for (auto c : corners)
    {
        g.setGradientFill (juce::ColourGradient (black.withAlpha ((juce::uint8) 0x4c), c.x, c.y, juce::Colours::transparentBlack,
                                                 w / 2.0f, h / 2.0f, true));
        g.fillRect (0.0f, 0.0f, w, h);
    }

    // 6-8: ears, grooves, ear screws.
    g.setGradientFill (juce::ColourGradient (MP::earTop, 0.0f, 0.0f, MP::earBot, 0.0f, h, false));
    g.fillRect (0.0f, 0.0f, 48.0f, h);
    g.fillRect (w - 48.0f, 0.0f, 48.0f, h);
    for (auto x : { 48.0f, w - 48.0f })
    {
        g.setColour (MP::grooveDark);
        g.drawLine (x, 8.0f, x, h - 8.0f, 1.6f);
        g.setColour (MP::grooveLite.withAlpha ((juce::uint8) 0x66));
        g.drawLine (x + 1.5f, 8.0f, x + 1.5f, h - 8.0f, 0.7f);
    }
    // Ear screws sit 24 pixels in from the sides and 30 from the top and bottom.
    drawScrew (g, 24.0f, 30.0f, 7.0f);
    drawScrew (g, w - 24.0f, 30.0f, 7.0f);
    drawScrew (g, 24.0f, h - 30.0f, 7.0f);
    drawScrew (g, w - 24.0f, h - 30.0f, 7.0f);

    // 9: frame.
    g.setColour (MP::grooveDark);
    // The frame is inset 54 pixels horizontally, 6 past the ears, and 8 vertically. For a 1140 x
    // 384 editor it is 1032 x 368.
    g.drawRoundedRectangle (juce::Rectangle<float> (54.0f, 8.0f, w - 108.0f, h - 16.0f), 4.0f, 1.4f);
    g.setColour (MP::grooveLite.withAlpha ((juce::uint8) 0x59));
    g.drawRoundedRectangle (juce::Rectangle<float> (54.0f, 8.0f, w - 108.0f, h - 16.0f).reduced (1.4f), 3.0f, 0.7f);

    // 10: dividers.
    for (auto x : { 304.0f, 556.0f, 648.0f })
    {
        g.setColour (MP::grooveDark);
        g.drawLine (x, 18.0f, x, h - 44.0f, 1.4f);
        g.setColour (MP::grooveLite.withAlpha ((juce::uint8) 0x40));
        g.drawLine (x + 1.4f, 18.0f, x + 1.4f, h - 44.0f, 0.6f);
    }

    // 11: soft shadows.
    const juce::Rectangle<float> casters[] = { A::display (e).getBounds().toFloat(), plate, sp, s950 };
    // Corner radii match casters by index: 9 for the display, 5 for the plate, 6 for each button.
    const float bases[] = { 9.0f, 5.0f, 6.0f, 6.0f };
    for (int i = 0; i < 4; ++i)
        for (auto s : { 8.0f, 6.4f, 4.8f, 3.2f, 1.6f })
        {
            g.setColour (black.withAlpha ((juce::uint8) 0x0e));
            // Five stacked fills, each at alpha 0x0e, grow from 1.6 to 8 pixels past the caster
            // with the radius growing by the same amount. All are shifted 2.2 down, so the shadow
            // darkens toward the caster, where all five overlap.
            g.fillRoundedRectangle (casters[i].expanded (s).translated (0.0f, 2.2f), bases[i] + s);
        }

    // 12: logo, rescaled and its shadow blurred on every call.
    const auto& logo = A::logoImage (e);
    // Without a valid logo the whole step is skipped, shadow included.
    if (logo.isValid())
    {
        g.setOpacity (1.0f);
        const auto aspect = (float) logo.getWidth() / (float) logo.getHeight();
        // The logo width is the smaller of two limits: the height free above the plate (less an
        // 8-pixel gap and a 14-pixel margin) times the aspect, and 92% of the plate's width. For
        // aspect 4, plate top 100 and plate width 200 this gives min(312, 184) = 184 wide by 46
        // tall, placed at iy = 100 - 46 - 8 = 46.
        const auto lw = juce::jmin ((plate.getY() - 8.0f - 14.0f) * aspect, plate.getWidth() * 0.92f);
        const auto lh = lw / aspect;
        // Each side is at least one pixel, so a tiny area still rescales to a valid image.
        auto scaled = logo.rescaled (juce::jmax (1, (int) lw), juce::jmax (1, (int) lh), juce::Graphics::highResamplingQuality);
        const int ix = (int) (plate.getCentreX() - lw / 2.0f);
        const int iy = (int) (plate.getY() - lh - 8.0f);
        {
            // The shadow is drawn with the origin moved to the logo's corner, then the saved state
            // puts the origin back before the logo itself is drawn at (ix, iy).
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (ix, iy);
            juce::DropShadow (black.withAlpha ((juce::uint8) 0x80), 6, { 0, 3 }).drawForImage (g, scaled);
        }
        g.drawImageAt (scaled, ix, iy);
    }

    // 13-16: plate, texture, edge, plate screws.
    g.setGradientFill (juce::ColourGradient (MP::plateTop, plate.getX(), plate.getY(), MP::plateBot, plate.getX(), plate.getBottom(), false));
    g.fillRoundedRectangle (plate, 5.0f);
    {
        juce::Graphics::ScopedSaveState saved (g);
        // The clip to the plate's integer bounds holds only inside this block, ending with the
        // saved state.
        g.reduceClipRegion (plate.getSmallestIntegerContainer());
        juce::Random grain ((juce::int64) 0x51ed270b);
        // Here nextBool comes before nextFloat, the reverse of the brushed lines, and alpha runs
        // from 0.04 to 0.08.
        for (float y = plate.getY() + 2.0f; y < plate.getBottom(); y += 2.0f)
        {
            const auto colour = grain.nextBool() ? white : black;
            const auto alpha = grain.nextFloat() * 0.04f + 0.04f;
            g.setColour (colour.withAlpha (alpha));
            g.drawHorizontalLine ((int) y, plate.getX(), plate.getRight());
        }
    }
    g.setColour (MP::plateEdge);
    g.drawRoundedRectangle (plate, 5.0f, 1.2f);
    g.setColour (MP::plateHi.withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (plate.reduced (1.5f), 4.0f, 0.6f);
    // Plate screws are smaller (radius 5) and sit 16 pixels in from each plate corner.
    drawScrew (g, plate.getX() + 16.0f, plate.getY() + 16.0f, 5.0f);
    drawScrew (g, plate.getRight() - 16.0f, plate.getY() + 16.0f, 5.0f);
    drawScrew (g, plate.getX() + 16.0f, plate.getBottom() - 16.0f, 5.0f);
    drawScrew (g, plate.getRight() - 16.0f, plate.getBottom() - 16.0f, 5.0f);

    // 17: plate texts.
    auto inner = plate.reduced (12.0f, 20.0f);
    // Each removeFromTop takes its strip from what remains, so the title (30), subtitle (11), rule
    // (8) and credit (11) stack downward inside the plate, reduced by 12 at the sides and 20 at
    // the top and bottom.
    auto title = inner.removeFromTop (30.0f);
    g.setFont (A::bigFont (e, 26.0f));
    g.setColour (MP::plateHi.withAlpha ((juce::uint8) 0x73));
    // Every plate text is drawn twice: a light copy one pixel lower, then the ink on top, which
    // gives an embossed edge.
    g.drawText ("QUORVELL", title.translated (0.0f, 1.0f), juce::Justification::centred, true);
    g.setColour (MP::plateInk.withAlpha ((juce::uint8) 0xff));
    g.drawText ("QUORVELL", title, juce::Justification::centred, true);
    auto subtitle = inner.removeFromTop (11.0f);
    g.setFont (A::monoFont (e, 7.5f, false));
    g.setColour (MP::plateHi.withAlpha ((juce::uint8) 0x73));
    g.drawText ("12-BIT SAMPLING PROCESSOR", subtitle.translated (0.0f, 1.0f), juce::Justification::centred, true);
    g.setColour (MP::plateInk.withAlpha ((juce::uint8) 0xcc));
    g.drawText ("12-BIT SAMPLING PROCESSOR", subtitle, juce::Justification::centred, true);
    auto rule = inner.removeFromTop (8.0f);
    g.setColour (MP::plateInk.withAlpha ((juce::uint8) 0x59));
    g.drawLine (rule.getX() + 8.0f, rule.getCentreY(), rule.getRight() - 8.0f, rule.getCentreY(), 1.0f);
    auto credit = inner.removeFromTop (11.0f);
    g.setFont (A::monoFont (e, 7.0f, false));
    g.setColour (MP::plateHi.withAlpha ((juce::uint8) 0x73));
    g.drawText ("Inspired by Odvar Vandrell", credit.translated (0.0f, 1.0f), juce::Justification::centred, true);
    g.setColour (MP::plateInk.withAlpha ((juce::uint8) 0xb2));
    g.drawText ("Inspired by Odvar Vandrell", credit, juce::Justification::centred, true);

    // 18-20: lamp, "POWER", "MODE".
    g.setColour (MP::lampRed.withAlpha ((juce::uint8) 0x47));
    // Four ellipses from a halo 3.5 pixels wider than the lamp down to a hot core 3.5 pixels
    // smaller, each painted over the last.
    g.fillEllipse (lamp.expanded (3.5f));
    g.setColour (MP::lampRedDeep);
    g.fillEllipse (lamp);
    g.setColour (MP::lampRed);
    g.fillEllipse (lamp.reduced (1.5f));
    g.setColour (MP::lampHot);
    g.fillEllipse (lamp.reduced (3.5f));
    g.setFont (A::monoFont (e, 10.0f, false));
    g.setColour (MP::labelDim);
    // The "POWER" box starts 8 pixels right of the lamp, is 70 wide and 2 pixels taller than the
    // lamp above and below. Every coordinate is truncated to int.
    g.drawText ("POWER", (int) (lamp.getRight() + 8.0f), (int) (lamp.getY() - 2.0f), (int) 70.0f, (int) (lamp.getHeight() + 4.0f),
                juce::Justification::centredLeft, true);
    g.setFont (A::monoFont (e, 10.0f, false));
    g.setColour (MP::labelDim);
    // "MODE" sits in a 12-pixel strip starting 16 above the SP button, as wide as that button.
    g.drawText ("MODE", (int) sp.getX(), (int) (sp.getY() - 16.0f), (int) sp.getWidth(), (int) 12.0f, juce::Justification::centred, true);

    // 21: buttons.
    drawMembrane (g, e, sp, "SP", A::modeIsSP (e));
    drawMembrane (g, e, s950, "S950", ! A::modeIsSP (e));

    // 22-23: legends.
    g.setFont (A::monoFont (e, 11.0f, true));
    g.setColour (MP::label);
    // Each knob legend is drawn in the label bounds its slot gives, in one bold font and colour.
    for (const auto& slot : A::knobSlots (e))
        g.drawText (slot.labelText, slot.labelBounds, juce::Justification::centred, true);
    g.setFont (A::monoFont (e, 10.0f, false));
    g.setColour (MP::labelDim);
    g.drawText ("DATA", A::dataLabelArea (e), juce::Justification::centred, true);
    g.setFont (A::monoFont (e, 11.0f, true));
    g.setColour (MP::label);
    g.drawText ("RATE", A::rateLabelArea (e), juce::Justification::centred, true);
}
} // namespace literal
