#include "editor/DevicePixels.h"

#include <cmath>

namespace
{
// JUCE 7 keeps the software renderer's transform to itself; a pointer to the member that holds
// its saved states reads it without touching the renderer.
struct SoftwareRendererTransform : juce::LowLevelGraphicsSoftwareRenderer
{
    static juce::AffineTransform of (juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        auto states = &SoftwareRendererTransform::stack;
        return (renderer.*states)->transform.getTransform();
    }
};

bool isWhole (float value) { return std::abs (value - std::round (value)) < 1.0e-3f; }
} // namespace

std::optional<DevicePixels> DevicePixels::of (juce::Graphics& g)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    if (renderer == nullptr)
        return std::nullopt;

    const auto t = SoftwareRendererTransform::of (*renderer);
    if (t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat00 <= 0.0f || t.mat00 != t.mat11
        || ! isWhole (t.mat02) || ! isWhole (t.mat12))
        return std::nullopt;

    DevicePixels pixels;
    pixels.scale = t.mat00;
    pixels.device = t;
    pixels.origin = { (int) std::round (t.mat02), (int) std::round (t.mat12) };
    return pixels;
}

bool DevicePixels::coversWholePixels (int width, int height) const
{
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
    return area.transformedBy (device) - origin;
}

juce::Rectangle<int> DevicePixels::imageAreaExcluding (juce::Rectangle<int> area) const
{
    // As the renderer turns an excluded rectangle into device pixels: only those wholly inside.
    if (scale == 1.0f)
        return area;
    const auto r = area.toFloat().transformedBy (device);
    const auto x1 = (int) std::ceil (r.getX()), y1 = (int) std::ceil (r.getY());
    const auto x2 = (int) std::floor (r.getRight()), y2 = (int) std::floor (r.getBottom());
    return juce::Rectangle<int> (x1, y1, x2 - x1, y2 - y1) - origin;
}

juce::Rectangle<int> DevicePixels::imageAreaCovering (juce::Rectangle<int> area) const
{
    return area.toFloat().transformedBy (imageTransform()).getSmallestIntegerContainer();
}

bool DevicePixels::scalesImagesExactly() const
{
    int exponent = 0;
    return std::frexp (scale, &exponent) == 0.5f;
}

void DevicePixels::copy (juce::Graphics& g, const juce::Image& kept, juce::Rectangle<int> part) const
{
    part = part.getIntersection (kept.getBounds());
    if (part.isEmpty())
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);

    if (scale == 1.0f)
    {
        g.drawImageAt (part == kept.getBounds() ? kept : kept.getClippedImage (part), part.getX(), part.getY());
        return;
    }

    // Undoing the scale leaves a whole-pixel translation, which the renderer blits; at the lowest
    // quality it rounds to the nearest pixel rather than interpolating over a rounding error.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (part == kept.getBounds() ? kept : kept.getClippedImage (part),
                            juce::AffineTransform::translation (part.getPosition().toFloat()).scaled (1.0f / scale));
}
