#pragma once

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>

// The embedded IBM Plex Mono faces that the editor hands its display, made once and shared.
inline juce::Typeface::Ptr plexMono (bool bold)
{
    static const auto regular = juce::Typeface::createSystemTypefaceFor (BinaryData::IBMPlexMonoRegular_ttf,
                                                                         (size_t) BinaryData::IBMPlexMonoRegular_ttfSize);
    static const auto boldFace = juce::Typeface::createSystemTypefaceFor (BinaryData::IBMPlexMonoBold_ttf,
                                                                          (size_t) BinaryData::IBMPlexMonoBold_ttfSize);
    return bold ? boldFace : regular;
}
