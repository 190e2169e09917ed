#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// How a graphics context lays a component's pixels onto its device, when an image kept at the
// device's resolution can stand in for drawing: JUCE's software renderer whose transform scales
// both axes alike (1 included), unrotated, puts the component's origin on a whole device pixel
// and clips to a list of rectangles, as every window repaint does. Drawn into an image through the
// same scale, a picture holds exactly the pixels that drawing on the device gives (the renderer
// works in device pixels either way), and copying them across one for one costs a fraction of
// drawing them. Other renderers, transforms and clips draw.
class DevicePixels
{
public:
    // The mapping of g, or none when kept images cannot stand in for drawing through it.
    static std::optional<DevicePixels> of (juce::Graphics& g);

    // Whether a component of this size covers whole device pixels, so that a kept image of it
    // has no partly covered pixels along its sides.
    bool coversWholePixels (int width, int height) const;

    // A kept image's size for a component of this size, and the transform that draws into it as
    // the device is drawn on.
    juce::Rectangle<int> imageBounds (int width, int height) const;
    juce::AffineTransform imageTransform() const { return juce::AffineTransform::scale (scale); }

    // The kept image's pixels that the renderer takes for a component rectangle: those a clip to
    // it covers, and those an excluded rectangle removes.
    juce::Rectangle<int> imageAreaClippedTo (juce::Rectangle<int> area) const;
    juce::Rectangle<int> imageAreaExcluding (juce::Rectangle<int> area) const;
    // The kept image's pixels that anything drawn inside a component rectangle may touch.
    juce::Rectangle<int> imageAreaCovering (juce::Rectangle<int> area) const;

    // Whether an image drawn scaled takes each device pixel's colour from the same source position
    // wherever the renderer starts the pixel's row: the renderer steps along a row from its start
    // in 256ths of a source pixel, which lands on the exact positions only when the scale's
    // inverse and the positions are exact in binary, as at a power of two (1 included).
    bool scalesImagesExactly() const;

    // Copies part of a kept image to where its pixels belong on the device, unchanged: g must be
    // as it was when this mapping was read, and the part's pixels opaque, as then a copy gives
    // what the renderer's blend would. The rows go straight into the device's pixels, where the
    // renderer would walk every pixel of them through its blend.
    void copy (juce::Graphics& g, const juce::Image& kept, juce::Rectangle<int> part) const;

    // The device's pixel format, in which kept images are made so that copies move whole rows.
    juce::Image::PixelFormat keptFormat() const { return format; }

    // Pictures kept for one mapping serve another with the same scale and pixel format.
    bool keepsPicturesFor (const DevicePixels& other) const { return scale == other.scale && format == other.format; }

    // Copies pixels between images of the same format, or opaque pixels between RGB and ARGB.
    static void copyPixels (const juce::Image& from, juce::Point<int> fromPosition, juce::Image& to, juce::Rectangle<int> toPart);
    // Copies pixels as a device without alpha would take them, with their colour and full alpha:
    // where a picture is opaque but for a faint edge, such a device's copy is within a step of
    // its blend onto what lies below.
    static void copyAsOpaque (const juce::Image& from, juce::Point<int> fromPosition, juce::Image& to, juce::Rectangle<int> toPart);

    // The whole transform, and the device pixel of the component's origin. A shape lands on the
    // same pixels as on the device (to the last bit of its edges) only when drawn through the very
    // same transform, as into an image that holds the device's pixels where the device has them.
    juce::AffineTransform deviceTransform() const { return device; }
    juce::Point<int> originPixel() const { return origin; }

    float scale = 1.0f;

private:
    juce::AffineTransform device;  // component to device
    juce::Point<int> origin;       // the device pixel of the component's origin
    juce::Image::PixelFormat format = juce::Image::ARGB;
};
