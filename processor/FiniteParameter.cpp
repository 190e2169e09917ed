/*
 * Reaches the private `value` atomic of JUCE's float, int and choice parameters: each class gets a
 * tag type, a `memberOf` declaration found through that tag, and an explicit instantiation of
 * `PrivateMember`, whose template arguments may name a private member. `storedValueOf` then reads
 * or writes the parameter's stored value through that member pointer.
 */
#include "processor/FiniteParameter.h"

#include "processor/PrivateMember.h"

namespace
{
// Tag type: one per parameter class, so each `memberOf` overload has its own argument type and the
// pointer type it returns.
template <typename Owner>
struct StoredValue
{
    using Type = std::atomic<float> Owner::*;
};
} // namespace

StoredValue<juce::AudioParameterFloat>::Type memberOf (StoredValue<juce::AudioParameterFloat>);
StoredValue<juce::AudioParameterInt>::Type memberOf (StoredValue<juce::AudioParameterInt>);
StoredValue<juce::AudioParameterChoice>::Type memberOf (StoredValue<juce::AudioParameterChoice>);

// Explicit instantiations are where the language waives access checks, so `&...::value` may be
// named here.
template struct PrivateMember<StoredValue<juce::AudioParameterFloat>, &juce::AudioParameterFloat::value>;
template struct PrivateMember<StoredValue<juce::AudioParameterInt>, &juce::AudioParameterInt::value>;
template struct PrivateMember<StoredValue<juce::AudioParameterChoice>, &juce::AudioParameterChoice::value>;

std::atomic<float>& storedValueOf (juce::AudioParameterFloat& p) noexcept { return p.*memberOf (StoredValue<juce::AudioParameterFloat> {}); }
std::atomic<float>& storedValueOf (juce::AudioParameterInt& p) noexcept { return p.*memberOf (StoredValue<juce::AudioParameterInt> {}); }
std::atomic<float>& storedValueOf (juce::AudioParameterChoice& p) noexcept { return p.*memberOf (StoredValue<juce::AudioParameterChoice> {}); }
