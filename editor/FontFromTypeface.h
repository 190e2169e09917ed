#pragma once

#include <juce_graphics/juce_graphics.h>

// A font of the given height made from an embedded typeface. JUCE 8 builds it from FontOptions;
// JUCE 7 has no FontOptions, and a Font made from the typeface gives the same face and height.
inline juce::Font fontFromTypeface (const juce::Typeface::Ptr& typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface).withHeight (height));
#else
    return juce::Font (typeface).withHeight (height);
#endif
}
