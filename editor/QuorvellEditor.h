#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/MachinedPhosphorLNF.h"
#include "editor/QuorvellKnob.h"
#include "editor/VFDDisplay.h"

class QuorvellProcessor;

// The 1140 x 384 rack panel.
class QuorvellEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit QuorvellEditor (QuorvellProcessor&);
    ~QuorvellEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    QuorvellProcessor& processorRef;
    MachinedPhosphorLNF panelLookAndFeel;
    VFDDisplay display;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvellEditor)
};
