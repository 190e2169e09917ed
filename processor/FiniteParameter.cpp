#include "processor/FiniteParameter.h"

// JUCE keeps the stored value private, and setValue too, so an override cannot hand the store on
// to the class's own setValue. An explicit instantiation may name a private member (access is not
// checked there); the one below defines a function that returns a pointer to the stored value. A
// JUCE whose member is named or typed otherwise fails to build here rather than misbehave.
namespace
{
template <typename Owner>
struct StoredValueTag
{
};

std::atomic<float> juce::AudioParameterFloat::* memberOf (StoredValueTag<juce::AudioParameterFloat>);
std::atomic<float> juce::AudioParameterInt::* memberOf (StoredValueTag<juce::AudioParameterInt>);
std::atomic<float> juce::AudioParameterChoice::* memberOf (StoredValueTag<juce::AudioParameterChoice>);

template <typename Owner, std::atomic<float> Owner::* member>
struct StoredValueMember
{
    friend std::atomic<float> Owner::* memberOf (StoredValueTag<Owner>) { return member; }
};

template struct StoredValueMember<juce::AudioParameterFloat, &juce::AudioParameterFloat::value>;
template struct StoredValueMember<juce::AudioParameterInt, &juce::AudioParameterInt::value>;
template struct StoredValueMember<juce::AudioParameterChoice, &juce::AudioParameterChoice::value>;

template <typename Owner>
std::atomic<float>& storedValueIn (Owner& parameter) noexcept
{
    return parameter.*memberOf (StoredValueTag<Owner>{});
}
} // namespace

std::atomic<float>& storedValueOf (juce::AudioParameterFloat& p) noexcept { return storedValueIn (p); }
std::atomic<float>& storedValueOf (juce::AudioParameterInt& p) noexcept { return storedValueIn (p); }
std::atomic<float>& storedValueOf (juce::AudioParameterChoice& p) noexcept { return storedValueIn (p); }
