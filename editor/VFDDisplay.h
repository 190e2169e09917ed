#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The phosphor readout: rate and bits as seven-segment digits, an input meter and a scope.
class VFDDisplay : public juce::Component
{
public:
    VFDDisplay();
    ~VFDDisplay() override;

    void paint (juce::Graphics&) override;

    float rateHz = 26040.0f;
    float inputLevelDb = -120.0f;
    int bits = 12;
    float scopePoints[128] = {};
    int scopePointCount = 64;
    juce::Typeface::Ptr monoTypeface;
    juce::Typeface::Ptr monoBoldTypeface;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VFDDisplay)
};
