#pragma once

#include "QuorvellEditorTestAccess.h"
#include "support/LiteralDisplayPaint.h"
#include "support/LiteralPanelPaint.h"

namespace literal
{
// The whole editor as a window's repaint of `region` draws it, with the panel and the display
// painted literally (nothing kept between paints) and every other child as it paints itself.
inline void paintEditor (juce::Graphics& g, QuorvellEditor& editor, const juce::RectangleList<int>& region)
{
    g.reduceClipRegion (region);
    paintPanel (g, editor);

    auto& display = QuorvellEditorTestAccess::display (editor);
    for (auto* child : editor.getChildren())
    {
        if (! region.intersects (child->getBounds()))
            continue;

        const juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (child->getPosition());
        g.reduceClipRegion (child->getLocalBounds());
        if (child == &display)
            LiteralDisplayPaint::paint (display, g);
        else
            child->paintEntireComponent (g, false);
    }
}
} // namespace literal
