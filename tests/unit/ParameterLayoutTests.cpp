/*
 * Checks that a fresh processor exposes exactly eight ranged parameters whose order, ids, names,
 * labels, ranges, default texts and host flags match the table row for row. A parameter's index in
 * the processor must equal its row index here, so reordering either side breaks the test.
 */
#include <gtest/gtest.h>

#include "processor/QuorvellProcessor.h"

namespace
{
// Range fields are compared with exact float equality, so they must be the same float literals the
// processor builds its ranges from.
struct ParameterRow
{
    const char* id;
    const char* name;
    float start, end, interval, skew, defaultValue;
    const char* label;
    const char* defaultText;
};

// The eight parameters in the processor's order.
const ParameterRow parameterTable[] = {
    { "mode", "Mode", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, "", "SP" },
    { "rate", "Rate", 4000.0f, 40000.0f, 1.0f, 0.460845411f, 26040.0f, "Hz", "26040" },
    { "bits", "Bits", 4.0f, 16.0f, 1.0f, 1.0f, 12.0f, "", "12" },
    { "drive", "Drive", 0.0f, 10.0f, 0.01f, 1.0f, 2.0f, "", "2.00" },
    { "cutoff", "Cutoff", 200.0f, 20000.0f, 1.0f, 0.289064825f, 12000.0f, "Hz", "12000" },
    { "resonance", "Resonance", 0.0f, 1.0f, 0.001f, 1.0f, 0.2f, "", "0.200" },
    { "mix", "Mix", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f, "", "1.000" },
    { "output", "Output", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, "dB", "0.0" },
};
} // namespace

TEST (ParameterLayout, EightParametersInOrderWithExactRanges)
{
    QuorvellProcessor processor;
    const auto& params = processor.getParameters();
    // ASSERT rather than EXPECT, because the loop below indexes params[0] to params[7] and must
    // not run on a shorter list.
    ASSERT_EQ (params.size(), 8);

    for (int i = 0; i < 8; ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);
        // The cast yields null for a parameter that is not ranged, and ASSERT_NE ends this
        // iteration before it is dereferenced.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        // Asking for up to 100 characters means no name is cut short before the comparison.
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), row.label);
        const auto& range = p->getNormalisableRange();
        EXPECT_EQ (range.start, row.start);
        EXPECT_EQ (range.end, row.end);
        EXPECT_EQ (range.interval, row.interval);
        EXPECT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);
        // At construction the current value is the default, so this checks the default and its
        // text form together, e.g. "2.00" for drive.
        EXPECT_EQ (p->getCurrentValueAsText(), row.defaultText);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getVersionHint(), 0);
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // A non-null raw value shows the id is also registered with the value-tree state, not only
        // in the parameter list.
        EXPECT_NE (processor.parameters.getRawParameterValue (row.id), nullptr);
    }
}
