#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "KnobTestRig.h"
#include "support/EditorTestHelpers.h"
#include "support/Watchdog.h"

namespace
{
// Steps small enough to tell a snapped value from its neighbour.
constexpr double tolerance = 1.0e-6;

TEST (QuorvellKnob, MenuResults)
{
    struct Row
    {
        const char* what;
        int chosenItemId;
        bool doubleClickReturnEnabled;
        double expected;
    };
    const Row rows[] = {
        { "Reset to default", QuorvellKnob::resetToDefaultItem, true, 2.0 },
        { "menu dismissed", 0, true, 7.5 },
        { "an item the menu does not have", 3, true, 7.5 },
        { "Reset to default without a return value", QuorvellKnob::resetToDefaultItem, false, 7.5 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        AttachedKnob drive ("drive");
        if (! row.doubleClickReturnEnabled)
            drive.knob.setDoubleClickReturnValue (false, 2.0);
        drive.startAt (7.5);

        drive.knob.handleMenuResult (row.chosenItemId);

        EXPECT_NEAR (drive.knob.getValue(), row.expected, tolerance);
        EXPECT_NEAR (drive.rawValue(), row.expected, tolerance);
        EXPECT_EQ (drive.events.valueChanges, row.expected != 7.5 ? 1 : 0);
        // Values set from the menu reach the host without a change gesture.
        EXPECT_EQ (drive.events.gestureBegins, 0);
        EXPECT_EQ (drive.events.gestureEnds, 0);
    }
}

TEST (QuorvellKnob, ResetToDefaultGivesEachParametersDefault)
{
    struct Row
    {
        const char* id;
        double elsewhere, defaultValue;
    };
    const Row rows[] = {
        { "drive", 9.0, 2.0 },          { "cutoff", 500.0, 12000.0 }, { "resonance", 0.9, 0.2 },
        { "bits", 5.0, 12.0 },          { "mix", 0.25, 1.0 },         { "output", -12.0, 0.0 },
        { "rate", 8000.0, 26040.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        AttachedKnob k (row.id);
        k.startAt (row.elsewhere);
        ASSERT_NEAR (k.rawValue(), row.elsewhere, tolerance);

        k.knob.handleMenuResult (QuorvellKnob::resetToDefaultItem);

        EXPECT_NEAR (k.rawValue(), row.defaultValue, tolerance);
        EXPECT_EQ (k.events.valueChanges, 1);
    }
}

// The raw value is a float, and until a parameter first changes it holds its default after one
// trip through the normalised range (26039.998 for a rate of 26040): two float steps either way.
static double rawTolerance (double expected)
{
    return std::max (tolerance, std::abs (expected) * 2.0 * std::numeric_limits<float>::epsilon());
}

TEST (QuorvellKnob, TypedValues)
{
    struct Row
    {
        const char* id;
        double start;
        const char* typed;
        double expected;
    };
    const Row rows[] = {
        { "cutoff", 12000.0, "1e4", 10000.0 },
        { "drive", 2.0, " 7", 7.0 },             // leading blank skipped
        { "rate", 26040.0, "12k", 4000.0 },      // reads 12, raised to the minimum
        { "rate", 26040.0, "abc", 4000.0 },      // no number reads 0
        { "cutoff", 12000.0, "", 200.0 },
        { "bits", 12.0, "abc", 4.0 },
        { "output", 6.0, "", 0.0 },
        { "bits", 12.0, "99", 16.0 },            // beyond the range: its end
        { "output", 0.0, "-50", -24.0 },
        { "drive", 2.0, "inf", 10.0 },
        { "rate", 26040.0, "-inf", 4000.0 },
        { "mix", 0.5, "nan", 0.5 },              // no number at all: ignored like Cancel
        { "mix", 0.5, "NaN", 0.5 },
        { "bits", 12.0, "12.6", 13.0 },          // snapped to whole bits
        { "resonance", 0.2, "0.3456", 0.346 },   // snapped to the 0.001 step
        { "rate", 26040.0, "26040", 26040.0 },   // unchanged: nobody is told
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " <- \"" + row.typed + "\"");
        AttachedKnob k (row.id);
        k.startAt (row.start);

        k.knob.applyTypedValue (row.typed);

        EXPECT_NEAR (k.knob.getValue(), row.expected, tolerance);
        EXPECT_NEAR (k.rawValue(), row.expected, rawTolerance (row.expected));
        EXPECT_TRUE (std::isfinite (k.parameter.getValue()));
        EXPECT_EQ (k.events.valueChanges, std::abs (row.expected - row.start) > tolerance ? 1 : 0);
        EXPECT_EQ (k.events.gestureBegins, 0);
    }
}

// A press or drag on the knob as the mouse delivers it: integer positions, the press position
// carried along as JUCE does.
struct Pointer
{
    enum Kind
    {
        press,
        drag,
        release
    };
    Kind kind;
    int y;
    bool shift;
    double expected; // the knob's value after the event
};

void deliver (QuorvellKnob& knob, const Pointer& p, juce::Point<float>& pressPosition)
{
    const juce::Point<float> position (37.0f, (float) p.y);
    if (p.kind == Pointer::press)
        pressPosition = position;

    auto mods = juce::ModifierKeys (p.kind == Pointer::release ? 0 : juce::ModifierKeys::leftButtonModifier);
    if (p.shift)
        mods = mods.withFlags (juce::ModifierKeys::shiftModifier);

    const auto e = editortest::mouseEvent (knob, position, mods, 1, pressPosition, p.kind != Pointer::press);
    switch (p.kind)
    {
        case Pointer::press: knob.mouseDown (e); break;
        case Pointer::drag: knob.mouseDrag (e); break;
        case Pointer::release: knob.mouseUp (e); break;
    }
}

TEST (QuorvellKnob, ShiftDragIsTenTimesFinerAndMeasuredFromItsAnchor)
{
    using P = Pointer;
    struct Row
    {
        const char* what;
        const char* id;
        double start;
        std::vector<Pointer> events;
    };
    const Row rows[] = {
        { "250 pixels up on mix add 0.1", "mix", 0.5,
          { { P::press, 300, true, 0.5 }, { P::drag, 50, true, 0.6 }, { P::drag, 300, true, 0.5 } } },
        // 36000 Hz over 2500 pixels: 14.4 Hz a pixel, then snapped to whole hertz.
        { "one pixel on rate", "rate", 26040.0, { { P::press, 100, true, 26040.0 }, { P::drag, 99, true, 26054.0 } } },
        { "linear, not through the skew", "cutoff", 200.0,
          { { P::press, 2500, true, 200.0 }, { P::drag, 1250, true, 10100.0 } } },
        // Past the end the value stays there until the mouse comes back past the point where the
        // end was reached (50 pixels above the anchor).
        { "held at the top end", "mix", 0.98,
          { { P::press, 500, true, 0.98 },
            { P::drag, 0, true, 1.0 },
            { P::drag, 440, true, 1.0 },
            { P::drag, 450, true, 1.0 },
            { P::drag, 475, true, 0.99 } } },
        { "held at the bottom end", "output", -20.0,
          { { P::press, 0, true, -20.0 }, { P::drag, 100, true, -21.9 }, { P::drag, 500, true, -24.0 } } },
        // Shift pressed mid-drag continues finely from the point and value it was pressed at.
        { "shift pressed mid-drag", "mix", 0.5,
          { { P::press, 100, false, 0.5 }, { P::drag, 75, false, 0.6 }, { P::drag, 50, true, 0.61 } } },
        // Shift released mid-drag: JUCE measures again from the press, so the value jumps.
        { "shift released mid-drag", "mix", 0.5,
          { { P::press, 100, true, 0.5 }, { P::drag, 50, true, 0.52 }, { P::drag, 50, false, 0.7 } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        AttachedKnob k (row.id);
        k.knob.setBounds (0, 0, 74, 74);
        k.startAt (row.start);

        juce::Point<float> pressPosition;
        for (const auto& event : row.events)
        {
            SCOPED_TRACE ("event at y " + juce::String (event.y));
            deliver (k.knob, event, pressPosition);
            EXPECT_NEAR (k.knob.getValue(), event.expected, tolerance);
            EXPECT_NEAR (k.rawValue(), event.expected, std::max (1.0e-4, rawTolerance (event.expected)));
        }

        // The whole drag is one change gesture, fine or not.
        deliver (k.knob, { Pointer::release, 0, false, 0.0 }, pressPosition);
        EXPECT_EQ (k.events.gestureBegins, 1);
        EXPECT_EQ (k.events.gestureEnds, 1);
    }
}
} // namespace

TEST (QuorvellKnob, ANumberThatIsNoNumberLeavesTheKnobWhereItWas)
{
    // A parameter that refuses a NaN still tells its listeners, the attachment among them, the
    // number it was sent. A slider holding a NaN kept the message loop busy for ever.
    const quorvell::test::Watchdog watchdog (std::chrono::seconds (20), "a knob given NaN");

    AttachedKnob drive ("drive");
    drive.startAt (3.5);

    drive.parameter.sendValueChangedMessageToListeners (std::numeric_limits<float>::quiet_NaN());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (drive.knob.getValue(), 3.5);
    EXPECT_EQ (drive.rawValue(), 3.5f);
    EXPECT_EQ (drive.events.valueChanges, 1); // the broadcast itself, nothing sent back
}
