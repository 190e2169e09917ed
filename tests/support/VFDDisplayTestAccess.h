#pragma once

#include "editor/VFDDisplay.h"

// Reaches what the display keeps between paints.
struct VFDDisplayTestAccess
{
    // The finished picture the display copies while what it shows stays the same; it shares its
    // pixels with the display, so writing into it changes what the display keeps.
    static juce::Image keptPicture (VFDDisplay& d) { return d.opaquePicture; }
};
