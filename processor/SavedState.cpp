#include "processor/SavedState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "processor/FloatTolerance.h"

// The restore rules are those of JUCE 8's value-tree state; this project builds on JUCE 7.0.5, whose
// value-tree adapter compares a stored value with a parameter's raw value exactly in the places
// where JUCE 8 allows float tolerance (juce::approximatelyEqual): when the adapter is first linked
// to its tree, when a restored element is read, and when the raw value is written back into the
// tree. The functions below keep JUCE 8's tolerant behaviour on JUCE 7.
namespace
{
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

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

// True if no processing instruction ("<?") comes after the start of the root element. Inside an
// element, one followed by text makes JUCE 7's parser loop for ever: it skips the instruction
// while looking for the next tag, finds text, steps back to read the text from where it started
// looking, meets the instruction's '<' and stops at once, and so on. Telling such an instruction
// from a "<?" that JUCE reads safely (in a comment, a CDATA section or an attribute value) needs
// JUCE's own reading of tags, quotes and comments to the letter, so the whole root is kept free
// of them. Before the root (the declaration, further instructions, comments, white space) JUCE
// skips them safely.
bool hasNoProcessingInstructionInsideTheRoot (std::string_view text)
{
    const auto after = [text] (size_t from, std::string_view end)
    {
        const auto found = text.find (end, from);
        return found == std::string_view::npos ? text.size() : found + end.size();
    };

    auto at = size_t { 0 };
    for (;;)
    {
        at = std::min (text.find_first_not_of (" \t\r\n", at), text.size());
        if (text.compare (at, 2, "<?") == 0)
            at = after (at + 2, "?>");
        else if (text.compare (at, 4, "<!--") == 0)
            at = after (at + 4, "-->");
        else
            break;
    }

    return text.find ("<?", at) == std::string_view::npos;
}

// JUCE 7's XML parser trusts the text it is given, and some texts that no block of ours contains
// make it fail badly: an invalid UTF-8 sequence (a byte 0xff, or a lead byte without its
// continuation bytes) makes it read past the end of the text, an overlong UTF-8 form is read as one
// character and written back as another, and a processing instruction followed by text inside an
// element makes it loop for ever. Such a text is no XML document of ours (invalid UTF-8 is no XML
// at all), so the block changes nothing, like any other that does not parse.
bool parserCanReadSafely (std::string_view text)
{
    return isStrictUtf8 (text) && hasNoProcessingInstructionInsideTheRoot (text);
}
} // namespace

void SavedState::startRawValuesUnsnapped (juce::AudioProcessorValueTreeState& parameters)
{
    // The adapter starts each raw value at the default converted to normalised and back without
    // snapping (26039.998046875 for "rate"). Linking it to its element then compares that with the
    // snapped default: JUCE 8 finds them equal within tolerance and keeps the unsnapped value, JUCE 7
    // sets the parameter and snaps the raw value (26040). Put the unsnapped value back, in the raw
    // value and in the element; as the two then agree exactly, setting the element changes nothing.
    for (auto* param : parameters.processor.getParameters())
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

void SavedState::write (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

void SavedState::restore (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    if (data == nullptr || ! parserCanReadSafely (stateTextOf (data, sizeInBytes)))
        return;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    if (xml != nullptr && xml->hasTagName (parameters.state.getType().toString()))
        replaceParameterTree (parameters, juce::ValueTree::fromXml (*xml));
}

void SavedState::replaceParameterTree (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree newState)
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

    for (auto* p : parameters.processor.getParameters())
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
