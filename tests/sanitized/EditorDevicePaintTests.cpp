#include <gtest/gtest.h>

#include "QuorvellEditorTestAccess.h"
#include "support/EditorTestHelpers.h"
#include "support/OpenEditor.h"

using A = QuorvellEditorTestAccess;

// The editor copies what it keeps straight into the device's pixels. Painted into devices of both
// formats and several scales, placed so that the window hangs over every side of the device and
// clipped to the areas its timer repaints, it writes only inside the device (the AddressSanitizer
// build turns a write past a row or the image into a failure) and the pixels it leaves are those
// of the same paint into a device that holds the whole window, but for the edges of shapes that
// cross the smaller device's sides.
TEST (EditorDevicePaint, CopiesStayInsideDevicesThatShowPartOfTheWindow)
{
    editortest::OpenEditor open;
    const juce::Rectangle<int> displayArea { 318, 70, 232, 244 };
    const juce::Rectangle<int> modeButtonArea { 546, 97, 104, 190 };

    int tick = 0;
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        for (const auto scale : { 1.0f, 1.5f, 2.0f })
            // The display hangs over the device's right and bottom sides, the panel over all four.
            for (const auto offset : { juce::Point<int> (-250, -20), juce::Point<int> (-300, -60), juce::Point<int> (-500, 30),
                                       juce::Point<int> (0, 0) })
            {
                SCOPED_TRACE (juce::String (scale) + (format == juce::Image::RGB ? " RGB " : " ARGB ") + offset.toString());

                open.processor.inputLevelDb.store (-40.0f + (float) (tick % 5) * 8.0f);
                for (int i = 0; i < QuorvellProcessor::scopeSize; ++i)
                    open.processor.scopeRing[(size_t) i].store (std::sin ((float) (i + tick) * 0.4f));
                open.setMode ((float) (tick % 2));
                ++tick;
                A::refresh (open.editor);

                // A device 200 x 150 pixels, and one that holds the whole window at the same place.
                const auto paint = [&] (juce::Image& device, juce::Rectangle<int> area)
                {
                    juce::Graphics g (device);
                    g.addTransform (juce::AffineTransform::translation (offset.toFloat()).scaled (scale));
                    g.reduceClipRegion (area);
                    open.editor.paintEntireComponent (g, false);
                };
                const auto whole = editortest::deviceArea ({ 0, 0, 1140, 384 }, scale);
                juce::Image device (format, 200, 150, true), large (format, whole.getWidth(), whole.getHeight(), true);

                for (const auto& area : { displayArea, modeButtonArea, juce::Rectangle<int> (0, 0, 1140, 384) })
                {
                    paint (device, area);
                    paint (large, area);
                }

                // The small device shows the top-left corner of the large one. Shapes that cross a
                // device's side are rasterised against it, which moves their edges by a step or two.
                EXPECT_LE (editortest::largestDifference (device, large, device.getBounds()), 2);
            }
}
