#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary knob with a right-click menu, a typed-value prompt and a shift fine drag.
class QuorvellKnob : public juce::Slider
{
public:
    QuorvellKnob();
    ~QuorvellKnob() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    void showValueInput();

private:
    int dragStartY = 0;
    double dragStartValue = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvellKnob)
};
