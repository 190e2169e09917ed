#pragma once

#include <algorithm>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

// Small helpers shared by the editor's tests: synthetic mouse events, pictures and pixel reads.
namespace editortest
{
// Without a mouse-down position the button went down where the event happens.
inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods,
                                    int numberOfClicks = 1, std::optional<juce::Point<float>> mouseDownPosition = {},
                                    bool wasDragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &target,
             &target,
             now,
             mouseDownPosition.value_or (position),
             now,
             numberOfClicks,
             wasDragged };
}

// The component drawn as the screen would get it: its own paint, then its children.
inline juce::Image render (juce::Component& c, juce::Rectangle<int> clip = {})
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    if (! clip.isEmpty())
        g.reduceClipRegion (clip);
    c.paintEntireComponent (g, false);
    return image;
}

// A window's repaint of `region` (component pixels) at a display scale, into the device pixels
// of `screen`, which keeps what earlier repaints left outside the region, as a window does.
// `paint` draws the component through the scaled context: as built, or a reference.
template <typename Paint>
void repaintScaled (juce::Image& screen, float scale, const juce::RectangleList<int>& region, Paint&& paint)
{
    juce::Graphics g (screen);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g, region);
}

inline void repaintScaled (juce::Image& screen, juce::Component& c, float scale, juce::RectangleList<int> region)
{
    repaintScaled (screen, scale, region, [&c] (juce::Graphics& g, const juce::RectangleList<int>& r)
    {
        g.reduceClipRegion (r);
        c.paintEntireComponent (g, false);
    });
}

// The device pixels that a repaint of a component area covers at a scale.
inline juce::Rectangle<int> deviceArea (juce::Rectangle<int> area, float scale)
{
    return area.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
}

// Largest difference of any channel, alpha included, inside an area.
inline int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int largest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs ((int) p.getRed() - (int) q.getRed()),
                                  std::abs ((int) p.getGreen() - (int) q.getGreen()),
                                  std::abs ((int) p.getBlue() - (int) q.getBlue()),
                                  std::abs ((int) p.getAlpha() - (int) q.getAlpha()) });
        }
    return largest;
}

// Pixels of two pictures that differ, inside an area.
inline int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int different = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++different;
    return different;
}

// Whether any pixel inside the area (the whole picture if none is given) is not fully transparent.
inline bool anyInked (const juce::Image& image, juce::Rectangle<int> area = {})
{
    if (area.isEmpty())
        area = image.getBounds();

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}

// Largest difference of the red, green and blue channels.
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()));
}

inline float brightness (juce::Colour c) { return (float) (c.getRed() + c.getGreen() + c.getBlue()) / 3.0f; }
} // namespace editortest
