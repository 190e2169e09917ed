#include "editor/VFDDisplay.h"

#include "editor/FontFromTypeface.h"
#include "editor/MP.h"

#include <algorithm>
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
    layOut();

    const auto device = DevicePixels::of (g);
    if (device && getWidth() > 0 && getHeight() > 0 && device->coversWholePixels (getWidth(), getHeight())
        && device->originPixel().x >= 0 && device->originPixel().y >= 0 && cornersShowOnlyGlass())
        paintFromPicture (g, *device);
    else
        paintLayers (g);
}

void VFDDisplay::paintLayers (juce::Graphics& g)
{
    paintGlassLayers (g);
    updateGlow (currentLook());
    paintReadouts (g);
    paintEdge (g);
}

void VFDDisplay::updateGlow (const Look& look)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // While audio plays, only the meter and the scope move from one paint to the next, so the
    // glow is drawn and blurred again only around them.
    const auto drawLit = [this] (juce::Graphics& litGraphics) { drawBright (litGraphics); };
    juce::RectangleList<int> changed;
    if (litChangedOnlyIn (litDrawnFrom, look, changed))
        glow.renderChanged (getWidth(), getHeight(), changed, drawLit);
    else
        glow.render (getWidth(), getHeight(), drawLit);
    litDrawnFrom = look;
}

void VFDDisplay::paintReadouts (juce::Graphics& g)
{
    // Ghost pass: what is off stays faintly visible through the glass.
    drawDigitsPass (g, false, MP::phosphorGhost);
    drawMeterPass (g, false);

    if (getWidth() > 0 && getHeight() > 0)
        glow.drawGlow (g);

    // Sharp pass, drawn again rather than copied from the glow's lit layer, whose shapes lie on
    // the component's pixels, not the device's.
    drawBright (g);
}

namespace
{
constexpr int rimCorner = 9; // the rim's corner radius: outside the corners the display is opaque
}

bool VFDDisplay::cornersShowOnlyGlass() const
{
    // The rim's corners are drawn on the panel every time; only the glass and its edge may reach
    // them. Everything else lies between the top legends and the scope, and its glow reaches the
    // blur's radius further, one pixel more where the glow is scaled.
    const auto reach = (float) (PhosphorGlow::radius + 1);
    const auto top = std::min ({ inner.getY() + 12.0f, rateY, bitsY - 14.0f, meterLabelY, scopeLabelY }) - reach;
    const auto bottom = std::max ({ scopeY + scopeH, bitsY + bitsCellH + bitsSeg, meterY + meterH, scopeLabelY + 12.0f,
                                    rateY + rateCellH + rateSeg }) + reach;
    return top >= (float) (rimCorner + 1) && bottom <= (float) (getHeight() - rimCorner - 1);
}

void VFDDisplay::paintFromPicture (juce::Graphics& g, const DevicePixels& device)
{
    // The finished display is kept at the device's scale with the values it shows, and copied
    // while they stay the same, as they do with the editor open and nothing playing.
    if (! pictureScale || ! pictureScale->keepsPicturesFor (device))
    {
        glassCache = {};
        picture = {};
        pictureView = {};
        opaquePicture = {};
        stillPicture = {};
        pictureScale = device;
    }

    const auto look = currentLook();
    const auto bounds = device.imageBounds (getWidth(), getHeight());
    const auto sameArea = pictureView.isValid() && pictureArea == bounds + device.originPixel();
    if (! sameArea || ! (look == pictureLook))
    {
        // While audio plays only the meter and the scope move: the rest of the picture stays as
        // it was last drawn whole, and only around them is it drawn again.
        if (sameArea && stillPicture.getBounds() == bounds && showSameText (stillLook, look))
        {
            updateGlow (look);
            redrawMovingParts (device);
        }
        else
        {
            drawPicture (device, look);
        }
        pictureLook = look;
    }

    // Within the rim's corners the panel shows through, so only the rest is copied: the rows
    // between the corners' strips and each strip's middle, as the renderer clips the strips.
    const auto width = getWidth(), height = getHeight();
    const auto topStrip = device.imageAreaClippedTo ({ 0, 0, width, rimCorner });
    const auto bottomStrip = device.imageAreaClippedTo ({ 0, height - rimCorner, width, rimCorner });
    device.copy (g, opaquePicture, bounds.withTop (topStrip.getBottom()).withBottom (bottomStrip.getY()));
    for (const auto top : { 0, height - rimCorner })
        device.copy (g, opaquePicture, device.imageAreaExcluding ({ rimCorner, top, width - 2 * rimCorner, rimCorner }));

    // The corners themselves: the top ones, then the bottom ones. The renderer builds each shape
    // only as far as the clip's bounds reach, so two strips of the corners' height cost far less
    // than the four corners at once, whose bounds are the whole display. The strips keep the
    // full width: the renderer pulls a shape's edges beyond the clip's sides onto them, and only
    // the display's own sides put them where the whole paint does.
    for (const auto top : { 0, height - rimCorner })
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (0, top, width, rimCorner);
        g.excludeClipRegion ({ rimCorner, top, width - 2 * rimCorner, rimCorner });
        paintGlassLayers (g);
        paintEdge (g);
    }
}

void VFDDisplay::drawPicture (const DevicePixels& device, const Look& look)
{
    const auto bounds = device.imageBounds (getWidth(), getHeight());

    // Inside the rim's corners every pixel of the glass is opaque and depends only on the size.
    if (glassCache.getBounds() != bounds)
    {
        glassCache = juce::Image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics glassGraphics (glassCache);
        glassGraphics.addTransform (device.imageTransform());
        paintGlassLayers (glassGraphics);
    }

    const auto area = bounds + device.originPixel();
    if (picture.getWidth() < area.getRight() || picture.getHeight() < area.getBottom())
        picture = juce::Image (juce::Image::ARGB, area.getRight(), area.getBottom(), false, juce::SoftwareImageType());
    if (pictureView.getBounds() != bounds || pictureArea != area)
    {
        pictureView = picture.getClippedImage (area);
        pictureArea = area;
    }

    DevicePixels::copyPixels (glassCache, {}, pictureView, bounds);
    updateGlow (look);
    drawReadoutsInto (device, bounds);

    keepOpaque (device, bounds);
    if (stillPicture.getBounds() != bounds)
        stillPicture = juce::Image (device.keptFormat(), bounds.getWidth(), bounds.getHeight(), false, juce::SoftwareImageType());
    DevicePixels::copyPixels (opaquePicture, {}, stillPicture, bounds);
    stillLook = look;
}

void VFDDisplay::drawReadoutsInto (const DevicePixels& device, juce::Rectangle<int> part)
{
    // The readouts are drawn where the device has the display, through the device's own
    // transform: their edges then fall on the device's pixels to the last bit.
    juce::Graphics pictureGraphics (picture);
    pictureGraphics.reduceClipRegion (part + pictureArea.getPosition());
    pictureGraphics.addTransform (device.deviceTransform());
    paintReadouts (pictureGraphics);
    paintEdge (pictureGraphics);
}

void VFDDisplay::redrawMovingParts (const DevicePixels& device)
{
    // A changed lit pixel moves the glow up to the blur's radius away, and a scaled glow's
    // interpolation reaches one pixel further. The renderer treats the clip's top and bottom
    // exactly; beyond its sides, where nothing the meter and scope areas hold reaches, a shape's
    // edges are pulled onto them, which leaves the pixels inside as they were. A scaled glow's
    // rows, though, start where the clip does, and only at a power-of-two scale does every pixel
    // take its source position to the last bit wherever that is: at other scales whole rows are
    // drawn again. Both areas are drawn on every change, since the rest comes from the picture
    // last drawn whole.
    const auto reach = PhosphorGlow::radius + 1;
    const auto bounds = pictureView.getBounds();
    juce::RectangleList<int> moving;
    for (const auto& area : { meterArea(), scopeArea() })
    {
        auto part = device.imageAreaCovering (area.expanded (reach));
        if (! device.scalesImagesExactly())
            part = part.withX (0).withWidth (bounds.getWidth());
        moving.add (part.getIntersection (bounds));
    }

    juce::RectangleList<int> still (bounds);
    still.subtract (moving);
    for (const auto& part : still)
        DevicePixels::copyPixels (stillPicture, part.getPosition(), opaquePicture, part);

    for (const auto& part : moving)
    {
        DevicePixels::copyPixels (glassCache, part.getPosition(), pictureView, part);
        drawReadoutsInto (device, part);
        keepOpaque (device, part);
    }
}

void VFDDisplay::keepOpaque (const DevicePixels& device, juce::Rectangle<int> part)
{
    // A picture of a new size is taken whole.
    const auto bounds = pictureView.getBounds();
    if (opaquePicture.getBounds() != bounds)
    {
        opaquePicture = juce::Image (device.keptFormat(), bounds.getWidth(), bounds.getHeight(), false, juce::SoftwareImageType());
        part = bounds;
    }
    DevicePixels::copyAsOpaque (pictureView, part.getPosition(), opaquePicture, part);
}

juce::Rectangle<float> VFDDisplay::glassArea() const { return getLocalBounds().toFloat().reduced (4.0f); }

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

VFDDisplay::Look VFDDisplay::currentLook() const
{
    Look look;
    look.bounds = getLocalBounds();
    look.rate = rateText();
    look.bits = bitsText();
    look.regular = monoTypeface;
    look.bold = monoBoldTypeface;
    look.litBars = litBarCount();
    look.scopeCount = juce::jmin (scopePointCount, (int) juce::numElementsInArray (scopePoints));
    std::copy (std::begin (scopePoints), std::end (scopePoints), std::begin (look.scope));
    return look;
}

bool VFDDisplay::Look::operator== (const Look& other) const
{
    // The scope is compared bit for bit, as the dots compare the stored values.
    return bounds == other.bounds && rate == other.rate && bits == other.bits && regular == other.regular
           && bold == other.bold && litBars == other.litBars && scopeCount == other.scopeCount
           && std::memcmp (scope, other.scope, sizeof (scope)) == 0;
}

bool VFDDisplay::showSameText (const Look& a, const Look& b)
{
    return a.bounds == b.bounds && a.rate == b.rate && a.bits == b.bits && a.regular == b.regular && a.bold == b.bold;
}

// Everything the meter and the scope light stays inside their areas: the scope's trace and dots
// keep clear of its edges by more than the stroke's and dots' half widths.
juce::Rectangle<int> VFDDisplay::meterArea() const
{
    return juce::Rectangle<float> (meterX, meterY, meterW, meterH).getSmallestIntegerContainer().expanded (1);
}

juce::Rectangle<int> VFDDisplay::scopeArea() const
{
    return juce::Rectangle<float> ({ scopeX, scopeY }, { scopeX + scopeW, scopeY + scopeH }) // scopeW < 0 when narrow
        .getSmallestIntegerContainer()
        .expanded (3);
}

bool VFDDisplay::litChangedOnlyIn (const Look& previous, const Look& now, juce::RectangleList<int>& changed) const
{
    if (! showSameText (previous, now))
        return false;

    if (now.litBars != previous.litBars)
        changed.add (meterArea());

    // Compared bit for bit, as the dots compare the stored values.
    if (now.scopeCount != previous.scopeCount
        || std::memcmp (now.scope, previous.scope, sizeof (float) * (size_t) juce::jmax (0, now.scopeCount)) != 0)
        changed.add (scopeArea());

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
