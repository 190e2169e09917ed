#pragma once

#include <atomic>
#include <cmath>
#include <type_traits>
#include <utility>

#include <juce_audio_processors/juce_audio_processors.h>

// The value that each of JUCE's three parameter classes stores (FiniteParameter.cpp).
std::atomic<float>& storedValueOf (juce::AudioParameterFloat&) noexcept;
std::atomic<float>& storedValueOf (juce::AudioParameterInt&) noexcept;
std::atomic<float>& storedValueOf (juce::AudioParameterChoice&) noexcept;

// One of JUCE's parameter classes (float, int or choice) that keeps the value it had when it is
// given a value that is not a number. JUCE lets a NaN through, and a host's wrapper passes on
// whatever the host sends: a NaN would become the raw value that the engine and the editor read,
// the host's read-back and the saved text. Every way in (host
// wrappers, attachments, setValueNotifyingHost, restore) ends in setValue, so it is checked there.
//
// An infinity is clamped to the end of the range, as JUCE clamps it. Nothing is sent afterwards to
// the listeners that were told the number that is not finite: a host wrapper expects its calls on
// the host's own threads, never on one of the plug-in's, and a host reads the value that stands
// when it asks.
template <typename Base>
class FiniteParameter final : public Base
{
public:
    template <typename... Args>
    explicit FiniteParameter (Args&&... args)
        : Base (std::forward<Args> (args)...),
          range (keepingNaN (Base::getNormalisableRange()))
    {
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    // The int and choice classes snap a value by rounding it, and their rounding turns a NaN into
    // 0, a legal "mode"; JUCE's LV2 wrapper snaps a host's value before it reaches setValue. Their
    // range is kept with the one difference that it leaves a NaN a NaN, for setValue to refuse.
    // The float class's snapping keeps a NaN already.
    static juce::NormalisableRange<float> keepingNaN (const juce::NormalisableRange<float>& own)
    {
        if constexpr (std::is_same_v<Base, juce::AudioParameterFloat>)
        {
            return own;
        }
        else
        {
            juce::NormalisableRange<float> result (
                own.start, own.end,
                [own] (float, float, float v) { return own.convertFrom0to1 (v); },
                [own] (float, float, float v) { return own.convertTo0to1 (v); },
                [own] (float, float, float v) { return std::isnan (v) ? v : own.snapToLegalValue (v); });
            result.interval = own.interval;
            result.skew = own.skew;
            result.symmetricSkew = own.symmetricSkew;
            return result;
        }
    }

    void setValue (float newValue) override
    {
        if (std::isnan (newValue))
            return;

        // Stored as JUCE's classes store it (mapped, snapped and clamped), then their change hook.
        storedValueOf (static_cast<Base&> (*this)) = this->convertFrom0to1 (newValue);

        if constexpr (std::is_same_v<Base, juce::AudioParameterChoice>)
            this->valueChanged (this->getIndex());
        else
            this->valueChanged (this->get());
    }

    const juce::NormalisableRange<float> range;
};
