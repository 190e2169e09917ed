#pragma once

// Small helpers shared by the processor's tests: parameters set as the host sets them or written
// straight into the raw values, the saved state, and the bus layout for a channel count.

#include "processor/QuorvellProcessor.h"

namespace quorvell::test
{
// Sets a parameter as the host does, to a value in its own units.
inline void setParameter (QuorvellProcessor& processor, const char* id, float value)
{
    auto* param = processor.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Writes a raw value directly, past the parameter's range and snapping.
inline void setRaw (QuorvellProcessor& processor, const char* id, float value)
{
    processor.parameters.getRawParameterValue (id)->store (value);
}

inline float rawValue (const QuorvellProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

inline juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The same layout on the main input and output: mono for one channel, else stereo.
inline juce::AudioProcessor::BusesLayout layoutFor (int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    return { { set }, { set } };
}
} // namespace quorvell::test
