#include "editor/VFDDisplay.h"

#include "editor/FontFromTypeface.h"
#include "editor/MP.h"

#include <cmath>
#include <cstring>

VFDDisplay::VFDDisplay()
{
    // A passive readout: clicks go through to the editor underneath.
    setInterceptsMouseClicks (false, false);
}

VFDDisplay::~VFDDisplay() = default;

//==============================================================================
void VFDDisplay::paint (juce::Graphics& g)
{
    const auto pixelForPixel = PhosphorGlow::drawsPixelForPixel (g);

    paintGlass (g, pixelForPixel);
    layOut();

    // Ghost pass: what is off stays faintly visible through the glass.
    drawDigitsPass (g, false, MP::phosphorGhost);
    drawMeterPass (g, false);

    if (getWidth() > 0 && getHeight() > 0)
    {
        // While audio plays, only the meter and the scope move from one paint to the next, so
        // the glow is drawn and blurred again only around them.
        const auto drawLit = [this] (juce::Graphics& litGraphics) { drawBright (litGraphics); };
        juce::RectangleList<int> changed;
        if (litChangedOnlyIn (changed))
            glow.renderChanged (getWidth(), getHeight(), changed, drawLit);
        else
            glow.render (getWidth(), getHeight(), drawLit);
        glow.drawGlow (g);
    }

    // Sharp pass. It is drawn again rather than copied from the glow's lit layer: where the
    // display sits at an offset, the shapes land on other sub-pixel positions and their edges
    // would differ.
    drawBright (g);

    paintEdge (g);
}

juce::Rectangle<float> VFDDisplay::glassArea() const { return getLocalBounds().toFloat().reduced (4.0f); }

void VFDDisplay::paintGlass (juce::Graphics& g, bool pixelForPixel)
{
    // Inside the rim's rounded corners every pixel of the glass is opaque and depends only on the
    // size, so it is drawn once into an image and copied; the corners, where the panel shows
    // through, are drawn every time. Copying is exact only in the unscaled software renderer.
    constexpr int rimCorner = 9;
    const auto width = getWidth(), height = getHeight();
    if (! pixelForPixel || width < 2 * rimCorner || height < 2 * rimCorner)
    {
        paintGlassLayers (g);
        return;
    }

    if (glassCache.getWidth() != width || glassCache.getHeight() != height)
    {
        glassCache = juce::Image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics cacheGraphics (glassCache);
        paintGlassLayers (cacheGraphics);
    }

    juce::RectangleList<int> corners;
    for (auto corner : { juce::Point<int> (0, 0), juce::Point<int> (width - rimCorner, 0),
                         juce::Point<int> (0, height - rimCorner), juce::Point<int> (width - rimCorner, height - rimCorner) })
        corners.addWithoutMerging ({ corner.x, corner.y, rimCorner, rimCorner });

    g.saveState();
    for (const auto& corner : corners)
        g.excludeClipRegion (corner);
    g.drawImageAt (glassCache, 0, 0);
    g.restoreState();

    // The top corners, then the bottom ones. The renderer builds each shape only as far as the
    // clip's bounds reach, so two strips of the corners' height cost far less than the four
    // corners at once, whose bounds are the whole display. The strips keep the full width:
    // the renderer pulls a shape's edges beyond the clip's sides onto them, and only the
    // display's own sides put them where the whole paint does.
    for (const auto top : { 0, height - rimCorner })
    {
        g.saveState();
        g.reduceClipRegion (0, top, width, rimCorner);
        g.excludeClipRegion ({ rimCorner, top, width - 2 * rimCorner, rimCorner });
        paintGlassLayers (g);
        g.restoreState();
    }
}

void VFDDisplay::paintGlassLayers (juce::Graphics& g)
{
    const auto glass = glassArea();

    // Black rim around the glass.
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 9.0f);

    // Glass, darker towards the lower right.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0a1014), glass.getTopLeft(),
                                             MP::glass, glass.getBottomRight(), false));
    g.fillRoundedRectangle (glass, 7.0f);

    // Vignette: the corners of the tube fall off into black.
    const auto centre = glass.getCentre();
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, centre,
                                             juce::Colours::black.withAlpha ((juce::uint8) 0x8c),
                                             { glass.getX(), centre.y }, true));
    g.fillRoundedRectangle (glass, 7.0f);

    // Scanlines every third row.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x47));
    for (float y = glass.getY(); y < glass.getBottom(); y += 3.0f)
        g.drawHorizontalLine ((int) y, glass.getX(), glass.getRight());

    // A broad reflection over the upper glass; it spills onto the rim on purpose.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0b));
    g.fillEllipse (glass.getX() - 0.25f * glass.getWidth(), glass.getY() - 0.52f * glass.getHeight(),
                   1.5f * glass.getWidth(), 0.72f * glass.getHeight());
}

void VFDDisplay::layOut()
{
    inner = glassArea();

    rateX = inner.getX() + 18.0f;
    rateY = inner.getY() + 28.0f;
    rateCellW = 30.0f;
    rateCellH = 46.0f;
    rateSeg = 7.0f;
    rateGap = 8.0f;

    bitsY = inner.getY() + 118.0f;
    bitsX = inner.getX() + 18.0f;
    bitsCellW = 24.0f;
    bitsCellH = 36.0f;
    bitsSeg = 6.0f;
    bitsGap = 7.0f;

    meterX = inner.getRight() - 94.0f;
    meterY = bitsY + 4.0f;
    meterW = inner.getRight() - 14.0f - meterX;
    meterH = 14.0f;

    scopeX = inner.getX() + 18.0f;
    scopeY = inner.getBottom() - 46.0f;
    scopeW = inner.getWidth() - 32.0f;
    scopeH = 34.0f;

    meterLabelY = bitsY - 14.0f;
    scopeLabelY = inner.getBottom() - 60.0f;
}

void VFDDisplay::paintEdge (juce::Graphics& g)
{
    g.setColour (MP::glassEdge);
    g.drawRoundedRectangle (inner, 7.0f, 1.0f);
}

//==============================================================================
juce::String VFDDisplay::rateText() const
{
    // The quotient is taken in single precision on purpose: 39995 Hz reads 39.99, as it always has.
    return juce::String (rateHz / 1000.0f, 2);
}

juce::String VFDDisplay::bitsText() const { return juce::String (bits); }

void VFDDisplay::drawDigitsPass (juce::Graphics& g, bool lit, juce::Colour colour)
{
    g.setColour (colour);
    drawSegString (g, rateText(), rateX, rateY, rateCellW, rateCellH, rateSeg, rateGap, lit);
    drawSegString (g, bitsText(), bitsX, bitsY, bitsCellW, bitsCellH, bitsSeg, bitsGap, lit);
}

namespace
{
constexpr int numBars = 12;
}

int VFDDisplay::litBarCount() const
{
    constexpr float floorDb = -48.0f; // 4 dB a bar up to 0 dB

    auto fraction = juce::jlimit (0.0f, 1.0f, (inputLevelDb - floorDb) / -floorDb);
    if (std::isnan (fraction))
        fraction = 0.0f; // an unusable level lights nothing

    // Half a bar rounds up (-46 dB lights one bar, -2 dB all twelve), hence lround, not roundToInt.
    return (int) std::lround ((float) numBars * fraction);
}

void VFDDisplay::drawMeterPass (juce::Graphics& g, bool lit)
{
    constexpr float barSpacing = 3.0f;
    const auto litBars = litBarCount();

    const auto barW = (meterW - barSpacing * (numBars - 1)) / (float) numBars;
    const auto pitch = barW + barSpacing;

    if (lit)
    {
        g.setColour (MP::phosphor);
        for (int i = 0; i < litBars; ++i)
            g.fillRect (meterX + (float) i * pitch, meterY, barW, meterH);
    }
    else
    {
        // Ghost bars are half height, centred on where the lit bar would be.
        g.setColour (MP::phosphorGhost);
        for (int i = juce::jmax (0, litBars); i < numBars; ++i)
            g.fillRect (meterX + (float) i * pitch, meterY + 0.25f * meterH, barW, 0.5f * meterH);
    }
}

bool VFDDisplay::litChangedOnlyIn (juce::RectangleList<int>& changed)
{
    const auto previous = litDrawnFrom;
    auto& now = litDrawnFrom;
    now.bounds = getLocalBounds();
    now.rate = rateText();
    now.bits = bitsText();
    now.regular = monoTypeface;
    now.bold = monoBoldTypeface;
    now.litBars = litBarCount();
    now.scopeCount = juce::jmin (scopePointCount, (int) juce::numElementsInArray (scopePoints));
    std::copy (std::begin (scopePoints), std::end (scopePoints), std::begin (now.scope));

    if (now.bounds != previous.bounds || now.rate != previous.rate || now.bits != previous.bits
        || now.regular != previous.regular || now.bold != previous.bold)
        return false;

    // Everything the meter and the scope light stays inside their areas: the scope's trace and
    // dots keep clear of its edges by more than the stroke's and dots' half widths.
    if (now.litBars != previous.litBars)
        changed.add (juce::Rectangle<float> (meterX, meterY, meterW, meterH).getSmallestIntegerContainer().expanded (1));

    // Compared bit for bit, as the dots compare the stored values.
    if (now.scopeCount != previous.scopeCount
        || std::memcmp (now.scope, previous.scope, sizeof (float) * (size_t) juce::jmax (0, now.scopeCount)) != 0)
        changed.add (juce::Rectangle<float> ({ scopeX, scopeY }, { scopeX + scopeW, scopeY + scopeH }) // scopeW < 0 when narrow
                         .getSmallestIntegerContainer()
                         .expanded (3));

    return true;
}

void VFDDisplay::drawBright (juce::Graphics& g, Dots dots)
{
    // Legends.
    constexpr float legendW = 90.0f, legendH = 12.0f;
    g.setColour (MP::phosphor.withAlpha ((juce::uint8) 0xd9));
    g.setFont (mono (10.0f, false));
    const auto legend = [&g] (const char* text, float x, float y)
    { g.drawText (text, juce::Rectangle<float> (x, y, legendW, legendH), juce::Justification::topLeft, true); };
    legend ("RATE", rateX, inner.getY() + 12.0f);
    legend ("BITS", bitsX, bitsY - 14.0f);
    legend ("IN", meterX - 22.0f, meterLabelY);
    legend ("S/H", rateX, scopeLabelY);

    drawDigitsPass (g, true, MP::phosphor);

    // "kHz" follows the rate digits, so it moves left when the rate has one digit fewer.
    float rateWidth = 0.0f;
    const auto rate = rateText();
    for (auto p = rate.getCharPointer(); ! p.isEmpty();)
        rateWidth += (p.getAndAdvance() == '.' ? rateSeg : rateCellW) + rateGap;

    g.setColour (MP::phosphor);
    g.setFont (mono (15.0f, true));
    g.drawText ("kHz", juce::Rectangle<float> (rateX + rateWidth + 8.0f, rateY + rateCellH - 20.0f, 42.0f, 18.0f),
                juce::Justification::centredLeft, true);

    drawMeterPass (g, true);

    // Scope: each held value is a flat run one step wide, joined to the next by a riser.
    const auto n = juce::jmin (scopePointCount, (int) juce::numElementsInArray (scopePoints));
    if (n < 2)
        return;

    const auto step = scopeW / (float) n;
    const auto yOf = [this] (float v)
    {
        const auto clamped = std::isnan (v) ? 0.0f : juce::jlimit (-1.0f, 1.0f, v);
        return scopeY + scopeH * (0.5f - 0.42f * clamped);
    };

    juce::Path trace;
    trace.startNewSubPath (scopeX, yOf (scopePoints[0]));
    for (int i = 0; i < n; ++i)
    {
        trace.lineTo (scopeX + (float) i * step, yOf (scopePoints[i]));
        trace.lineTo (scopeX + (float) (i + 1) * step, yOf (scopePoints[i]));
    }

    g.setColour (MP::phosphor);
    g.strokePath (trace, juce::PathStrokeType (2.0f));

    // A dot where a new held value begins; compared as stored, so 3 after 1 still gets one.
    constexpr float dotSize = 3.2f;
    const auto dotAt = [&] (int i)
    {
        return juce::Rectangle<float> (scopeX + (float) (i + 1) * step - 0.5f * dotSize,
                                       yOf (scopePoints[i + 1]) - 0.5f * dotSize, dotSize, dotSize);
    };

    if (dots == Dots::oneFillEach)
    {
        for (int i = 0; i + 1 < n; ++i)
            if (scopePoints[i + 1] != scopePoints[i])
                g.fillEllipse (dotAt (i));
        return;
    }

    // Every fill has a fixed cost far above what one small dot covers, so dots that share no pixel
    // go into one fill: the renderer gives each pixel of it the coverage of the one dot there.
    // Where two dots share pixels, the later one must still land on top, as the order of the
    // blends shows in the last bit, so it goes into a later fill than every earlier dot it touches.
    dotFills.clearQuick();
    dotLayers.clearQuick();
    for (int i = 0; i + 1 < n; ++i)
    {
        if (scopePoints[i + 1] == scopePoints[i])
            continue;

        const auto area = dotAt (i);
        const auto pixels = area.getSmallestIntegerContainer();
        int layer = 0;
        for (const auto& earlier : dotLayers)
            if (earlier.pixels.intersects (pixels))
                layer = juce::jmax (layer, earlier.layer + 1);
        dotLayers.add ({ pixels, layer });

        if (layer == dotFills.size())
            dotFills.add ({});
        dotFills.getReference (layer).addEllipse (area);
    }

    for (const auto& fill : dotFills)
        g.fillPath (fill);
}

juce::Font VFDDisplay::mono (float size, bool bold) const
{
    if (const auto& typeface = bold ? monoBoldTypeface : monoTypeface)
        return fontFromTypeface (typeface, size);

    return juce::Font (juce::Font::getDefaultMonospacedFontName(), bold ? "Bold" : "Regular", size);
}

//==============================================================================
void VFDDisplay::drawSegString (juce::Graphics& g, const juce::String& text, float x, float y,
                                float cellW, float cellH, float seg, float gap, bool lit)
{
    // Segments a (top), b, c (right, top to bottom), d (bottom), e, f (left, bottom to top), g (middle):
    // bit 0 is a, bit 6 is g.
    const auto maskOf = [] (juce::juce_wchar c) -> int
    {
        static constexpr int digitMasks[] = { 0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f };
        if (c >= '0' && c <= '9')
            return digitMasks[c - '0'];
        return c == '-' ? 0x40 : 0;
    };

    auto pen = x;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '.')
        {
            // The point is a dot on the cell's bottom edge and has no ghost.
            if (lit)
                g.fillEllipse (pen, y + cellH - seg, seg, seg);
            pen += seg + gap;
            continue;
        }

        const auto mask = maskOf (c);
        const auto i = 0.55f * seg; // segments stop short of the corners so they never touch
        const auto mid = y + 0.5f * cellH;
        const auto right = pen + cellW;
        const auto bottom = y + cellH;

        const float ends[7][4] = {
            { pen + i, y, right - i, y },           // a
            { right, y + i, right, mid - i },       // b
            { right, mid + i, right, bottom - i },  // c
            { pen + i, bottom, right - i, bottom }, // d
            { pen, mid + i, pen, bottom - i },      // e
            { pen, y + i, pen, mid - i },           // f
            { pen + i, mid, right - i, mid },       // g
        };

        // The lit pass draws the segments that are on, the ghost pass the ones that are off. A
        // segment wholly outside the clip (when only the glow's changed areas are drawn again)
        // would draw nothing, so its outline is not built.
        for (int s = 0; s < 7; ++s)
            if (((mask >> s) & 1) == (lit ? 1 : 0)
                && g.clipRegionIntersects (juce::Rectangle<float> ({ ends[s][0], ends[s][1] }, { ends[s][2], ends[s][3] })
                                               .expanded (seg)
                                               .getSmallestIntegerContainer()))
                segLine (g, ends[s][0], ends[s][1], ends[s][2], ends[s][3], seg);

        pen += cellW + gap;
    }
}

void VFDDisplay::segLine (juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness)
{
    juce::Path line;
    line.startNewSubPath (x1, y1);
    line.lineTo (x2, y2);
    g.strokePath (line, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}
