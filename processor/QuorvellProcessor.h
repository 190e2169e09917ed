#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "processor/ChannelState.h"

class QuorvellProcessor : public juce::AudioProcessor
{
public:
    QuorvellProcessor();
    ~QuorvellProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    static constexpr int scopeSize = 64;

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<float> inputLevelDb { -120.0f };
    std::array<std::atomic<float>, scopeSize> scopeRing {};
    std::atomic<int> scopeWriteIndex { 0 };

private:
    // Lets the tests read the engine's private state; the plug-in itself never uses it.
    friend struct QuorvellProcessorTestAccess;

    void pushParamsToEngine();
    void processSegment (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples);
    void publishScope (const float* heldSamples, int numSamples);

    // The parameters' raw values, looked up once: the audio thread reads them every block.
    const std::atomic<float>* const rawMode;
    const std::atomic<float>* const rawBits;
    const std::atomic<float>* const rawDrive;
    const std::atomic<float>* const rawRate;
    const std::atomic<float>* const rawCutoff;
    const std::atomic<float>* const rawResonance;
    const std::atomic<float>* const rawMix;
    const std::atomic<float>* const rawOutput;

    int scopeDecimation = 64;
    int scopeCountdown = 1;
    double currentSampleRate = 44100.0;
    double oversampledRate = 352800.0;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    std::vector<ChannelState> channelStates;
    juce::SmoothedValue<float> smoothedDrive;
    juce::SmoothedValue<float> smoothedMix;
    juce::SmoothedValue<float> smoothedCutoff;
    juce::SmoothedValue<float> smoothedResonance;
    juce::SmoothedValue<float> smoothedRate;
    juce::SmoothedValue<float> smoothedOutputGain;
    int engineMode = 0;
    int bitDepth = 12;
    float lastFilterRate = -1.0f;

    // Largest block the oversampler was sized for; longer host blocks are run in pieces of it.
    int preparedBlockSize = 0;
    // Per-block work space, sized by prepareToPlay for one prepared block at the oversampled rate:
    // the drive and mix ramps (identical for every channel, so worked out once), the signal of a
    // channel pair between the chain's stages and channel 0's held samples for the scope.
    std::vector<float> driveRamp, mixRamp, chainScratch, heldTrace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvellProcessor)
};
