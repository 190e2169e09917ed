#include "editor/QuorvellKnob.h"

QuorvellKnob::QuorvellKnob()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setScrollWheelEnabled (true);
}

QuorvellKnob::~QuorvellKnob() = default;

void QuorvellKnob::mouseDown (const juce::MouseEvent& e) { juce::Slider::mouseDown (e); }

void QuorvellKnob::mouseDrag (const juce::MouseEvent& e) { juce::Slider::mouseDrag (e); }

void QuorvellKnob::showValueInput() {}
