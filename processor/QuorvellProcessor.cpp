#include "processor/QuorvellProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "editor/QuorvellEditor.h"
#include "processor/FiniteParameter.h"
#include "processor/LadderPair.h"
#include "processor/LadderTanh.h"
#include "processor/SampleQuantiser.h"
#include "processor/SamplerTanh.h"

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
    startRawValuesUnsnapped();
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
// Saved state.
//
// The restore rules are those of JUCE 8's value-tree state; this project builds on JUCE 7.0.5, whose
// value-tree adapter compares a stored value with a parameter's raw value exactly in the places
// where JUCE 8 allows float tolerance (juce::approximatelyEqual): when the adapter is first linked
// to its tree, when a restored element is read, and when the raw value is written back into the
// tree. The functions below keep JUCE 8's tolerant behaviour on JUCE 7.
namespace
{
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

// JUCE 8's approximatelyEqual with its default tolerance: absolute FLT_MIN, relative FLT_EPSILON;
// values that are not finite compare exactly. The saved state and the parameter push both use it.
bool approximatelyEqual (float a, float b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
        || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

// The value-tree state's lock. JUCE 7 keeps it private, yet a restore that writes into the tree
// after JUCE has read it must hold it, or the state's flush timer may write in between. An
// explicit instantiation may name a private member (access is not checked there); the one below
// defines a function that returns a pointer to the lock.
struct ValueTreeLockTag
{
};

juce::CriticalSection juce::AudioProcessorValueTreeState::* memberOf (ValueTreeLockTag);

template <juce::CriticalSection juce::AudioProcessorValueTreeState::* member>
struct ValueTreeLockMember
{
    friend juce::CriticalSection juce::AudioProcessorValueTreeState::* memberOf (ValueTreeLockTag) { return member; }
};

template struct ValueTreeLockMember<&juce::AudioProcessorValueTreeState::valueTreeChanging>;

juce::CriticalSection& valueTreeLockOf (juce::AudioProcessorValueTreeState& state) noexcept
{
    return state.*memberOf (ValueTreeLockTag {});
}

// The value that the value-tree state reads from a parameter's element: its "value" as a number,
// or the parameter's (snapped) default if the element has no "value" or there is no element.
float storedValueOf (const juce::ValueTree& element, const juce::RangedAudioParameter& param)
{
    if (element.hasProperty (valueProperty))
        return (float) element.getProperty (valueProperty);

    return param.convertFrom0to1 (param.getDefaultValue());
}

// JUCE's parser keeps an attribute that an element repeats (which XML forbids) and the tree reads the
// first of them, but writing the tree keeps the last, so the block would change its meaning when saved
// again. Keep only the first of each name, in every element, as the tree reads them.
void keepFirstOfRepeatedProperties (juce::ValueTree node)
{
    juce::NamedValueSet firstOfEach;
    for (int i = 0; i < node.getNumProperties(); ++i)
        if (! firstOfEach.contains (node.getPropertyName (i)))
            firstOfEach.set (node.getPropertyName (i), node.getProperty (node.getPropertyName (i)));

    if (firstOfEach.size() != node.getNumProperties())
    {
        node.removeAllProperties (nullptr);
        for (const auto& property : firstOfEach)
            node.setProperty (property.name, property.value, nullptr);
    }

    for (auto child : node)
        keepFirstOfRepeatedProperties (child);
}

// The text of a state block as getXmlFromBinary takes it: min(L, size - 8) bytes from offset 8,
// ended early by a zero byte; empty if the block has no text.
std::string_view stateTextOf (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto numBytes = juce::jmin (sizeInBytes - 8, length);

    if (numBytes <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    return { text, strnlen (text, (size_t) numBytes) };
}

// Strict UTF-8 (RFC 3629): every sequence complete and in its shortest form, no surrogate, nothing
// above U+10FFFF.
bool isStrictUtf8 (std::string_view text)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = (unsigned char) text[i];
        size_t extraBytes = 0;
        juce::uint32 codePoint = 0, smallest = 0;

        if (lead < 0x80)                { ++i; continue; }
        if ((lead & 0xe0) == 0xc0)      { extraBytes = 1; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extraBytes = 2; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extraBytes = 3; codePoint = lead & 0x07u; smallest = 0x10000; }
        else                            return false;

        if (i + extraBytes >= text.size())
            return false;

        for (size_t k = 1; k <= extraBytes; ++k)
        {
            const auto next = (unsigned char) text[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += extraBytes + 1;
    }

    return true;
}

// True unless a processing instruction inside an element is followed by text, which makes JUCE 7's
// parser loop for ever: it skips the instruction while looking for the next tag, finds text, steps
// back to read the text from where it started looking, meets the instruction's '<' and stops
// reading the text at once, and so on. Processing instructions elsewhere (before the root, before
// a tag) and "<?" inside a comment, a CDATA section or an attribute value are read safely. A
// document type declaration may carry a processing instruction into the content through its
// entities, so one that holds "<?" is refused too. Whatever JUCE's parser refuses anyway (an
// unterminated comment, section or instruction) passes here: it changes nothing either way.
bool hasNoTextAfterAProcessingInstruction (std::string_view text)
{
    const auto startsWith = [text] (size_t at, std::string_view what) { return text.compare (at, what.size(), what) == 0; };
    const auto after = [text] (size_t from, std::string_view end)
    {
        const auto found = text.find (end, from);
        return found == std::string_view::npos ? text.size() : found + end.size();
    };

    int depth = 0;

    for (size_t at = 0; at < text.size();)
    {
        if (startsWith (at, "<!--"))
        {
            at = after (at + 4, "-->");
        }
        else if (startsWith (at, "<![CDATA["))
        {
            at = after (at + 9, "]]>");
        }
        else if (startsWith (at, "<!DOCTYPE"))
        {
            // JUCE reads the declaration up to the '>' that balances its '<'s.
            auto end = at + 9;
            for (int open = 1; end < text.size() && open > 0; ++end)
                open += text[end] == '<' ? 1 : (text[end] == '>' ? -1 : 0);

            if (text.substr (at, end - at).find ("<?") != std::string_view::npos)
                return false;
            at = end;
        }
        else if (startsWith (at, "<?"))
        {
            at = after (at + 2, "?>");

            if (depth > 0)
            {
                // What JUCE skips before it looks for the next tag: white space, comments and
                // further instructions.
                auto next = at;
                for (;;)
                {
                    next = std::min (text.find_first_not_of (" \t\r\n", next), text.size());
                    if (startsWith (next, "<!--"))
                        next = after (next + 4, "-->");
                    else if (startsWith (next, "<?"))
                        next = after (next + 2, "?>");
                    else
                        break;
                }

                if (next < text.size() && text[next] != '<')
                    return false;
            }
        }
        else if (text[at] == '<')
        {
            // A tag: its end is the first '>' outside a quoted attribute value.
            const auto closing = startsWith (at, "</");
            auto end = at + 1;
            for (char quote = 0; end < text.size() && (quote != 0 || text[end] != '>'); ++end)
                if (text[end] == '"' || text[end] == '\'')
                    quote = quote == 0 ? text[end] : (quote == text[end] ? 0 : quote);

            const auto selfClosing = end < text.size() && text[end - 1] == '/';
            depth += closing ? -1 : (selfClosing ? 0 : 1);
            at = end + 1;
        }
        else
        {
            ++at;
        }
    }

    return true;
}

// JUCE 7's XML parser trusts the text it is given, and some texts that no block of ours contains
// make it fail badly: an invalid UTF-8 sequence (a byte 0xff, or a lead byte without its
// continuation bytes) makes it read past the end of the text, an overlong UTF-8 form is read as one
// character and written back as another, and a processing instruction followed by text inside an
// element makes it loop for ever. Such a text is no XML document of ours (invalid UTF-8 is no XML
// at all), so the block changes nothing, like any other that does not parse.
bool parserCanReadSafely (std::string_view text)
{
    return isStrictUtf8 (text) && hasNoTextAfterAProcessingInstruction (text);
}
} // namespace

void QuorvellProcessor::startRawValuesUnsnapped()
{
    // The adapter starts each raw value at the default converted to normalised and back without
    // snapping (26039.998046875 for "rate"). Linking it to its element then compares that with the
    // snapped default: JUCE 8 finds them equal within tolerance and keeps the unsnapped value, JUCE 7
    // sets the parameter and snaps the raw value (26040). Put the unsnapped value back, in the raw
    // value and in the element; as the two then agree exactly, setting the element changes nothing.
    for (auto* param : getParameters())
    {
        auto& ranged = *static_cast<juce::RangedAudioParameter*> (param);
        const auto unsnapped = ranged.getNormalisableRange().convertFrom0to1 (ranged.getDefaultValue());
        auto& raw = *parameters.getRawParameterValue (ranged.paramID);

        if (raw.load() != unsnapped && approximatelyEqual (raw.load(), unsnapped))
        {
            raw.store (unsnapped);
            parameters.state.getChildWithProperty (idProperty, ranged.paramID)
                .setProperty (valueProperty, (double) unsnapped, nullptr);
        }
    }
}

void QuorvellProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuorvellProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || ! parserCanReadSafely (stateTextOf (data, sizeInBytes)))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml != nullptr && xml->hasTagName (parameters.state.getType().toString()))
        replaceParameterTree (juce::ValueTree::fromXml (*xml));
}

void QuorvellProcessor::replaceParameterTree (juce::ValueTree newState)
{
    // The whole restore, the values written back into the tree after JUCE has read it included, is
    // one step for the value-tree state's flush timer, which takes the same (recursive) lock.
    const juce::ScopedLock lock (valueTreeLockOf (parameters));

    keepFirstOfRepeatedProperties (newState);

    // A "value" that reads as not-a-number would pass JUCE's clamping and reach the parameter and
    // the engine. Such an element counts as one without "value": its parameter takes its default.
    for (auto element : newState)
        if (auto* param = parameters.getParameter (element.getProperty (idProperty).toString()))
            if (std::isnan (storedValueOf (element, *param)))
                element.removeProperty (valueProperty, nullptr);

    // A parameter whose stored value is within float tolerance of its raw value must not change
    // (JUCE 8), but JUCE 7 sets it unless the two are exactly equal. So, for each parameter with one
    // element (or none, when JUCE appends one that reads as the default), the raw value is held at
    // the stored value while JUCE reads the new tree, and put back afterwards. Elements that repeat
    // an "id" with the same value read as one, the later of them linked; repeats with different
    // values set the parameter one after another, and are left to JUCE 7's exact comparisons.
    struct Entry
    {
        juce::RangedAudioParameter* param;
        std::atomic<float>* raw;
        juce::ValueTree element;    // invalid if the block had none
        juce::var storedValue;      // the element's "value" as restored, void if none
        bool held;
        float heldAt, rawBefore;
    };

    std::vector<Entry> entries;

    for (auto* p : getParameters())
    {
        auto& param = *static_cast<juce::RangedAudioParameter*> (p);
        juce::ValueTree element;
        auto repeatsDiffer = false;

        for (auto child : newState)
        {
            if (child.getProperty (idProperty).toString() == param.paramID)
            {
                repeatsDiffer = repeatsDiffer || (element.isValid() && storedValueOf (child, param) != storedValueOf (element, param));
                element = child;
            }
        }

        if (repeatsDiffer)
            continue;

        auto* raw = parameters.getRawParameterValue (param.paramID);
        const auto stored = storedValueOf (element, param);
        const auto rawBefore = raw->load();
        const auto hold = stored != rawBefore && approximatelyEqual (stored, rawBefore);

        if (hold)
            raw->store (stored);

        entries.push_back ({ &param, raw, element, element.getProperty (valueProperty), hold, stored, rawBefore });
    }

    parameters.replaceState (newState);

    for (auto& entry : entries)
    {
        if (entry.held)
        {
            auto expected = entry.heldAt;
            entry.raw->compare_exchange_strong (expected, entry.rawBefore);
        }

        auto element = entry.element.isValid()
                           ? entry.element
                           : parameters.state.getChildWithProperty (idProperty, entry.param->paramID);
        const auto raw = entry.raw->load();
        const auto current = element.getProperty (valueProperty);

        if (! entry.storedValue.isVoid())
        {
            // JUCE 8 keeps a stored text that is within tolerance of the raw value; JUCE 7 replaced
            // it with the raw value unless the two were exactly equal. Put the text back; the raw
            // value is held at it meanwhile, so that JUCE reading the element changes nothing.
            if (current.toString() != entry.storedValue.toString()
                && approximatelyEqual ((float) entry.storedValue, raw))
            {
                entry.raw->store ((float) entry.storedValue);
                element.setProperty (valueProperty, entry.storedValue, nullptr);
                entry.raw->store (raw);
            }
        }
        else if (! current.isVoid() && (float) current != raw)
        {
            // JUCE wrote the held value into an element that had none: write the raw value instead
            // (equal to the raw value, so JUCE reading it changes nothing).
            element.setProperty (valueProperty, (double) raw, nullptr);
        }
    }
}

//==============================================================================
// The drive's loop is built a second and third time for processors with wider vectors, and the
// widest the processor has is chosen when the plug-in is loaded. Each clone does the same float
// operations in the same order, only more lanes at a time, so every sample stays the same.
//
// GCC also builds the stereo pair's held path a second time for processors with AVX-512 and
// its 32 vector registers (x86-64-v4), where the state that the loop carries from sample to
// sample stays in registers instead of going to memory and back. The same operations again, in
// the same order. (clang does not clone a function whose callees are inlined into it.)
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__)
    #define QUORVELL_VECTOR_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
    #define QUORVELL_VECTOR_CLONES
#endif

#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
    #define QUORVELL_REGISTER_CLONES __attribute__ ((target_clones ("arch=x86-64-v4", "default")))
#else
    #define QUORVELL_REGISTER_CLONES
#endif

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

// Drive: tanh saturation normalised so that full scale stays full scale; no drive, no change.
// While the drive holds still its normaliser tanh (d + 1) is the same for every sample.
QUORVELL_VECTOR_CLONES void drive (const float* in, float* out, int numSamples, const float* rampedDrive, float steadyDrive) noexcept
{
    if (rampedDrive != nullptr)
    {
        for (auto i = 0; i < numSamples; ++i)
        {
            const auto d = rampedDrive[i];
            out[i] = d > 0.0f ? samplerTanh (in[i] * (d + 1.0f)) / samplerTanh (d + 1.0f) : in[i];
        }
    }
    else if (steadyDrive > 0.0f)
    {
        const auto gain = steadyDrive + 1.0f;
        const auto normaliser = samplerTanh (gain);
        for (auto i = 0; i < numSamples; ++i)
            out[i] = samplerTanh (in[i] * gain) / normaliser;
    }
    else
    {
        std::copy (in, in + numSamples, out);
    }
}

// The held path's loop waits on the ladder's feedback. A call left out of line would fill the
// processor's window with call overhead that it could otherwise overlap with the wait, and would
// send the ladder's state to memory and back around it; so would a channel loop left rolled.
#if defined(__GNUC__)
    #define QUORVELL_INLINE_CALLEES __attribute__ ((flatten))
    #define QUORVELL_UNROLL_CHANNELS _Pragma ("GCC unroll 2")
#else
    #define QUORVELL_INLINE_CALLEES
    #define QUORVELL_UNROLL_CHANNELS
#endif

// One channel's resonant ladder: four one-pole stages, the feedback saturated at the first input.
struct Ladder
{
    float z0, z1, z2, z3;

    static Ladder of (const ChannelState& state) noexcept
    {
        return { state.ladderState[0], state.ladderState[1], state.ladderState[2], state.ladderState[3] };
    }

    void storeInto (ChannelState& state) const noexcept
    {
        state.ladderState[0] = z0;
        state.ladderState[1] = z1;
        state.ladderState[2] = z2;
        state.ladderState[3] = z3;
    }

    // Takes the next input and returns the output of the last stage.
    float process (float h, float feedback, float gain) noexcept
    {
        const auto u = ladderTanh (feedback * z3 + h);
        z0 = (u - z0) * gain + z0;
        z1 = (z0 - z1) * gain + z1;
        z2 = (z1 - z2) * gain + z2;
        z3 = (z2 - z3) * gain + z3;
        return z3;
    }
};

// The stretch of the chain that carries state from one oversampled sample to the next:
// anti-alias lowpass, sample-and-hold with its quantiser, the reconstruction lowpass ("S950"
// only) and the resonant ladder, followed by the mix with the dry signal. The mix carries no
// state, so working it here lets the processor do it while it waits on the ladder's feedback
// instead of in a pass of its own. The two channels of a stereo pair run side by side so that
// their dependency chains overlap.
struct HeldPath
{
    double sampleStep;
    float levels, maxCode; // 2^(bits - 1) and 2^(bits - 1) - 1
    float ladderGain, feedback;

    // One channel, or the two of a stereo pair.
    template <bool reconstruct>
    void runChannels (int count, ChannelState* states, const float* const* driven, float* const* dryAndOut,
                      float* heldOfFirst, const float* mix, int mixStride, int numSamples) const noexcept
    {
        if (count == 2)
#if QUORVELL_SSE2
            runPair<reconstruct> (states, driven, dryAndOut, heldOfFirst, mix, mixStride, numSamples);
#else
            run<2, reconstruct> (states, driven, dryAndOut, heldOfFirst, mix, mixStride, numSamples);
#endif
        else
            run<1, reconstruct> (states, driven, dryAndOut, heldOfFirst, mix, mixStride, numSamples);
    }

    // Channel by channel, written with selects rather than jumps so that the irregular sampling
    // instants cost no mispredicted jumps.
    template <std::size_t NumChannels, bool reconstruct>
    QUORVELL_INLINE_CALLEES void run (ChannelState* states, const float* const* driven, float* const* dryAndOut,
                                      float* heldOfFirst, const float* mix, int mixStride, int numSamples) const noexcept
    {
        double phase[NumChannels];
        float held[NumChannels];
        SecondOrderLowpass::Running antiAlias[NumChannels], reconstruction[NumChannels];
        Ladder ladder[NumChannels];

        for (std::size_t k = 0; k < NumChannels; ++k)
        {
            antiAlias[k] = states[k].antiAliasFilter.start();
            reconstruction[k] = states[k].reconstructionFilter.start();
            phase[k] = states[k].samplePhase;
            held[k] = states[k].heldSample;
            ladder[k] = Ladder::of (states[k]);
        }

        for (auto i = 0; i < numSamples; ++i)
        {
            const auto m = mix[i * mixStride];

            QUORVELL_UNROLL_CHANNELS
            for (std::size_t k = 0; k < NumChannels; ++k)
            {
                const auto s = antiAlias[k].processSample (driven[k][i]);

                // Sample-and-hold: a new sample is taken each time the clock's phase wraps.
                phase[k] += sampleStep;
                const auto take = phase[k] >= 1.0;
                phase[k] = take ? phase[k] - 1.0 : phase[k];
                held[k] = take ? quantiseSample (s, levels, maxCode) : held[k];

                const auto h = reconstruct ? reconstruction[k].processSample (held[k]) : held[k];
                const auto wet = ladder[k].process (h, feedback, ladderGain);

                // Mix: the processed signal against the oversampled input before the drive.
                dryAndOut[k][i] = (1.0f - m) * dryAndOut[k][i] + wet * m;
            }

            if (heldOfFirst != nullptr)
                heldOfFirst[i] = held[0];
        }

        for (std::size_t k = 0; k < NumChannels; ++k)
        {
            states[k].antiAliasFilter.finish (antiAlias[k]);
            if (reconstruct)
                states[k].reconstructionFilter.finish (reconstruction[k]);
            states[k].samplePhase = phase[k];
            states[k].heldSample = held[k];
            ladder[k].storeInto (states[k]);
        }
    }

#if QUORVELL_SSE2
    // A stereo pair with both channels in one vector: the two lowpasses, the clock, the quantiser
    // and the ladders (LadderPair) do the same float and double operations per lane as the code
    // above, in half the instructions.
    template <bool reconstruct>
    QUORVELL_REGISTER_CLONES QUORVELL_INLINE_CALLEES void runPair (ChannelState* states, const float* const* driven,
                                                                   float* const* dryAndOut, float* heldOfFirst,
                                                                   const float* mix, int mixStride, int numSamples) const noexcept
    {
        auto antiAlias = SecondOrderLowpass::RunningPair::start (states[0].antiAliasFilter, states[1].antiAliasFilter);
        auto reconstruction = SecondOrderLowpass::RunningPair::start (states[0].reconstructionFilter,
                                                                      states[1].reconstructionFilter);
        auto phase = _mm_setr_pd (states[0].samplePhase, states[1].samplePhase);
        auto held = _mm_setr_ps (states[0].heldSample, states[1].heldSample, 0.0f, 0.0f);
        const auto step = _mm_set1_pd (sampleStep);
        const auto one = _mm_set1_pd (1.0);
        const QuantiserPair quantiser (levels, maxCode);

        auto ladder = LadderPair::start (states[0], states[1], feedback, ladderGain);

        // The ladder's input for sample i: the anti-alias lowpass, the sample-and-hold and, in
        // "S950", the reconstruction lowpass.
        const auto input = [&] (int i)
        {
            const auto s = antiAlias.processSample (_mm_unpacklo_ps (_mm_load_ss (driven[0] + i), _mm_load_ss (driven[1] + i)));

            // Sample-and-hold: a new sample is taken each time the clock's phase wraps.
            phase = _mm_add_pd (phase, step);
            const auto takeWide = _mm_cmpge_pd (phase, one);
            phase = _mm_sub_pd (phase, _mm_and_pd (takeWide, one));
            const auto take = _mm_shuffle_ps (_mm_castpd_ps (takeWide), _mm_castpd_ps (takeWide), _MM_SHUFFLE (2, 2, 2, 0));
            // The quantiser is worked only when a channel takes a sample, one jump in some fifteen
            // samples at the default rate; working it at every sample costs more than the jump.
            if (_mm_movemask_pd (takeWide) != 0)
                held = _mm_or_ps (_mm_and_ps (take, quantiser.process (s)), _mm_andnot_ps (take, held));

            if (heldOfFirst != nullptr)
                _mm_store_ss (heldOfFirst + i, held);

            return reconstruct ? reconstruction.processSample (held) : held;
        };

        // The input is worked a sample ahead of the ladder, so that a new sample's quantising,
        // a long chain of its own, is done before the ladder's feedback asks for it. None of it
        // depends on the ladder, so nothing that comes out changes.
        auto h = numSamples > 0 ? input (0) : held;

        for (auto i = 0; i < numSamples; ++i)
        {
            const auto next = i + 1 < numSamples ? input (i + 1) : h;
            const auto m = mix[i * mixStride];
            const auto wet = ladder.process (h);
            const float wets[2] = { _mm_cvtss_f32 (wet), _mm_cvtss_f32 (_mm_shuffle_ps (wet, wet, _MM_SHUFFLE (1, 1, 1, 1))) };

            QUORVELL_UNROLL_CHANNELS
            for (std::size_t k = 0; k < 2; ++k)
                dryAndOut[k][i] = (1.0f - m) * dryAndOut[k][i] + wets[k] * m;

            h = next;
        }

        antiAlias.finish (states[0].antiAliasFilter, states[1].antiAliasFilter);
        if (reconstruct)
            reconstruction.finish (states[0].reconstructionFilter, states[1].reconstructionFilter);

        double phases[2];
        _mm_storeu_pd (phases, phase);
        float helds[4];
        _mm_storeu_ps (helds, held);

        for (std::size_t k = 0; k < 2; ++k)
        {
            states[k].samplePhase = phases[k];
            states[k].heldSample = helds[k];
        }
        ladder.finish (states[0], states[1]);
    }
#endif
};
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
