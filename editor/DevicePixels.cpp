/*
 * Reads the component-to-device mapping out of JUCE's software renderer and, when it is a positive
 * uniform scale with a whole-pixel offset, a rectangle-list clip and an ARGB or RGB target, lets
 * kept images be sized, mapped and copied straight into the device's pixels. of() decides whether
 * a mapping exists, and copy() relies on g still having the transform it read. Every copy goes row
 * by row through copyRow, which moves bytes directly when layouts match and converts pixel by
 * pixel otherwise.
 */
#include "editor/DevicePixels.h"

#include <cmath>
#include <cstring>

namespace
{
using RendererState = juce::RenderingHelpers::SoftwareRendererSavedState;
using RectangleListClip = juce::RenderingHelpers::ClipRegions<RendererState>::RectangleListRegion;

// JUCE 7 keeps the software renderer's state to itself; a pointer to the member that holds its
// saved states reads the current one (its transform, clip and image) without touching the renderer.
struct SoftwareRendererState : juce::LowLevelGraphicsSoftwareRenderer
{
    static RendererState* of (juce::Graphics& g)
    {
        // Any context other than the software renderer gives null here, and callers then fall back
        // to drawing.
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
        if (renderer == nullptr)
            return nullptr;
        // The pointer to member is formed through this derived type, where the protected stack is
        // reachable, and then applied to the base renderer.
        auto states = &SoftwareRendererState::stack;
        return (renderer->*states).operator->();
    }
};

// The tolerance absorbs float error in the transform: 2.0004 counts as whole, 2.01 does not.
bool isWhole (float value) { return std::abs (value - std::round (value)) < 1.0e-3f; }

template <typename To, typename From>
void convertRow (juce::uint8* to, int toStride, const juce::uint8* from, int fromStride, int width)
{
    for (int x = 0; x < width; ++x, to += toStride, from += fromStride)
        reinterpret_cast<To*> (to)->set (*reinterpret_cast<const From*> (from));
}

// One row of opaque pixels; a copy where the layouts match.
void copyRow (const juce::Image::BitmapData& to, juce::Point<int> toPixel, const juce::Image::BitmapData& from,
              juce::Point<int> fromPixel, int width)
{
    auto* dest = to.getPixelPointer (toPixel.x, toPixel.y);
    const auto* source = from.getPixelPointer (fromPixel.x, fromPixel.y);

    // Only an RGB and an ARGB row can meet in the two converting branches below.
    if (to.pixelFormat == from.pixelFormat && to.pixelStride == from.pixelStride)
        std::memcpy (dest, source, (size_t) (width * from.pixelStride));
    else if (to.pixelFormat == juce::Image::ARGB)
        convertRow<juce::PixelARGB, juce::PixelRGB> (dest, to.pixelStride, source, from.pixelStride, width);
    else if (from.pixelFormat == juce::Image::ARGB)
        convertRow<juce::PixelRGB, juce::PixelARGB> (dest, to.pixelStride, source, from.pixelStride, width);
    else
        convertRow<juce::PixelRGB, juce::PixelRGB> (dest, to.pixelStride, source, from.pixelStride, width); // 32-bit RGB
}
} // namespace

std::optional<DevicePixels> DevicePixels::of (juce::Graphics& g)
{
    const auto* state = SoftwareRendererState::of (g);
    if (state == nullptr)
        return std::nullopt;

    // Through a clip to a path, the renderer gives shapes edges of their own.
    const auto format = state->image.getFormat();
    // A null clip passes here, while a clip of any other kind rejects the mapping.
    if ((format != juce::Image::ARGB && format != juce::Image::RGB)
        || (state->clip != nullptr && dynamic_cast<RectangleListClip*> (state->clip.get()) == nullptr))
        return std::nullopt;

    const auto t = state->transform.getTransform();
    // This accepts no rotation or shear, and only one positive scale for both axes with a whole
    // translation: scale 1.5 at offset (10, 20) passes, while offset 10.5 fails.
    if (t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat00 <= 0.0f || t.mat00 != t.mat11
        || ! isWhole (t.mat02) || ! isWhole (t.mat12))
        return std::nullopt;

    DevicePixels pixels;
    pixels.scale = t.mat00;
    pixels.device = t;
    // The offset is rounded because isWhole allows it to be off by up to a thousandth.
    pixels.origin = { (int) std::round (t.mat02), (int) std::round (t.mat12) };
    pixels.format = format;
    return pixels;
}

void DevicePixels::copyPixels (const juce::Image& from, juce::Point<int> fromPosition, juce::Image& to, juce::Rectangle<int> toPart)
{
    const juce::Image::BitmapData source (from, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dest (to, juce::Image::BitmapData::readWrite);
    // Each row y of toPart reads the row y below fromPosition; neither rectangle is clipped to its
    // image here.
    for (int y = 0; y < toPart.getHeight(); ++y)
        copyRow (dest, toPart.getPosition() + juce::Point<int> (0, y), source, fromPosition + juce::Point<int> (0, y), toPart.getWidth());
}

bool DevicePixels::coversWholePixels (int width, int height) const
{
    // At scale 1.5, a width of 4 gives 6 device pixels and passes, while a width of 3 gives 4.5
    // and fails.
    return isWhole ((float) width * scale) && isWhole ((float) height * scale);
}

juce::Rectangle<int> DevicePixels::imageBounds (int width, int height) const
{
    return { juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale) };
}

juce::Rectangle<int> DevicePixels::imageAreaClippedTo (juce::Rectangle<int> area) const
{
    // As the renderer turns a clip rectangle into device pixels.
    if (scale == 1.0f)
        return area;
    // The area maps through the full transform, then moves back by the origin into kept-image
    // coordinates. At scale 2 and origin (10, 20), (3, 4, 5, 6) becomes (16, 28, 10, 12) and then
    // (6, 8, 10, 12).
    return area.transformedBy (device) - origin;
}

juce::Rectangle<int> DevicePixels::imageAreaExcluding (juce::Rectangle<int> area) const
{
    // As the renderer turns an excluded rectangle into device pixels: only those wholly inside.
    if (scale == 1.0f)
        return area;
    const auto r = area.toFloat().transformedBy (device);
    // Ceiling on the near edges and floor on the far edges keep only pixels wholly inside: at
    // scale 1.5 and origin 0, (1, 1, 1, 1) spans 1.5 to 3.0 and leaves the single pixel (2, 2).
    const auto x1 = (int) std::ceil (r.getX()), y1 = (int) std::ceil (r.getY());
    const auto x2 = (int) std::floor (r.getRight()), y2 = (int) std::floor (r.getBottom());
    return juce::Rectangle<int> (x1, y1, x2 - x1, y2 - y1) - origin;
}

juce::Rectangle<int> DevicePixels::imageAreaCovering (juce::Rectangle<int> area) const
{
    // The scale alone maps into kept-image coordinates, and the container rounds outward: at scale
    // 1.5, (1, 1, 1, 1) becomes (1, 1, 2, 2).
    return area.toFloat().transformedBy (imageTransform()).getSmallestIntegerContainer();
}

bool DevicePixels::scalesImagesExactly() const
{
    int exponent = 0;
    // frexp returns a mantissa in [0.5, 1), which is exactly 0.5 only for powers of two: 2 is 0.5
    // times 2^2, while 1.5 gives 0.75.
    return std::frexp (scale, &exponent) == 0.5f;
}

void DevicePixels::copy (juce::Graphics& g, const juce::Image& kept, juce::Rectangle<int> part) const
{
    part = part.getIntersection (kept.getBounds());
    if (part.isEmpty())
        return;

    // A mapping is read only where the clip is a list of rectangles (or empty), and g is as then.
    auto* state = SoftwareRendererState::of (g);
    // The assertion checks only in debug builds; in release builds the clip test below is the only
    // guard.
    jassert (state != nullptr && state->transform.getTransform() == device);
    auto* clip = state != nullptr ? dynamic_cast<RectangleListClip*> (state->clip.get()) : nullptr;
    if (clip == nullptr)
        return;

    // Kept-image pixel (0, 0) lies on the device at the origin pixel.
    const auto onDevice = part + origin;
    const juce::Image::BitmapData source (kept, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dest (state->image, juce::Image::BitmapData::readWrite);
    for (const auto& visible : clip->clip)
    {
        // Each clip rectangle is cut to the part and to the device image, so rows never run
        // outside either image.
        const auto area = visible.getIntersection (onDevice).getIntersection (state->image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            copyRow (dest, { area.getX(), y }, source, juce::Point<int> (area.getX(), y) - origin, area.getWidth());
    }
}

void DevicePixels::copyAsOpaque (const juce::Image& from, juce::Point<int> fromPosition, juce::Image& to, juce::Rectangle<int> toPart)
{
    copyPixels (from, fromPosition, to, toPart);
    // When the target is RGB, the conversion has already dropped alpha, so only ARGB needs the
    // fill below.
    if (to.getFormat() != juce::Image::ARGB)
        return;

    const juce::Image::BitmapData dest (to, juce::Image::BitmapData::readWrite);
    for (int y = toPart.getY(); y < toPart.getBottom(); ++y)
    {
        // Treating the row as PixelARGB steps 4 bytes per pixel, which matches the ARGB stride.
        auto* row = reinterpret_cast<juce::PixelARGB*> (dest.getPixelPointer (toPart.getX(), y));
        for (int x = 0; x < toPart.getWidth(); ++x)
            row[x].setAlpha (0xff);
    }
}
