#include "editor/VFDDisplay.h"

VFDDisplay::VFDDisplay() { setInterceptsMouseClicks (false, false); }

VFDDisplay::~VFDDisplay() = default;

void VFDDisplay::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }
