#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary knob turned by dragging up and down, with a right-button menu ("Enter value...",
// "Reset to default"), a typed-value prompt and a shift-held fine drag. Everything else is
// JUCE's slider, set up by the editor and bound to its parameter by a slider attachment.
class QuorvellKnob : public juce::Slider
{
public:
    QuorvellKnob();
    ~QuorvellKnob() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void valueChanged() override;

    // Opens the modal "Enter value" prompt; the menu's "Enter value..." item lands here.
    void showValueInput();

    // The right-button menu's items, and what its result handler does with the chosen one
    // (0 when the menu was dismissed without a choice).
    enum MenuItem
    {
        enterValueItem = 1,
        resetToDefaultItem = 2
    };
    void handleMenuResult (int chosenItemId);

    // Sets the value read from a text typed into the prompt, clamped to the range; a text that
    // reads as no number at all (nan) changes nothing, like "Cancel".
    void applyTypedValue (const juce::String& text);

private:
    void setFineDragAnchor (const juce::MouseEvent&);

    // Anchor of the fine drag: where the mouse was and what the value was when the fine drag
    // would have started from here.
    int dragStartY = 0;
    double dragStartValue = 0.0;

    // The last value that was a number: a value that is not one stands in for nothing.
    double lastFiniteValue = 0.0;

    // Whether this knob's menu is on screen, so that deleting the knob can take the menu with it.
    bool menuShowing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvellKnob)
};
