#pragma once

#include <string_view>

#include <juce_audio_processors/juce_audio_processors.h>

// The processor's saved state: its parameter tree written as JUCE's XML state block, and read
// back with the restore rules of JUCE 8's value-tree state on JUCE 7 (values within float
// tolerance change nothing), from a text read by StateXmlReader in place of JUCE's parser.
class SavedState
{
public:
    // Puts the raw values of "rate" and "cutoff" back to their unsnapped defaults, as JUCE 8's
    // value-tree state leaves them; called once, when the processor is built.
    static void startRawValuesUnsnapped (juce::AudioProcessorValueTreeState&);

    // Replaces the whole of destData with the state block.
    static void write (juce::AudioProcessorValueTreeState&, juce::MemoryBlock& destData);

    // Restores the parameters from a state block and returns true, or does nothing and returns
    // false if it is not one of ours or its text is refused.
    static bool restore (juce::AudioProcessorValueTreeState&, const void* data, int sizeInBytes);

    // The text of a state block as JUCE's getXmlFromBinary takes it, once the block passed its
    // checks: the size, the magic number and a length above 0; then min(L, size - 8) bytes from
    // offset 8, ended early by a zero byte. Empty if the block is not one.
    static std::string_view textOf (const void* data, int sizeInBytes);

private:
    static void replaceParameterTree (juce::AudioProcessorValueTreeState&, juce::ValueTree newState);
};
