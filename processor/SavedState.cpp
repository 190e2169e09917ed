#include "processor/SavedState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "processor/FloatTolerance.h"
#include "processor/PrivateMember.h"
#include "processor/StateXmlReader.h"
#include "processor/StoredNumber.h"

// The restore rules are those of JUCE 8's value-tree state; this project builds on JUCE 7.0.5, whose
// value-tree adapter compares a stored value with a parameter's raw value exactly in the places
// where JUCE 8 allows float tolerance (juce::approximatelyEqual): when the adapter is first linked
// to its tree, when a restored element is read, and when the raw value is written back into the
// tree. The functions below keep JUCE 8's tolerant behaviour on JUCE 7.

// The value-tree state's lock, which JUCE 7 keeps private (PrivateMember.h).
namespace
{
struct ValueTreeLock
{
    using Type = juce::CriticalSection juce::AudioProcessorValueTreeState::*;
};
} // namespace

ValueTreeLock::Type memberOf (ValueTreeLock);
template struct PrivateMember<ValueTreeLock, &juce::AudioProcessorValueTreeState::valueTreeChanging>;

namespace
{
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

// A stored value as a number: a restored text read as JUCE reads it (but never by JUCE's reader,
// which overflows on a long exponent), or the double the value-tree state wrote.
float numberIn (const juce::var& stored)
{
    if (stored.isString())
        return (float) StoredNumber::read (stored.toString());

    return (float) stored;
}

// The value that the value-tree state reads from a parameter's element: its "value" as a number,
// or the parameter's (snapped) default if the element has no "value" or there is no element.
float storedValueOf (const juce::ValueTree& element, const juce::RangedAudioParameter& param)
{
    if (element.hasProperty (valueProperty))
        return numberIn (element.getProperty (valueProperty));

    return param.convertFrom0to1 (param.getDefaultValue());
}

// Before JUCE reads an element of a parameter: a "value" that reads as not-a-number would pass
// JUCE's clamping and reach the parameter and the engine, so such an element counts as one without
// "value" (its parameter takes its default). A value that is not finite or outside the range, or a
// text whose exponent JUCE's reader cannot hold, becomes the value the parameter takes from it, so
// that what is saved next is what the parameter holds.
void makeValueReadable (juce::ValueTree element, const juce::RangedAudioParameter& param)
{
    if (! element.hasProperty (valueProperty))
        return;

    const auto stored = element.getProperty (valueProperty);
    const auto value = numberIn (stored);

    if (std::isnan (value))
    {
        element.removeProperty (valueProperty, nullptr);
        return;
    }

    const auto& range = param.getNormalisableRange();

    if (! std::isfinite (value) || value < range.start || value > range.end
        || (stored.isString() && ! StoredNumber::juceReadsSafely (stored.toString())))
    {
        const auto taken = param.convertFrom0to1 (param.convertTo0to1 (juce::jlimit (range.start, range.end, value)));
        element.setProperty (valueProperty, (double) taken, nullptr);
    }
}

// The element JUCE appended for a parameter that the block had none for: one of the last eight
// children, found from the end without passing every element the block had.
juce::ValueTree appendedElementOf (const juce::ValueTree& state, const juce::String& paramID)
{
    for (auto i = state.getNumChildren(); --i >= 0;)
        if (const auto child = state.getChild (i); child.getProperty (idProperty).toString() == paramID)
            return child;

    return {};
}

} // namespace

std::string_view SavedState::textOf (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto numBytes = juce::jmin (sizeInBytes - 8, length);

    if (numBytes <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    return { text, strnlen (text, (size_t) numBytes) };
}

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

bool SavedState::restore (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    const auto text = textOf (data, sizeInBytes);

    if (text.empty())
        return false;

    auto newState = StateXmlReader::read (text);

    if (! newState.isValid() || ! newState.getType().toString().equalsIgnoreCase (parameters.state.getType().toString()))
        return false;

    replaceParameterTree (parameters, std::move (newState));
    return true;
}

void SavedState::replaceParameterTree (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree newState)
{
    // The whole restore, the values written back into the tree after JUCE has read it included, is
    // one step for the value-tree state's flush timer, which takes the same (recursive) lock.
    const juce::ScopedLock lock (parameters.*memberOf (ValueTreeLock {}));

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
        juce::ValueTree element;    // the last with the parameter's "id"; invalid if the block had none
        bool repeatsDiffer = false;
        juce::var storedValue;      // the element's "value" as restored, void if none
        bool held = false;
        float heldAt = 0.0f, rawBefore = 0.0f;
    };

    std::vector<Entry> entries;

    for (auto* p : parameters.processor.getParameters())
    {
        auto* param = static_cast<juce::RangedAudioParameter*> (p);
        entries.push_back ({ param, parameters.getRawParameterValue (param->paramID), {} });
    }

    for (auto child : newState)
    {
        const auto id = child.getProperty (idProperty);
        auto* param = id.isString() ? parameters.getParameter (id.toString()) : nullptr;

        if (param == nullptr)
            continue;

        makeValueReadable (child, *param);

        auto& entry = entries[(size_t) param->getParameterIndex()];
        entry.repeatsDiffer = entry.repeatsDiffer
                              || (entry.element.isValid() && storedValueOf (child, *param) != storedValueOf (entry.element, *param));
        entry.element = child;
    }

    for (auto& entry : entries)
    {
        entry.storedValue = entry.element.getProperty (valueProperty);

        if (entry.repeatsDiffer)
            continue;

        const auto stored = storedValueOf (entry.element, *entry.param);
        entry.rawBefore = entry.raw->load();
        entry.held = stored != entry.rawBefore && approximatelyEqual (stored, entry.rawBefore);
        entry.heldAt = stored;

        if (entry.held)
            entry.raw->store (stored);
    }

    parameters.replaceState (newState);

    for (auto& entry : entries)
    {
        if (entry.held)
        {
            auto expected = entry.heldAt;
            entry.raw->compare_exchange_strong (expected, entry.rawBefore);
        }

        auto element = entry.element.isValid() ? entry.element : appendedElementOf (parameters.state, entry.param->paramID);
        const auto raw = entry.raw->load();
        const auto current = element.getProperty (valueProperty);

        if (! entry.storedValue.isVoid())
        {
            if (approximatelyEqual (numberIn (entry.storedValue), raw))
            {
                // JUCE 8 keeps a stored text that is within tolerance of the raw value; JUCE 7
                // replaced it with the raw value unless the two were exactly equal. Put the text
                // back; the raw value is held at it meanwhile, so that JUCE reading the element
                // changes nothing.
                if (current.toString() != entry.storedValue.toString())
                {
                    entry.raw->store (numberIn (entry.storedValue));
                    element.setProperty (valueProperty, entry.storedValue, nullptr);
                    entry.raw->store (raw);
                }
            }
            else if (current.isVoid() || ! approximatelyEqual (numberIn (current), raw))
            {
                // The parameter kept its value (the text clamps or snaps to what it already held),
                // so JUCE wrote nothing back: the text would be saved saying something else than
                // the parameter holds.
                element.setProperty (valueProperty, (double) raw, nullptr);
            }
        }
        else if (! current.isVoid() && numberIn (current) != raw)
        {
            // JUCE wrote the held value into an element that had none: write the raw value instead
            // (equal to the raw value, so JUCE reading it changes nothing).
            element.setProperty (valueProperty, (double) raw, nullptr);
        }
    }
}
