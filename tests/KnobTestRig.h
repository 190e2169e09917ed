#pragma once

// A knob bound to one of the processor's parameters the way the editor binds it, and a counter
// of what the parameter tells the host. Shared by the unit and the on-screen knob tests.

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/QuorvellKnob.h"
#include "processor/QuorvellProcessor.h"

// Counts value changes and change gestures as a host would see them.
struct ParameterEvents : juce::AudioProcessorParameter::Listener
{
    int valueChanges = 0;
    int gestureBegins = 0;
    int gestureEnds = 0;

    void parameterValueChanged (int, float) override { ++valueChanges; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? gestureBegins : gestureEnds); }
};

// The editor's knob set-up: the 270-degree arc with its gap at the bottom, return to default on
// double-click, the "dataDial" property, then the attachment, which installs range, value and
// default.
inline void setUpKnobAsEditorDoes (QuorvellKnob& knob, bool isDataDial)
{
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    knob.setDoubleClickReturnValue (true, 0.0);
    knob.getProperties().set ("dataDial", isDataDial);
}

struct AttachedKnob
{
    explicit AttachedKnob (const juce::String& parameterId)
        : parameter (*processor.parameters.getParameter (parameterId)),
          raw (*processor.parameters.getRawParameterValue (parameterId))
    {
        setUpKnobAsEditorDoes (knob, parameterId == "rate");
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters,
                                                                                               parameterId, knob);
        knob.setName (parameter.getName (64));
        parameter.addListener (&events);
    }

    ~AttachedKnob() { parameter.removeListener (&events); }

    // The value the engine reads.
    float rawValue() const { return raw.load(); }

    // Moves knob and parameter to a start value without counting it as an event of the test.
    void startAt (double value)
    {
        knob.setValue (value, juce::sendNotificationSync);
        events = {};
    }

    QuorvellProcessor processor;
    juce::RangedAudioParameter& parameter;
    const std::atomic<float>& raw;
    QuorvellKnob knob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    ParameterEvents events;
};
