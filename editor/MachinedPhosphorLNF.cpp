#include "editor/MachinedPhosphorLNF.h"

#include "editor/MP.h"

MachinedPhosphorLNF::MachinedPhosphorLNF()
{
    setColour (juce::Slider::textBoxTextColourId, MP::label);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

MachinedPhosphorLNF::~MachinedPhosphorLNF() = default;

void MachinedPhosphorLNF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    juce::LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider);
}
