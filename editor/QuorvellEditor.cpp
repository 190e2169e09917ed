#include "editor/QuorvellEditor.h"

#include "processor/QuorvellProcessor.h"

QuorvellEditor::QuorvellEditor (QuorvellProcessor& p) : juce::AudioProcessorEditor (p), processorRef (p)
{
    setLookAndFeel (&panelLookAndFeel);
    addAndMakeVisible (display);
    setSize (1140, 384);
    startTimer (33);
}

QuorvellEditor::~QuorvellEditor() { setLookAndFeel (nullptr); }

void QuorvellEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff2a2d33)); }

void QuorvellEditor::resized() { display.setBounds (318, 70, 232, 244); }

void QuorvellEditor::timerCallback() { display.repaint(); }
