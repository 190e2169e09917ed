#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Records the areas that a component is asked to repaint, without a window: JUCE hands every
// invalidated area of a component to its cached image first, and this one stops them there.
// Install it with setCachedComponentImage (the component then owns it) on a visible component.
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Rectangle<int> wholeArea) : whole (wholeArea) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add (whole);
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}

    juce::Rectangle<int> whole;
    juce::Array<juce::Rectangle<int>> areas;
};
