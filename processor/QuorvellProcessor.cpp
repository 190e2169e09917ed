#include "processor/QuorvellProcessor.h"

#include <algorithm>
#include <cmath>

#include "editor/QuorvellEditor.h"
#include "processor/FiniteParameter.h"
#include "processor/FloatTolerance.h"
#include "processor/HeldPath.h"
#include "processor/SavedState.h"

QuorvellProcessor::QuorvellProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("Quorvell"), createParameterLayout()),
      rawMode (parameters.getRawParameterValue ("mode")),
      rawBits (parameters.getRawParameterValue ("bits")),
      rawDrive (parameters.getRawParameterValue ("drive")),
      rawRate (parameters.getRawParameterValue ("rate")),
      rawCutoff (parameters.getRawParameterValue ("cutoff")),
      rawResonance (parameters.getRawParameterValue ("resonance")),
      rawMix (parameters.getRawParameterValue ("mix")),
      rawOutput (parameters.getRawParameterValue ("output"))
{
    SavedState::startRawValuesUnsnapped (parameters);
}

QuorvellProcessor::~QuorvellProcessor() = default;

const juce::String QuorvellProcessor::getName() const { return "Quorvell"; }

double QuorvellProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuorvellProcessor::acceptsMidi() const { return false; }
bool QuorvellProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* QuorvellProcessor::createEditor() { return new QuorvellEditor (*this); }
bool QuorvellProcessor::hasEditor() const { return true; }

int QuorvellProcessor::getNumPrograms() { return 1; }
int QuorvellProcessor::getCurrentProgram() { return 0; }
void QuorvellProcessor::setCurrentProgram (int) {}
const juce::String QuorvellProcessor::getProgramName (int) { return {}; }
void QuorvellProcessor::changeProgramName (int, const juce::String&) {}

bool QuorvellProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.getMainInputChannelSet();
    const auto out = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.getMainOutputChannelSet();

    if (in != out)
        return false;

    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout QuorvellProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;

    const juce::StringArray modeChoices { "SP", "S950" };
    params.push_back (std::make_unique<FiniteParameter<juce::AudioParameterChoice>> (juce::ParameterID { "mode", 0 }, "Mode",
                                                                    modeChoices, 0));

    // The two skews are what setSkewForCentre gives for centres of 12000 Hz and 2000 Hz.
    params.push_back (std::make_unique<FiniteParameter<juce::AudioParameterFloat>> (
        juce::ParameterID { "rate", 0 }, "Rate", juce::NormalisableRange<float> (4000.0f, 40000.0f, 1.0f, 0.460845411f),
        26040.0f, juce::AudioParameterFloatAttributes().withLabel ("Hz")));

    params.push_back (std::make_unique<FiniteParameter<juce::AudioParameterInt>> (juce::ParameterID { "bits", 0 }, "Bits", 4, 16, 12));

    params.push_back (std::make_unique<FiniteParameter<juce::AudioParameterFloat>> (
        juce::ParameterID { "drive", 0 }, "Drive", juce::NormalisableRange<float> (0.0f, 10.0f, 0.01f, 1.0f), 2.0f));

    params.push_back (std::make_unique<FiniteParameter<juce::AudioParameterFloat>> (
        juce::ParameterID { "cutoff", 0 }, "Cutoff", juce::NormalisableRange<float> (200.0f, 20000.0f, 1.0f, 0.289064825f),
        12000.0f, juce::AudioParameterFloatAttributes().withLabel ("Hz")));

    params.push_back (std::make_unique<FiniteParameter<juce::AudioParameterFloat>> (
        juce::ParameterID { "resonance", 0 }, "Resonance", juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f), 0.2f));

    params.push_back (std::make_unique<FiniteParameter<juce::AudioParameterFloat>> (
        juce::ParameterID { "mix", 0 }, "Mix", juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f), 1.0f));

    params.push_back (std::make_unique<FiniteParameter<juce::AudioParameterFloat>> (
        juce::ParameterID { "output", 0 }, "Output", juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f, 1.0f), 0.0f,
        juce::AudioParameterFloatAttributes().withLabel ("dB")));

    return { params.begin(), params.end() };
}

//==============================================================================
void QuorvellProcessor::getStateInformation (juce::MemoryBlock& destData) { SavedState::write (parameters, destData); }

void QuorvellProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    SavedState::restore (parameters, data, sizeInBytes);
}

//==============================================================================
namespace
{
// Ramp times of the parameter smoothers.
constexpr double driveMixRampSeconds = 0.02;
constexpr double filterRateRampSeconds = 0.03; // rate, cutoff and resonance
constexpr double outputRampSeconds = 0.02;

// A repeated push of (almost) the same value must not restart a ramp that is under way: a target
// within float rounding of the present one is no change. Tested here because JUCE 7's
// SmoothedValue compares exactly and its approximatelyEqual measures against the signed maximum.
void rampTo (juce::SmoothedValue<float>& smoother, float target) noexcept
{
    if (! approximatelyEqual (target, smoother.getTargetValue()))
        smoother.setTargetValue (target);
}

// What the chain is given of a host's sample. A sample that is not a number, or is infinite (an
// upstream plug-in that blew up), is read as silence; a finite one is held within +-1e30, so that
// no filter's sum and no gain on the way can overflow to infinity. Either would otherwise settle
// in the recursive filters and the ladder, and the channel would stay silent (or NaN) until the
// next preparation. Every sample within the bound passes untouched.
constexpr float inputBound = 1.0e30f;

void boundInput (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    for (auto ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* in = buffer.getReadPointer (ch);
        auto allWithin = true;
        for (auto i = 0; i < numSamples; ++i)
            allWithin &= std::abs (in[i]) <= inputBound;

        if (allWithin)
            continue;

        auto* samples = buffer.getWritePointer (ch);
        for (auto i = 0; i < numSamples; ++i)
            if (! (std::abs (samples[i]) <= inputBound))
                samples[i] = std::isfinite (samples[i]) ? std::copysign (inputBound, samples[i]) : 0.0f;
    }
}
} // namespace

void QuorvellProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    oversampledRate = sampleRate * 8.0;

    const auto numChannels = std::max (1, getTotalNumOutputChannels());

    // Three 2x half-band FIR stages: linear phase, so the dry path stays aligned with the host's
    // latency compensation. The fractional part of the delay is left uncompensated.
    oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
        (size_t) numChannels, 3, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    preparedBlockSize = std::max (1, samplesPerBlock);
    oversampler->initProcessing ((size_t) preparedBlockSize);

    const auto oversampledBlock = (size_t) preparedBlockSize * 8;
    driveRamp.assign (oversampledBlock, 0.0f);
    mixRamp.assign (oversampledBlock, 0.0f);
    chainScratch.assign (oversampledBlock * 2, 0.0f);
    heldTrace.assign (oversampledBlock, 0.0f);

    channelStates.clear();
    channelStates.resize ((size_t) numChannels);

    smoothedDrive.reset (oversampledRate, driveMixRampSeconds);
    smoothedMix.reset (oversampledRate, driveMixRampSeconds);
    smoothedCutoff.reset (currentSampleRate, filterRateRampSeconds);
    smoothedResonance.reset (currentSampleRate, filterRateRampSeconds);
    smoothedRate.reset (currentSampleRate, filterRateRampSeconds);
    smoothedOutputGain.reset (currentSampleRate, outputRampSeconds);

    // The 64 scope entries span about 12 ms of audio.
    scopeDecimation = std::max (1, (int) std::round (oversampledRate * 0.012 / scopeSize));

    lastFilterRate = -1.0f; // the next block designs the sampler lowpasses afresh

    oversampler->reset();
    for (auto& state : channelStates)
    {
        state.antiAliasFilter.reset();
        state.reconstructionFilter.reset();
        state.samplePhase = 0.0;
        state.heldSample = 0.0f;
        std::fill (std::begin (state.ladderState), std::end (state.ladderState), 0.0f);
    }

    for (auto& entry : scopeRing)
        entry.store (0.0f, std::memory_order_relaxed);
    scopeWriteIndex.store (0, std::memory_order_relaxed);
    scopeCountdown = 1;

    pushParamsToEngine();
    setLatencySamples ((int) std::ceil (oversampler->getLatencyInSamples()));
}

void QuorvellProcessor::releaseResources() {}

void QuorvellProcessor::pushParamsToEngine()
{
    // A value that is not a finite number (a broken host or automation lane) is ignored, so the
    // engine keeps the last valid one and no filter or ladder state is ever poisoned by it.
    const auto read = [] (const std::atomic<float>* raw, float& value)
    {
        value = raw->load();
        return std::isfinite (value);
    };

    float value = 0.0f;

    // "mode" and "bits" are whole numbers truncated toward zero; the comparisons below give that
    // truncation's result without converting an out-of-range float to int.
    if (read (rawMode, value))
        engineMode = (value >= 1.0f && value < 2.0f) ? 1 : 0;

    if (read (rawBits, value))
        bitDepth = value >= 25.0f ? 24 : (value < 3.0f ? 2 : (int) value);

    if (read (rawDrive, value))
        rampTo (smoothedDrive, value);

    if (read (rawRate, value))
        rampTo (smoothedRate, value);

    if (read (rawCutoff, value))
        rampTo (smoothedCutoff, value);

    if (read (rawResonance, value))
        rampTo (smoothedResonance, juce::jlimit (0.0f, 1.0f, value));

    if (read (rawMix, value))
        rampTo (smoothedMix, juce::jlimit (0.0f, 1.0f, value));

    if (read (rawOutput, value))
        rampTo (smoothedOutputGain, juce::Decibels::decibelsToGain (value));
}

void QuorvellProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    boundInput (buffer);

    // Input meter: the block's peak in dB, rising fast and falling slowly.
    {
        const auto peak = numSamples > 0 ? buffer.getMagnitude (0, numSamples) : 0.0f;
        const auto level = peak > 0.000001f ? juce::Decibels::gainToDecibels (peak) : -120.0f;
        const auto previous = inputLevelDb.load (std::memory_order_relaxed);
        const auto k = level > previous ? 0.3f : 0.92f;
        inputLevelDb.store (k * previous + (1.0f - k) * level, std::memory_order_relaxed);
    }

    pushParamsToEngine();

    if (oversampler == nullptr)
    {
        setLatencySamples (0);
        return;
    }

    const auto numChannels = std::min (buffer.getNumChannels(), (int) channelStates.size());

    // Channels beyond the prepared ones have no engine state; passed through unprocessed they
    // would run 65 samples ahead of the others, so they are silenced.
    for (auto ch = numChannels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    // The oversampler holds one prepared block; a longer block is run in pieces of that size.
    if (numChannels > 0)
        for (auto start = 0; start < numSamples; start += preparedBlockSize)
            processSegment (buffer, numChannels, start, std::min (preparedBlockSize, numSamples - start));

    setLatencySamples ((int) std::ceil (oversampler->getLatencyInSamples()));
}

void QuorvellProcessor::publishScope (const float* heldSamples, int numSamples)
{
    // One entry every scopeDecimation oversampled samples; the countdown runs on across blocks.
    auto next = std::max (scopeCountdown, 1) - 1;

    for (; next < numSamples; next += scopeDecimation)
    {
        const auto index = scopeWriteIndex.load (std::memory_order_relaxed);
        scopeRing[(size_t) index].store (heldSamples[next], std::memory_order_relaxed);
        scopeWriteIndex.store ((index + 1) & (scopeSize - 1), std::memory_order_relaxed);
    }

    scopeCountdown = next - numSamples + 1;
}

void QuorvellProcessor::processSegment (juce::AudioBuffer<float>& buffer, int numChannels, int startSample,
                                        int numSamples)
{
    // Values that hold for the whole block: rate, cutoff and resonance move in block-sized steps.
    const auto halfRate = (float) (0.5 * oversampledRate);
    const auto rate = smoothedRate.skip (numSamples);
    const auto effectiveRate = rate < 1000.0f ? 1000.0f : std::min (rate, halfRate);
    const auto cutoff = smoothedCutoff.skip (numSamples);
    const auto resonance = smoothedResonance.skip (numSamples);

    // The ladder's cutoff stays below the oversampled Nyquist frequency, where its one-pole
    // stages would turn unstable.
    const auto cutoffCap = (float) (0.45f * oversampledRate);
    const auto ladderCutoff = cutoff < 20.0f ? 20.0f : std::min (cutoff, cutoffCap);
    const auto ladderPole = std::exp (-6.2831855f * ladderCutoff / (float) oversampledRate);
    const auto ladderGain = 1.0f - ladderPole;
    const auto sampleStep = std::min ((double) effectiveRate / oversampledRate, 0.5);
    const auto feedback = -4.0f * resonance;

    // Sampler lowpasses: anti-alias before the hold and reconstruction after it, both at 0.45 of
    // the sampling rate. Designed again only when the rate has really moved, and written into
    // each filter's own coefficients so nothing is allocated here.
    if (std::abs (effectiveRate - lastFilterRate) > 0.5f)
    {
        auto frequency = std::min (cutoffCap, 0.45f * effectiveRate);
        frequency = frequency < 20.0f ? 20.0f : std::min (frequency, (float) (0.49 * oversampledRate));

        const auto design = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (oversampledRate, frequency);

        for (auto& state : channelStates)
        {
            *state.antiAliasFilter.coefficients = design;
            *state.reconstructionFilter.coefficients = design;
        }

        lastFilterRate = effectiveRate;
    }

    juce::dsp::AudioBlock<float> hostBlock (buffer.getArrayOfWritePointers(), (size_t) numChannels,
                                            (size_t) startSample, (size_t) numSamples);
    auto upsampled = oversampler->processSamplesUp (hostBlock);
    const auto oversampledCount = (int) upsampled.getNumSamples();

    // Drive and mix ramp every oversampled sample; every channel replays the same ramp. A steady
    // mix is written once and read with stride 0.
    const auto driveRamps = smoothedDrive.isSmoothing();
    const auto mixRamps = smoothedMix.isSmoothing();
    {
        auto drive = smoothedDrive;
        auto mix = smoothedMix;
        for (auto i = 0; i < (driveRamps ? oversampledCount : 0); ++i)
            driveRamp[(size_t) i] = drive.getNextValue();
        for (auto i = 0; i < (mixRamps ? oversampledCount : 1); ++i)
            mixRamp[(size_t) i] = mix.getNextValue();
    }

    const auto levels = std::ldexp (1.0f, bitDepth - 1);
    const HeldPath path { sampleStep, levels, levels - 1.0f, ladderGain, feedback };

    for (auto first = 0; first < numChannels; first += 2)
    {
        // The held path carries each channel's filter and ladder state from sample to sample. The
        // held samples of channel 0 are kept for the scope.
        const auto pair = std::min (2, numChannels - first);
        float* wet[2] = {};
        float* dryAndOut[2] = {};

        for (auto k = 0; k < pair; ++k)
        {
            dryAndOut[k] = upsampled.getChannelPointer ((size_t) (first + k));
            wet[k] = chainScratch.data() + (size_t) k * (size_t) oversampledCount;
            drive (dryAndOut[k], wet[k], oversampledCount, driveRamps ? driveRamp.data() : nullptr,
                   smoothedDrive.getTargetValue());
        }

        auto* held = first == 0 ? heldTrace.data() : nullptr;
        auto* states = &channelStates[(size_t) first];

        const auto* mix = mixRamp.data();
        const auto mixStride = mixRamps ? 1 : 0;
        if (engineMode == 1)
            path.runChannels<true> (pair, states, wet, dryAndOut, held, mix, mixStride, oversampledCount);
        else
            path.runChannels<false> (pair, states, wet, dryAndOut, held, mix, mixStride, oversampledCount);
    }

    publishScope (heldTrace.data(), oversampledCount);

    smoothedDrive.skip (oversampledCount);
    smoothedMix.skip (oversampledCount);

    oversampler->processSamplesDown (hostBlock);

    // Output gain at the host rate.
    auto* const* channels = buffer.getArrayOfWritePointers();
    for (auto i = startSample; i < startSample + numSamples; ++i)
    {
        const auto gain = smoothedOutputGain.getNextValue();
        for (auto ch = 0; ch < numChannels; ++ch)
            channels[ch][i] *= gain;
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new QuorvellProcessor(); }
