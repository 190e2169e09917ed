#pragma once

// What must hold after any block was handed to setStateInformation: every parameter's raw value is
// finite and inside its range, and its normalised value finite and inside 0..1.

#include "processor/QuorvellProcessor.h"

namespace quorvell::test
{
// Returns an empty string if all holds, else what does not.
inline juce::String checkParameterInvariants (const QuorvellProcessor& processor)
{
    juce::String problems;

    for (auto* p : processor.getParameters())
    {
        auto& param = *static_cast<juce::RangedAudioParameter*> (p);
        const auto raw = processor.parameters.getRawParameterValue (param.paramID)->load();
        const auto& range = param.getNormalisableRange();
        const auto normalised = param.getValue();

        if (! std::isfinite (raw) || raw < range.start || raw > range.end)
            problems << param.paramID << ": raw value " << juce::String (raw, 9) << " outside " << range.start << ".." << range.end << "\n";

        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            problems << param.paramID << ": normalised value " << juce::String (normalised, 9) << " outside 0..1\n";
    }

    return problems;
}
} // namespace quorvell::test
