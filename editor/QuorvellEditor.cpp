#include "editor/QuorvellEditor.h"

#include <cmath>

#include "BinaryData.h"
#include "editor/FontFromTypeface.h"
#include "editor/MP.h"
#include "processor/QuorvellProcessor.h"

#if (JUCE_LINUX || JUCE_BSD) && ! JUCE_USE_FREETYPE_AMALGAMATED
 #include <ft2build.h>
 #include FT_FREETYPE_H
#endif

namespace
{
constexpr int editorWidth = 1140;
constexpr int editorHeight = 384;
constexpr int refreshIntervalMs = 33;

// JUCE 7's FreeType typeface dereferences a null face when FreeType rejects the bytes (or finds
// no character map), so the bytes are tried here first; elsewhere JUCE answers bad bytes itself.
bool fontBytesAreReadable (const void* data, size_t numBytes)
{
#if (JUCE_LINUX || JUCE_BSD) && ! JUCE_USE_FREETYPE_AMALGAMATED
    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return false;

    FT_Face face = nullptr;
    const bool readable = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) numBytes, 0, &face) == 0
                          && face->num_charmaps > 0;
    if (face != nullptr)
        FT_Done_Face (face);

    FT_Done_FreeType (library);
    return readable;
#else
    juce::ignoreUnused (data, numBytes);
    return true;
#endif
}
} // namespace

//==============================================================================
juce::Typeface::Ptr QuorvellEditor::makeEmbeddedTypeface (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || ! fontBytesAreReadable (data, numBytes))
        return {};

    auto typeface = juce::Typeface::createSystemTypefaceFor (data, numBytes);

    // Some platforms hand back an empty typeface (no family name, no glyphs) for bytes they
    // cannot read instead of none at all; such a face would draw nothing, so it counts as missing.
    if (typeface != nullptr && typeface->getName().isEmpty())
        return {};

    return typeface;
}

QuorvellEditor::QuorvellEditor (QuorvellProcessor& p) : juce::AudioProcessorEditor (p), processorRef (p)
{
    bigTypeface = makeEmbeddedTypeface (BinaryData::BigShouldersDisplayBold_ttf,
                                        (size_t) BinaryData::BigShouldersDisplayBold_ttfSize);
    monoTypeface = makeEmbeddedTypeface (BinaryData::IBMPlexMonoRegular_ttf,
                                         (size_t) BinaryData::IBMPlexMonoRegular_ttfSize);
    monoBoldTypeface = makeEmbeddedTypeface (BinaryData::IBMPlexMonoBold_ttf,
                                             (size_t) BinaryData::IBMPlexMonoBold_ttfSize);
    logoImage = juce::ImageFileFormat::loadFrom (BinaryData::pellmoor_mark_metal_png,
                                                 (size_t) BinaryData::pellmoor_mark_metal_pngSize);

    setLookAndFeel (&panelLookAndFeel);

    addAndMakeVisible (display);
    display.monoTypeface = monoTypeface;
    display.monoBoldTypeface = monoBoldTypeface;

    setupKnob (driveKnob, false);
    setupKnob (cutoffKnob, false);
    setupKnob (resonanceKnob, false);
    setupKnob (bitsKnob, false);
    setupKnob (mixKnob, false);
    setupKnob (outputKnob, false);
    setupKnob (rateKnob, true);

    // The attachment installs the parameter's default as the knob's double-click value; the
    // knob's typed-value prompt names the parameter it sets.
    auto attach = [this] (const char* parameterID, QuorvellKnob& knob)
    {
        if (auto* parameter = processorRef.parameters.getParameter (parameterID))
            knob.setName (parameter->getName (64));

        return std::make_unique<SliderAttachment> (processorRef.parameters, parameterID, knob);
    };

    driveAttachment = attach ("drive", driveKnob);
    cutoffAttachment = attach ("cutoff", cutoffKnob);
    resonanceAttachment = attach ("resonance", resonanceKnob);
    bitsAttachment = attach ("bits", bitsKnob);
    mixAttachment = attach ("mix", mixKnob);
    outputAttachment = attach ("output", outputKnob);
    rateAttachment = attach ("rate", rateKnob);

    setSize (editorWidth, editorHeight);
    startTimer (refreshIntervalMs);
}

// The look-and-feel is detached before any member goes; the members then go in reverse order
// (attachments before their knobs, knobs and display before the look-and-feel), and the timer
// stops with its base class after them. Ticks run on this thread, so none can arrive meanwhile.
QuorvellEditor::~QuorvellEditor() { setLookAndFeel (nullptr); }

void QuorvellEditor::setupKnob (QuorvellKnob& knob, bool isDataDial)
{
    // A 270 degree sweep from lower left over the top to lower right, its gap at the bottom.
    const auto pi = juce::MathConstants<float>::pi;
    knob.setRotaryParameters (pi * 1.25f, pi * 2.75f, true);

    // Double-click or alt-click returns to the value the attachment installs (the default).
    knob.setDoubleClickReturnValue (true, 0.0);

    knob.getProperties().set ("dataDial", isDataDial);
    addAndMakeVisible (knob);
}

//==============================================================================
void QuorvellEditor::resized()
{
    // Fixed layout: the editor never changes size, so no position depends on it.
    plateArea = { 70.0f, 110.0f, 200.0f, 116.0f };
    powerLampArea = { 82.0f, 246.0f, 14.0f, 14.0f };
    display.setBounds (318, 70, 232, 244);
    spButtonArea = { 556.0f, 107.0f, 84.0f, 78.0f };
    s950ButtonArea = { 556.0f, 199.0f, 84.0f, 78.0f };

    // Two rows of three small knobs, 100 px apart across and 116 down, each legend box 104 wide,
    // centred under its knob, 6 px below it.
    struct SmallKnob
    {
        QuorvellKnob& knob;
        const char* legend;
        int x, y;
    };
    const SmallKnob smallKnobs[] = { { driveKnob, "DRIVE", 665, 91 },     { cutoffKnob, "CUTOFF", 765, 91 },
                                     { resonanceKnob, "RESONANCE", 865, 91 }, { bitsKnob, "BITS", 665, 207 },
                                     { mixKnob, "MIX", 765, 207 },          { outputKnob, "OUTPUT", 865, 207 } };
    constexpr int smallKnobSize = 74;

    knobSlots.clear();

    for (const auto& k : smallKnobs)
    {
        k.knob.setBounds (k.x, k.y, smallKnobSize, smallKnobSize);
        knobSlots.push_back ({ &k.knob, k.legend,
                               { (float) k.x - 15.0f, (float) (k.y + smallKnobSize + 6), 104.0f, 14.0f } });
    }

    rateKnob.setBounds (964, 132, 108, 108);
    dataLabelArea = { 976.0f, 114.0f, 84.0f, 14.0f };
    rateLabelArea = { 976.0f, 246.0f, 84.0f, 14.0f };

    // The cached panel holds the legends and boxes laid down here.
    panelWithSPLit = {};
    panelWithS950Lit = {};
}

//==============================================================================
void QuorvellEditor::timerCallback() { refreshFromProcessor(); }

void QuorvellEditor::refreshFromProcessor()
{
    auto& state = processorRef.parameters;

    display.rateHz = state.getRawParameterValue ("rate")->load();
    display.bits = (int) state.getRawParameterValue ("bits")->load();
    const bool spSeen = (int) state.getRawParameterValue ("mode")->load() == 0;
    display.inputLevelDb = processorRef.inputLevelDb.load (std::memory_order_relaxed);

    // Oldest first: the audio thread writes the slot at the index next.
    const int ringSize = QuorvellProcessor::scopeSize;
    const int k = processorRef.scopeWriteIndex.load (std::memory_order_relaxed);
    for (int i = 0; i < ringSize; ++i)
        display.scopePoints[i] = processorRef.scopeRing[(size_t) ((k + i) % ringSize)].load (std::memory_order_relaxed);
    display.scopePointCount = ringSize;

    display.repaint();

    // A mode change made elsewhere (automation, a restored state) reaches the buttons here.
    if (modeIsSP != spSeen)
    {
        modeIsSP = spSeen;
        repaint (modeButtonRepaintArea());
    }
}

juce::Rectangle<int> QuorvellEditor::modeButtonRepaintArea() const
{
    // Wide enough for the lit button's glow and both shadows.
    return spButtonArea.getUnion (s950ButtonArea).expanded (10.0f).toNearestInt();
}

void QuorvellEditor::mouseDown (const juce::MouseEvent& e)
{
    auto* mode = processorRef.parameters.getParameter ("mode");
    if (mode == nullptr)
        return;

    // Any button and any modifiers select; one value change for the host, no gesture around it.
    if (spButtonArea.contains (e.position))
    {
        mode->setValueNotifyingHost (0.0f);
        modeIsSP = true;
    }
    else if (s950ButtonArea.contains (e.position))
    {
        mode->setValueNotifyingHost (1.0f);
        modeIsSP = false;
    }
    else
    {
        return;
    }

    repaint (modeButtonRepaintArea());
}

//==============================================================================
juce::Font QuorvellEditor::bigFont (float height) const
{
    // Without the embedded face the panel still reads, in the system's bold sans of that height.
    if (bigTypeface == nullptr)
        return juce::Font (height, juce::Font::bold);

    return fontFromTypeface (bigTypeface, height);
}

juce::Font QuorvellEditor::monoFont (float height, bool bold) const
{
    const auto& typeface = bold ? monoBoldTypeface : monoTypeface;

    if (typeface == nullptr)
        return juce::Font (juce::Font::getDefaultMonospacedFontName(), height,
                           bold ? juce::Font::bold : juce::Font::plain);

    return fontFromTypeface (typeface, height);
}

void QuorvellEditor::paint (juce::Graphics& g)
{
    // The panel is drawn once per look and scale and copied from then on, wherever a copy gives
    // the device the pixels that drawing would; elsewhere the panel is drawn.
    const auto device = DevicePixels::of (g);
    if (! device || getWidth() <= 0 || getHeight() <= 0 || ! device->coversWholePixels (getWidth(), getHeight()))
    {
        paintPanel (g);
        return;
    }

    const auto& panel = panelImageFor (modeIsSP, *device);
    device->copy (g, panel, panel.getBounds());
}

const juce::Image& QuorvellEditor::panelImageFor (bool spLit, const DevicePixels& device)
{
    // One scale is kept: a window moved to a screen of another scale draws both looks again.
    if (! panelScale || ! panelScale->keepsPicturesFor (device))
    {
        panelWithSPLit = {};
        panelWithS950Lit = {};
        panelScale = device;
    }

    auto& cached = spLit ? panelWithSPLit : panelWithS950Lit;
    const auto bounds = device.imageBounds (getWidth(), getHeight());

    if (! cached.isValid() || cached.getBounds() != bounds)
    {
        // The panel is opaque everywhere, so it is copied, not blended, in the device's format.
        cached = juce::Image (device.keptFormat(), bounds.getWidth(), bounds.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics cg (cached);
        cg.addTransform (device.imageTransform());

        const juce::ScopedValueSetter<bool> lit (modeIsSP, spLit);
        paintPanel (cg);
    }

    return cached;
}

void QuorvellEditor::paintPanel (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto black = juce::Colours::black;
    const auto white = juce::Colours::white;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // Panel face, darker towards the bottom.
    {
        juce::ColourGradient face (MP::panelTop, 0.0f, 0.0f, MP::panelBot, 0.0f, h, false);
        face.addColour (0.5, juce::Colour (0xff2a2d33));
        g.setGradientFill (face);
        g.fillRect (0.0f, 0.0f, w, h);
    }

    // Sheen over the top third.
    g.setGradientFill (
        juce::ColourGradient (white.withAlpha ((juce::uint8) 0x12), 0.0f, 0.0f, juce::Colours::transparentBlack, 0.0f, 0.32f * h, false));
    g.fillRect (0.0f, 0.0f, w, 0.32f * h);

    // Brushed lines: fixed seed, so every paint (and every partial repaint) draws the same lines.
    {
        juce::Random random ((juce::int64) 0x9e3779b9);
        for (float y = 2.0f; y < h; y += 2.0f)
        {
            const auto alpha = random.nextFloat() * 0.02f + 0.012f;
            const auto colour = random.nextBool() ? white : black;
            g.setColour (colour.withAlpha (alpha));
            g.drawHorizontalLine ((int) y, 0.0f, w);
        }
    }

    // Darkened corners, each fading out at the window centre.
    for (const auto corner : { juce::Point<float> (0.0f, 0.0f), { w, 0.0f }, { 0.0f, h }, { w, h } })
    {
        g.setGradientFill (juce::ColourGradient (black.withAlpha ((juce::uint8) 0x4c), corner.x, corner.y,
                                                 juce::Colours::transparentBlack, w / 2.0f, h / 2.0f, true));
        g.fillRect (0.0f, 0.0f, w, h);
    }

    // Rack ears.
    constexpr float earWidth = 48.0f;
    g.setGradientFill (juce::ColourGradient (MP::earTop, 0.0f, 0.0f, MP::earBot, 0.0f, h, false));
    g.fillRect (0.0f, 0.0f, earWidth, h);
    g.fillRect (w - earWidth, 0.0f, earWidth, h);

    for (const auto x : { earWidth, w - earWidth })
    {
        g.setColour (MP::grooveDark);
        g.drawLine (x, 8.0f, x, h - 8.0f, 1.6f);
        g.setColour (MP::grooveLite.withAlpha ((juce::uint8) 0x66));
        g.drawLine (x + 1.5f, 8.0f, x + 1.5f, h - 8.0f, 0.7f);
    }

    drawScrew (g, 24.0f, 30.0f, 7.0f);
    drawScrew (g, w - 24.0f, 30.0f, 7.0f);
    drawScrew (g, 24.0f, h - 30.0f, 7.0f);
    drawScrew (g, w - 24.0f, h - 30.0f, 7.0f);

    // Recessed frame.
    {
        const juce::Rectangle<float> frame (54.0f, 8.0f, w - 108.0f, h - 16.0f);
        g.setColour (MP::grooveDark);
        g.drawRoundedRectangle (frame, 4.0f, 1.4f);
        g.setColour (MP::grooveLite.withAlpha ((juce::uint8) 0x59));
        g.drawRoundedRectangle (frame.reduced (1.4f), 3.0f, 0.7f);
    }

    // Dividers between plate, display, buttons and knobs.
    for (const auto x : { 304.0f, 556.0f, 648.0f })
    {
        g.setColour (MP::grooveDark);
        g.drawLine (x, 18.0f, x, h - 44.0f, 1.4f);
        g.setColour (MP::grooveLite.withAlpha ((juce::uint8) 0x40));
        g.drawLine (x + 1.4f, 18.0f, x + 1.4f, h - 44.0f, 0.6f);
    }

    // Soft shadows: five stacked layers, darkest along the edge, 2.2 px down.
    {
        const std::pair<juce::Rectangle<float>, float> casters[] = {
            { display.getBounds().toFloat(), 9.0f }, { plateArea, 5.0f }, { spButtonArea, 6.0f }, { s950ButtonArea, 6.0f }
        };
        for (const auto& [area, cornerBase] : casters)
            for (const auto spread : { 8.0f, 6.4f, 4.8f, 3.2f, 1.6f })
            {
                g.setColour (black.withAlpha ((juce::uint8) 0x0e));
                g.fillRoundedRectangle (area.expanded (spread).translated (0.0f, 2.2f), cornerBase + spread);
            }
    }

    if (logoImage.isValid())
        paintLogo (g);

    // Logo plate.
    g.setGradientFill (juce::ColourGradient (MP::plateTop, plateArea.getX(), plateArea.getY(), MP::plateBot,
                                             plateArea.getX(), plateArea.getBottom(), false));
    g.fillRoundedRectangle (plateArea, 5.0f);

    // Plate texture: rectangular clip, so the end rows also cross the corners outside the arcs.
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (plateArea.getSmallestIntegerContainer());

        juce::Random random ((juce::int64) 0x51ed270b);
        for (float y = plateArea.getY() + 2.0f; y < plateArea.getBottom(); y += 2.0f)
        {
            const auto colour = random.nextBool() ? white : black;
            const auto alpha = random.nextFloat() * 0.04f + 0.04f;
            g.setColour (colour.withAlpha (alpha));
            g.drawHorizontalLine ((int) y, plateArea.getX(), plateArea.getRight());
        }
    }

    g.setColour (MP::plateEdge);
    g.drawRoundedRectangle (plateArea, 5.0f, 1.2f);
    g.setColour (MP::plateHi.withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (plateArea.reduced (1.5f), 4.0f, 0.6f);

    drawScrew (g, plateArea.getX() + 16.0f, plateArea.getY() + 16.0f, 5.0f);
    drawScrew (g, plateArea.getRight() - 16.0f, plateArea.getY() + 16.0f, 5.0f);
    drawScrew (g, plateArea.getX() + 16.0f, plateArea.getBottom() - 16.0f, 5.0f);
    drawScrew (g, plateArea.getRight() - 16.0f, plateArea.getBottom() - 16.0f, 5.0f);

    // Engraved plate texts: a light copy one pixel lower, then the ink.
    {
        auto inner = plateArea.reduced (12.0f, 20.0f);
        const auto engrave = [&g] (const juce::String& text, juce::Rectangle<float> row, juce::uint8 inkAlpha)
        {
            g.setColour (MP::plateHi.withAlpha ((juce::uint8) 0x73));
            g.drawText (text, row.translated (0.0f, 1.0f), juce::Justification::centred, true);
            g.setColour (MP::plateInk.withAlpha (inkAlpha));
            g.drawText (text, row, juce::Justification::centred, true);
        };

        const auto title = inner.removeFromTop (30.0f);
        g.setFont (bigFont (26.0f));
        engrave ("QUORVELL", title, 0xff);

        const auto subtitle = inner.removeFromTop (11.0f);
        g.setFont (monoFont (7.5f, false));
        engrave ("12-BIT SAMPLING PROCESSOR", subtitle, 0xcc);

        const auto rule = inner.removeFromTop (8.0f);
        g.setColour (MP::plateInk.withAlpha ((juce::uint8) 0x59));
        g.drawLine (rule.getX() + 8.0f, rule.getCentreY(), rule.getRight() - 8.0f, rule.getCentreY(), 1.0f);

        const auto credit = inner.removeFromTop (11.0f);
        g.setFont (monoFont (7.0f, false));
        engrave ("Inspired by Odvar Vandrell", credit, 0xb2);
    }

    // Power lamp, always lit: glow, rim, disc, hot centre.
    g.setColour (MP::lampRed.withAlpha ((juce::uint8) 0x47));
    g.fillEllipse (powerLampArea.expanded (3.5f));
    g.setColour (MP::lampRedDeep);
    g.fillEllipse (powerLampArea);
    g.setColour (MP::lampRed);
    g.fillEllipse (powerLampArea.reduced (1.5f));
    g.setColour (MP::lampHot);
    g.fillEllipse (powerLampArea.reduced (3.5f));

    g.setFont (monoFont (10.0f, false));
    g.setColour (MP::labelDim);
    g.drawText ("POWER", (int) (powerLampArea.getRight() + 8.0f), (int) (powerLampArea.getY() - 2.0f), 70,
                (int) (powerLampArea.getHeight() + 4.0f), juce::Justification::centredLeft, true);
    g.drawText ("MODE", (int) spButtonArea.getX(), (int) (spButtonArea.getY() - 16.0f), (int) spButtonArea.getWidth(), 12,
                juce::Justification::centred, true);

    drawMembrane (g, spButtonArea, "SP", modeIsSP);
    drawMembrane (g, s950ButtonArea, "S950", ! modeIsSP);

    g.setFont (monoFont (11.0f, true));
    g.setColour (MP::label);
    for (const auto& slot : knobSlots)
        g.drawText (slot.labelText, slot.labelBounds, juce::Justification::centred, true);

    g.setFont (monoFont (10.0f, false));
    g.setColour (MP::labelDim);
    g.drawText ("DATA", dataLabelArea, juce::Justification::centred, true);
    g.setFont (monoFont (11.0f, true));
    g.setColour (MP::label);
    g.drawText ("RATE", rateLabelArea, juce::Justification::centred, true);
}

void QuorvellEditor::paintLogo (juce::Graphics& g)
{
    // Images are drawn with the current colour's alpha, which the shadows left faint.
    g.setOpacity (1.0f);

    // The logo fills the height above the plate (8 px gap below, 14 px margin above) unless that
    // would make it wider than 92 % of the plate.
    const auto aspect = (float) logoImage.getWidth() / (float) logoImage.getHeight();
    const auto lw = juce::jmin ((plateArea.getY() - 8.0f - 14.0f) * aspect, plateArea.getWidth() * 0.92f);
    const auto lh = lw / aspect;
    const int scaledWidth = juce::jmax (1, (int) lw);
    const int scaledHeight = juce::jmax (1, (int) lh);

    // Rescaling and blurring are the dearest steps of the panel; the layout is fixed, so the
    // scaled logo is made once.
    if (scaledLogo.getWidth() != scaledWidth || scaledLogo.getHeight() != scaledHeight)
        scaledLogo = logoImage.rescaled (scaledWidth, scaledHeight, juce::Graphics::highResamplingQuality);

    const int ix = (int) (plateArea.getCentreX() - lw / 2.0f);
    const int iy = (int) (plateArea.getY() - lh - 8.0f);

    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (ix, iy);
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x80), 6, { 0, 3 }).drawForImage (g, scaledLogo);
    }

    g.drawImageAt (scaledLogo, ix, iy);
}

void QuorvellEditor::drawScrew (juce::Graphics& g, float cx, float cy, float r)
{
    const juce::Rectangle<float> head (cx - r, cy - r, 2.0f * r, 2.0f * r);

    // Lit from the top left.
    g.setGradientFill (juce::ColourGradient (MP::knobLite, cx - r, cy - r, MP::knobEdge, cx + r, cy + r, false));
    g.fillEllipse (head);

    g.setColour (MP::grooveDark);
    g.drawEllipse (head, 1.0f);
    g.drawLine (cx - 0.55f * r, cy - 0.25f * r, cx + 0.55f * r, cy + 0.25f * r, 1.3f);
}

void QuorvellEditor::drawMembrane (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool lit)
{
    g.setColour (MP::grooveDark);
    g.fillRoundedRectangle (r.expanded (1.0f), 7.0f);

    juce::Colour textColour;

    if (lit)
    {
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
        g.setGradientFill (
            juce::ColourGradient (MP::knobEdge, r.getX(), r.getY(), juce::Colour (0xff1c1e22), r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (MP::grooveDark);
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
        textColour = MP::labelDim;
    }

    // Longer legends get the smaller size so "S950" fits beside "SP".
    g.setFont (bigFont (text.length() >= 3 ? 16.0f : 21.0f));
    g.setColour (textColour);
    g.drawText (text, r, juce::Justification::centred, true);

    // The LED, with a halo over it when lit.
    g.setColour (lit ? MP::phosphorHi : juce::Colour (0xff3b3f46));
    g.fillEllipse (r.getCentreX() - 2.5f, r.getBottom() - 12.0f, 5.0f, 5.0f);

    if (lit)
    {
        g.setColour (MP::phosphor.withAlpha ((juce::uint8) 0x4c));
        g.fillEllipse (r.getCentreX() - 4.5f, r.getBottom() - 14.0f, 9.0f, 9.0f);
    }
}
