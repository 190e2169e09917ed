#pragma once

// Rendered pictures go to the build's artefact folder, where they can be looked at.

#include <juce_gui_basics/juce_gui_basics.h>

inline bool writeArtefactPng (const juce::Image& image, const juce::String& fileName)
{
    auto dir = juce::File (QUORVELL_ARTEFACT_DIR);
    dir.createDirectory();
    auto file = dir.getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
