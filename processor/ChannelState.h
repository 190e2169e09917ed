#pragma once

#include <juce_dsp/juce_dsp.h>

// The engine state of one audio channel. Each filter keeps the coefficient object it was built
// with for its whole life; new designs are copied into it by value, so no two filters share one.
struct ChannelState
{
    juce::dsp::IIR::Filter<float> antiAliasFilter;
    juce::dsp::IIR::Filter<float> reconstructionFilter;
    double samplePhase = 0.0;
    float heldSample = 0.0f;
    float ladderState[4] = {};
};
