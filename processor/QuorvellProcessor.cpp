#include "processor/QuorvellProcessor.h"

#include "editor/QuorvellEditor.h"

QuorvellProcessor::QuorvellProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("Quorvell"), createParameterLayout())
{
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
    params.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 0 }, "Mode",
                                                                    modeChoices, 0));

    // The two skews are what setSkewForCentre gives for centres of 12000 Hz and 2000 Hz.
    params.push_back (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "rate", 0 }, "Rate", juce::NormalisableRange<float> (4000.0f, 40000.0f, 1.0f, 0.460845411f),
        26040.0f, juce::AudioParameterFloatAttributes().withLabel ("Hz")));

    params.push_back (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "bits", 0 }, "Bits", 4, 16, 12));

    params.push_back (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "drive", 0 }, "Drive", juce::NormalisableRange<float> (0.0f, 10.0f, 0.01f, 1.0f), 2.0f));

    params.push_back (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "cutoff", 0 }, "Cutoff", juce::NormalisableRange<float> (200.0f, 20000.0f, 1.0f, 0.289064825f),
        12000.0f, juce::AudioParameterFloatAttributes().withLabel ("Hz")));

    params.push_back (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "resonance", 0 }, "Resonance", juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f), 0.2f));

    params.push_back (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "mix", 0 }, "Mix", juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f), 1.0f));

    params.push_back (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "output", 0 }, "Output", juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f, 1.0f), 0.0f,
        juce::AudioParameterFloatAttributes().withLabel ("dB")));

    return { params.begin(), params.end() };
}

//==============================================================================
void QuorvellProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuorvellProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (parameters.state.getType()))
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

//==============================================================================
void QuorvellProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    juce::ignoreUnused (sampleRate, samplesPerBlock);
    pushParamsToEngine();
}

void QuorvellProcessor::releaseResources() {}

void QuorvellProcessor::pushParamsToEngine() {}

void QuorvellProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new QuorvellProcessor(); }
