#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws every knob of the panel as a machined metal dial with a phosphor pointer.
class MachinedPhosphorLNF : public juce::LookAndFeel_V4
{
public:
    MachinedPhosphorLNF();
    ~MachinedPhosphorLNF() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};
