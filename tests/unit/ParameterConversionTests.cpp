// The conversions of the eight parameters that the host, the editor and the saved
// state rely on, and the 31-bit host numbers made from their IDs.

#include <gtest/gtest.h>

#include "StateTestBlocks.h"

using namespace quorvell::test;

namespace
{
// Looks up a parameter by ID in the processor's parameter tree. Every ID passed in this file is
// one of the eight parameters.
juce::RangedAudioParameter& parameter (QuorvellProcessor& processor, const char* id)
{
    return *processor.parameters.getParameter (id);
}

// The host number: juce::String::hashCode of the ID with the top bit cleared.
juce::uint32 hostNumber (const char* id) { return (juce::uint32) juce::String (id).hashCode() & 0x7fffffffu; }
} // namespace

// Three routes must agree on each ID: the hand-written hash loop, juce::String::hashCode, and
// hostNumber. For "mix" (109, 105, 120) the loop gives (109 * 31 + 105) * 31 + 120 = 108124. For
// "resonance" the full hash 2304936014 is at least 2^31, so clearing the top bit gives 2304936014
// - 2147483648 = 157452366.
TEST (ParameterConversions, HostNumbersFromTheIDs)
{
    struct Row { const char* id; juce::uint32 number; juce::uint32 fullHash; };
    const Row rows[] = {
        { "mix", 108124u, 108124u },
        { "bits", 3024134u, 3024134u },
        { "mode", 3357091u, 3357091u },
        { "rate", 3493088u, 3493088u },
        { "drive", 95852938u, 95852938u },
        { "resonance", 157452366u, 2304936014u },
        { "cutoff", 798419949u, 2945903597u },
        { "output", 1141971201u, 3289454849u },
    };

    // h = h * 31 + code point in 32 bits, as juce::String::hashCode computes it.
    for (const auto& row : rows)
    {
        // Unsigned 32-bit arithmetic wraps modulo 2^32, which gives the same bits as hashCode's
        // overflow for the longer IDs.
        juce::uint32 h = 0;
        for (const auto* c = row.id; *c != 0; ++c)
            h = h * 31u + (juce::uint32) *c;

        EXPECT_EQ (h, row.fullHash) << row.id;
        // hashCode returns a signed int, so it is cast to compare bit patterns with the unsigned
        // full hash.
        EXPECT_EQ ((juce::uint32) juce::String (row.id).hashCode(), row.fullHash) << row.id;
        EXPECT_EQ (hostNumber (row.id), row.number) << row.id;
    }

    // Sorted by that number the host lists them in this order (the rows above are already sorted).
    for (size_t i = 1; i < std::size (rows); ++i)
        EXPECT_LT (rows[i - 1].number, rows[i].number);
}

// The expected values are whole numbers for rate and cutoff because those parameters snap to whole
// numbers (see SnappingOfRawValues). Normalised inputs of -1 and 2 clamp to the range's ends. For
// mode, 0.5 itself still maps to 0. For bits the range 4 to 16 is linear: 4 + 12 * 8/12 = 12.
TEST (ParameterConversions, NormalisedToValue)
{
    QuorvellProcessor processor;
    struct Row { const char* id; float normalised; float value; };
    const Row rows[] = {
        { "rate", 0.5f, 12000.0f }, { "rate", 0.25f, 5778.0f }, { "rate", 0.75f, 23284.0f },
        { "rate", 0.0f, 4000.0f }, { "rate", 1.0f, 40000.0f }, { "rate", -1.0f, 4000.0f }, { "rate", 2.0f, 40000.0f },
        { "cutoff", 0.5f, 2000.0f }, { "cutoff", 0.25f, 364.0f }, { "cutoff", 0.75f, 7519.0f },
        { "mode", 0.5f, 0.0f }, { "mode", 0.5001f, 1.0f }, { "mode", 0.49f, 0.0f }, { "mode", 1.0f, 1.0f },
        { "bits", 0.0f, 4.0f }, { "bits", 8.0f / 12.0f, 12.0f }, { "bits", 1.0f, 16.0f },
        { "drive", 0.2f, 2.0f }, { "output", 0.5f, 0.0f }, { "output", 0.0f, -24.0f },
    };

    for (const auto& row : rows)
        EXPECT_EQ (parameter (processor, row.id).convertFrom0to1 (row.normalised), row.value) << row.id << " " << row.normalised;
}

// getDefaultValue returns the normalised value, not the raw one. By the rows of NormalisedToValue,
// output's 0.5 is 0 dB and bits' 8/12 is 12. The skewed rate and cutoff defaults are checked
// within a tolerance, since they come out of a power function.
TEST (ParameterConversions, HostValuesAndSteps)
{
    QuorvellProcessor processor;

    // "mode" is the only discrete parameter; "bits" moves in steps of 1/12 but is continuous to the host.
    for (auto* id : parameterIDs)
        EXPECT_EQ (parameter (processor, id).isDiscrete(), juce::String (id) == "mode") << id;

    EXPECT_EQ (parameter (processor, "mode").getNumSteps(), 2);
    // Thirteen steps are the whole numbers 4 to 16 inclusive.
    EXPECT_EQ (parameter (processor, "bits").getNumSteps(), 13);
    EXPECT_EQ (parameter (processor, "bits").getDefaultValue(), 8.0f / 12.0f);
    EXPECT_EQ (parameter (processor, "mode").getDefaultValue(), 0.0f);
    EXPECT_EQ (parameter (processor, "mix").getDefaultValue(), 1.0f);
    EXPECT_EQ (parameter (processor, "drive").getDefaultValue(), 0.2f);
    EXPECT_EQ (parameter (processor, "output").getDefaultValue(), 0.5f);
    EXPECT_NEAR (parameter (processor, "rate").getDefaultValue(), 0.79762f, 1.0e-5f);
    EXPECT_NEAR (parameter (processor, "cutoff").getDefaultValue(), 0.86104f, 1.0e-5f);

    // A host value of 0.5 for "mode" selects "SP"; anything above selects "S950".
    auto& mode = static_cast<juce::AudioParameterChoice&> (parameter (processor, "mode"));
    // This is the boundary: exactly 0.5 stays at index 0, and the next check shows that a value
    // just above it moves to index 1.
    mode.setValueNotifyingHost (0.5f);
    EXPECT_EQ (mode.getIndex(), 0);
    EXPECT_EQ (rawValue (processor, "mode"), 0.0f);
    mode.setValueNotifyingHost (0.50001f);
    EXPECT_EQ (mode.getIndex(), 1);
    EXPECT_EQ (rawValue (processor, "mode"), 1.0f);
}

// The expected value is the row's value sent through convertTo0to1 and back. Clamping and snapping
// therefore act the same way on both sides, and an exact float comparison holds. For example,
// "12k" parses as 12 and clamps up to rate's 4000.
TEST (ParameterConversions, TextToValue)
{
    QuorvellProcessor processor;
    struct Row { const char* id; const char* text; float value; };
    const Row rows[] = {
        { "rate", "12k", 4000.0f },   // reads as 12, clamped
        { "rate", "99999", 40000.0f },
        { "rate", "12000 Hz", 12000.0f },
        { "rate", "26040.5", 26041.0f },
        { "bits", "12.7", 12.0f },    // the leading whole number
        { "bits", "3", 4.0f },
        { "mode", "S950", 1.0f },
        { "mode", "s950", 0.0f },     // letter case counts
        { "mode", "SP", 0.0f },
        { "mode", "other", 0.0f },
        { "drive", "3.14159", 3.14f },
        { "output", "-99", -24.0f },
        { "mix", "abc", 0.0f },
    };

    for (const auto& row : rows)
    {
        auto& param = parameter (processor, row.id);
        const auto expected = param.convertFrom0to1 (param.convertTo0to1 (row.value));
        EXPECT_EQ (param.convertFrom0to1 (param.getValueForText (row.text)), expected) << row.id << " " << row.text;
    }
}

// The length of 100 is large enough that no text is cut short. The rows fix each parameter's
// decimal places, and the -6.26 and -6.25 pair fixes how output rounds at its single decimal.
TEST (ParameterConversions, ValueToText)
{
    QuorvellProcessor processor;
    struct Row { const char* id; float value; const char* text; };
    const Row rows[] = {
        { "rate", 26040.0f, "26040" }, { "rate", 4000.0f, "4000" }, { "cutoff", 12000.0f, "12000" },
        { "drive", 2.0f, "2.00" }, { "resonance", 0.2f, "0.200" }, { "mix", 1.0f, "1.000" },
        { "output", 0.0f, "0.0" }, { "output", 24.0f, "24.0" }, { "output", -6.26f, "-6.3" }, { "output", -6.25f, "-6.2" },
        { "bits", 12.0f, "12" }, { "mode", 0.0f, "SP" }, { "mode", 1.0f, "S950" },
    };

    for (const auto& row : rows)
    {
        auto& param = parameter (processor, row.id);
        EXPECT_EQ (param.getText (param.convertTo0to1 (row.value), 100), row.text) << row.id << " " << row.value;
    }
}

// Each row gets a fresh processor so that no row's value can affect another's. The .5 rows fix
// which way each half goes, and rate and bits differ: 26040.5 goes up, while 12.5 goes down and
// 13.5 goes up. Cutoff's 199 clamps to its start, 200.
TEST (ParameterConversions, SnappingOfRawValues)
{
    struct Row { const char* id; float set; float raw; };
    const Row rows[] = {
        { "rate", 26040.5f, 26041.0f }, { "rate", 26040.4f, 26040.0f }, { "rate", 50000.0f, 40000.0f },
        { "bits", 12.5f, 12.0f }, { "bits", 13.5f, 14.0f }, { "bits", 12.6f, 13.0f },
        { "cutoff", 199.0f, 200.0f }, { "cutoff", 1234.4f, 1234.0f },
        { "mode", 0.4f, 0.0f }, { "mode", 0.6f, 1.0f },
        { "output", 30.0f, 24.0f },
    };

    for (const auto& row : rows)
    {
        QuorvellProcessor processor;
        setParameter (processor, row.id, row.set);
        EXPECT_EQ (rawValue (processor, row.id), row.raw) << row.id << " " << row.set;
    }

    // Steps of 0.01, 0.001 and 0.1: the raw value is the step multiple nearest to the value.
    QuorvellProcessor processor;
    // A tolerance is needed because step multiples such as 3.14 and 0.123 have no exact float.
    setParameter (processor, "drive", 3.14159f);
    EXPECT_NEAR (rawValue (processor, "drive"), 3.14f, 1.0e-6f);
    setParameter (processor, "mix", 0.12345f);
    EXPECT_NEAR (rawValue (processor, "mix"), 0.123f, 1.0e-7f);
    setParameter (processor, "output", -6.26f);
    EXPECT_NEAR (rawValue (processor, "output"), -6.3f, 1.0e-6f);
}

// A reference range is built with the same ends and centre, so the parameter's skew must match bit
// for bit, and 0.5 must map back exactly to the centre.
TEST (ParameterConversions, SkewsAreWhatSetSkewForCentreComputes)
{
    QuorvellProcessor processor;
    struct Row { const char* id; float start, end, centre; };
    const Row rows[] = { { "rate", 4000.0f, 40000.0f, 12000.0f }, { "cutoff", 200.0f, 20000.0f, 2000.0f } };

    for (const auto& row : rows)
    {
        juce::NormalisableRange<float> range (row.start, row.end);
        range.setSkewForCentre (row.centre);
        EXPECT_EQ (parameter (processor, row.id).getNormalisableRange().skew, range.skew) << row.id;
        EXPECT_EQ (parameter (processor, row.id).convertFrom0to1 (0.5f), row.centre) << row.id;
    }
}
