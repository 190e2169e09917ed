#include "processor/SavedState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "processor/FloatTolerance.h"
#include "processor/PrivateMember.h"
#include "processor/XmlParseGuard.h"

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
    if (data == nullptr || ! XmlParseGuard::readsSafely (stateTextOf (data, sizeInBytes)))
        return;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    if (xml != nullptr && xml->hasTagName (parameters.state.getType().toString()))
        replaceParameterTree (parameters, juce::ValueTree::fromXml (*xml));
}

void SavedState::replaceParameterTree (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree newState)
{
    // The whole restore, the values written back into the tree after JUCE has read it included, is
    // one step for the value-tree state's flush timer, which takes the same (recursive) lock.
    const juce::ScopedLock lock (parameters.*memberOf (ValueTreeLock {}));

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
