/*
 * Static accessors return the processor's private engine state by value or by const reference, so
 * tests can check rates, smoothing and per-channel state without altering any of it.
 * pushParamsToEngine is the exception: it calls into the processor and can change that state,
 * letting a test apply the current parameter values to the engine before reading them back.
 */
#pragma once

#include "processor/QuorvellProcessor.h"

// Reads the engine's private state for the tests.
struct QuorvellProcessorTestAccess
{
    static int scopeDecimation (const QuorvellProcessor& p) { return p.scopeDecimation; }
    static int scopeCountdown (const QuorvellProcessor& p) { return p.scopeCountdown; }
    static double currentSampleRate (const QuorvellProcessor& p) { return p.currentSampleRate; }
    static double oversampledRate (const QuorvellProcessor& p) { return p.oversampledRate; }
    // Returns the raw pointer held by the unique_ptr without taking ownership: it is null if the
    // processor holds no oversampler, and must not be kept past that oversampler's lifetime.
    static const juce::dsp::Oversampling<float>* oversampler (const QuorvellProcessor& p) { return p.oversampler.get(); }
    static const std::vector<ChannelState>& channelStates (const QuorvellProcessor& p) { return p.channelStates; }
    static const juce::SmoothedValue<float>& smoothedDrive (const QuorvellProcessor& p) { return p.smoothedDrive; }
    static const juce::SmoothedValue<float>& smoothedMix (const QuorvellProcessor& p) { return p.smoothedMix; }
    static const juce::SmoothedValue<float>& smoothedCutoff (const QuorvellProcessor& p) { return p.smoothedCutoff; }
    static const juce::SmoothedValue<float>& smoothedResonance (const QuorvellProcessor& p) { return p.smoothedResonance; }
    static const juce::SmoothedValue<float>& smoothedRate (const QuorvellProcessor& p) { return p.smoothedRate; }
    static const juce::SmoothedValue<float>& smoothedOutputGain (const QuorvellProcessor& p) { return p.smoothedOutputGain; }
    static int engineMode (const QuorvellProcessor& p) { return p.engineMode; }
    static int bitDepth (const QuorvellProcessor& p) { return p.bitDepth; }
    static float lastFilterRate (const QuorvellProcessor& p) { return p.lastFilterRate; }
    // Unlike the other accessors, this takes the processor by non-const reference and runs engine
    // code.
    static void pushParamsToEngine (QuorvellProcessor& p) { p.pushParamsToEngine(); }
};
