/*
 * Checks the editor's fixed geometry and setup through QuorvellEditorTestAccess, with no window
 * and no paint. knobTable drives both the layout check and the per-knob setup check; its first six
 * rows follow the editor's slot order, so row i is compared with slot i. The layout must come out
 * the same after construction, after another resized() and after a size change. Further tests
 * cover child order and look-and-feel, the knobs' reset gestures, editors created and destroyed on
 * one processor, and typefaces built from embedded bytes.
 */
#include <gtest/gtest.h>

#include "QuorvellEditorTestAccess.h"
#include "processor/QuorvellProcessor.h"
#include "support/EditorTestHelpers.h"

using A = QuorvellEditorTestAccess;

namespace
{
// One knob's expectations: its parameter, the slider name shown by the typed-value prompt, its
// bounds, its legend and legend box, and the value of its "dataDial" property.
struct KnobRow
{
    const char* parameterID;
    const char* name;
    juce::Rectangle<int> bounds;
    const char* legend; // nullptr: the rate dial, which has no slot
    juce::Rectangle<float> legendBounds;
    // True only for the rate row; every knob must carry the property, so false here means present
    // and false.
    bool dataDial;
};

// Slots in painting order; the rate dial last, without one.
const KnobRow knobTable[] = {
    { "drive", "Drive", { 665, 91, 74, 74 }, "DRIVE", { 650, 171, 104, 14 }, false },
    { "cutoff", "Cutoff", { 765, 91, 74, 74 }, "CUTOFF", { 750, 171, 104, 14 }, false },
    { "resonance", "Resonance", { 865, 91, 74, 74 }, "RESONANCE", { 850, 171, 104, 14 }, false },
    { "bits", "Bits", { 665, 207, 74, 74 }, "BITS", { 650, 287, 104, 14 }, false },
    { "mix", "Mix", { 765, 207, 74, 74 }, "MIX", { 750, 287, 104, 14 }, false },
    { "output", "Output", { 865, 207, 74, 74 }, "OUTPUT", { 850, 287, 104, 14 }, false },
    { "rate", "Rate", { 964, 132, 108, 108 }, nullptr, {}, true },
};

// Compares every fixed rectangle, then each knob's bounds; the slot check indexes slots by the
// table row, so reordering the first six rows breaks it, and the rate row is skipped because its
// legend is nullptr.
void expectFixedLayout (QuorvellEditor& editor)
{
    EXPECT_EQ (A::plateArea (editor), juce::Rectangle<float> (70, 110, 200, 116));
    EXPECT_EQ (A::powerLampArea (editor), juce::Rectangle<float> (82, 246, 14, 14));
    EXPECT_EQ (A::display (editor).getBounds(), juce::Rectangle<int> (318, 70, 232, 244));
    EXPECT_EQ (A::spButtonArea (editor), juce::Rectangle<float> (556, 107, 84, 78));
    EXPECT_EQ (A::s950ButtonArea (editor), juce::Rectangle<float> (556, 199, 84, 78));
    EXPECT_EQ (A::dataLabelArea (editor), juce::Rectangle<float> (976, 114, 84, 14));
    EXPECT_EQ (A::rateLabelArea (editor), juce::Rectangle<float> (976, 246, 84, 14));

    const auto& slots = A::knobSlots (editor);
    // Asserted rather than expected, so slots[i] for the six legend rows is never read past the
    // end.
    ASSERT_EQ (slots.size(), 6u);

    for (size_t i = 0; i < std::size (knobTable); ++i)
    {
        const auto& row = knobTable[i];
        SCOPED_TRACE (row.parameterID);
        auto& knob = A::knob (editor, row.parameterID);
        EXPECT_EQ (knob.getBounds(), row.bounds);

        if (row.legend != nullptr)
        {
            EXPECT_EQ (slots[i].knob, &knob);
            EXPECT_EQ (slots[i].labelText, row.legend);
            EXPECT_EQ (slots[i].labelBounds, row.legendBounds);
        }
    }
}
} // namespace

TEST (EditorLayout, FixedRectanglesAndSixSlotsWhateverTheSize)
{
    QuorvellProcessor processor;
    QuorvellEditor editor (processor);

    EXPECT_EQ (editor.getWidth(), 1140);
    EXPECT_EQ (editor.getHeight(), 384);
    EXPECT_FALSE (editor.isResizable());
    {
        SCOPED_TRACE ("after construction");
        expectFixedLayout (editor);
    }

    // Another layout pass rebuilds the legend list rather than appending to it, and no position
    // follows the size.
    editor.resized();
    {
        SCOPED_TRACE ("after resized() again");
        expectFixedLayout (editor);
    }
    // A size change runs resized() again; the positions must stay as they are, not scale to 700 x
    // 200.
    editor.setSize (700, 200);
    {
        SCOPED_TRACE ("after a size change");
        expectFixedLayout (editor);
    }
}

TEST (EditorLayout, ChildrenStandInConstructionOrder)
{
    QuorvellProcessor processor;
    QuorvellEditor editor (processor);

    // The display and the seven knobs only, in that order; the mode buttons, lamp and labels are
    // areas of the editor, not child components.
    ASSERT_EQ (editor.getNumChildComponents(), 8);
    EXPECT_EQ (editor.getChildComponent (0), &A::display (editor));
    const char* knobOrder[] = { "drive", "cutoff", "resonance", "bits", "mix", "output", "rate" };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (editor.getChildComponent (i + 1), &A::knob (editor, knobOrder[i])) << knobOrder[i];

    // Compared by address: every child must use the editor's one look-and-feel instance.
    for (int i = 0; i < editor.getNumChildComponents(); ++i)
        EXPECT_EQ (&editor.getChildComponent (i)->getLookAndFeel(), &A::lookAndFeel (editor));

    EXPECT_TRUE (A::modeIsSP (editor));
    EXPECT_TRUE (A::isTimerRunning (editor));
    EXPECT_EQ (A::timerInterval (editor), 33);

    // The display draws in the editor's embedded monospaced faces.
    EXPECT_EQ (A::display (editor).monoTypeface, A::monoTypeface (editor));
    EXPECT_EQ (A::display (editor).monoBoldTypeface, A::monoBoldTypeface (editor));
    EXPECT_NE (A::monoTypeface (editor), nullptr);
    EXPECT_NE (A::monoBoldTypeface (editor), nullptr);
    EXPECT_NE (A::bigTypeface (editor), nullptr);
    EXPECT_TRUE (A::logoImage (editor).isValid());
}

TEST (EditorLayout, EachKnobIsSetUpAndBoundToItsParameter)
{
    QuorvellProcessor processor;
    QuorvellEditor editor (processor);
    const auto pi = juce::MathConstants<float>::pi;

    for (const auto& row : knobTable)
    {
        SCOPED_TRACE (row.parameterID);
        auto& knob = A::knob (editor, row.parameterID);
        auto* parameter = processor.parameters.getParameter (row.parameterID);
        ASSERT_NE (parameter, nullptr);

        // Present on every knob, true only on the rate dial.
        ASSERT_TRUE (knob.getProperties().contains ("dataDial"));
        EXPECT_TRUE (knob.getProperties()["dataDial"].isBool());
        EXPECT_EQ ((bool) knob.getProperties()["dataDial"], row.dataDial);

        // The sweep runs from 1.25 pi to 2.75 pi, 1.5 pi or 270 degrees, and stops at its ends
        // instead of wrapping.
        const auto rotary = knob.getRotaryParameters();
        EXPECT_EQ (rotary.startAngleRadians, pi * 1.25f);
        EXPECT_EQ (rotary.endAngleRadians, pi * 2.75f);
        EXPECT_TRUE (rotary.stopAtEnd);

        // The typed-value prompt says which parameter it sets.
        EXPECT_EQ (knob.getName(), row.name);
        EXPECT_TRUE (knob.getComponentID().isEmpty());

        const auto& range = parameter->getNormalisableRange();
        EXPECT_DOUBLE_EQ (knob.getMinimum(), range.start);
        EXPECT_DOUBLE_EQ (knob.getMaximum(), range.end);
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
        // The return value is in the parameter's own units: the normalised default mapped back
        // through the parameter's range.
        EXPECT_DOUBLE_EQ (knob.getDoubleClickReturnValue(), parameter->convertFrom0to1 (parameter->getDefaultValue()));
        EXPECT_TRUE (knob.isVisible());
    }
}

TEST (EditorLayout, DoubleClickAndAltClickReturnToTheDefaultButAltShiftDoesNot)
{
    enum class Gesture { doubleClick, altClick, altShiftClick, plainClick };
    struct Case
    {
        const char* parameterID;
        float startValue;
        Gesture gesture;
        float expected;
    };
    // Expected values for the resetting gestures are the parameters' defaults; alt-shift and a
    // plain click must leave the start value in place.
    const Case cases[] = {
        { "cutoff", 500.0f, Gesture::doubleClick, 12000.0f },
        { "rate", 8000.0f, Gesture::doubleClick, 26040.0f },
        { "bits", 5.0f, Gesture::altClick, 12.0f },
        { "drive", 7.5f, Gesture::altClick, 2.0f },
        { "cutoff", 500.0f, Gesture::altShiftClick, 500.0f },
        { "output", -6.0f, Gesture::plainClick, -6.0f },
    };

    QuorvellProcessor processor;
    QuorvellEditor editor (processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameterID) + " gesture " + juce::String ((int) c.gesture));
        auto& knob = A::knob (editor, c.parameterID);
        // Synchronous notification, so the attachment has written the raw parameter before it is
        // read; the assert also shows the start value lies exactly on the parameter's steps.
        knob.setValue (c.startValue, juce::sendNotificationSync);
        auto* raw = processor.parameters.getRawParameterValue (c.parameterID);
        ASSERT_FLOAT_EQ (raw->load(), c.startValue);

        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        const auto left = juce::ModifierKeys::leftButtonModifier;

        switch (c.gesture)
        {
            case Gesture::doubleClick:
                // The same order as a real second click: down with a click count of 2, the
                // double-click call, then up with no button held.
                knob.mouseDown (editortest::mouseEvent (knob, centre, juce::ModifierKeys (left), 2));
                knob.mouseDoubleClick (editortest::mouseEvent (knob, centre, juce::ModifierKeys (left), 2));
                knob.mouseUp (editortest::mouseEvent (knob, centre, juce::ModifierKeys(), 2));
                break;
            case Gesture::altClick:
            case Gesture::altShiftClick:
            case Gesture::plainClick:
            {
                // The up event drops the left button but keeps alt and shift, as a release with
                // the keys still held would.
                int mods = left;
                if (c.gesture != Gesture::plainClick)
                    mods |= juce::ModifierKeys::altModifier;
                if (c.gesture == Gesture::altShiftClick)
                    mods |= juce::ModifierKeys::shiftModifier;
                knob.mouseDown (editortest::mouseEvent (knob, centre, juce::ModifierKeys (mods)));
                knob.mouseUp (editortest::mouseEvent (knob, centre, juce::ModifierKeys (mods & ~left)));
                break;
            }
        }

        // Both the raw parameter and the slider must show the result, so the reset went through to
        // the parameter and back.
        EXPECT_FLOAT_EQ (raw->load(), c.expected);
        EXPECT_FLOAT_EQ ((float) knob.getValue(), c.expected);
    }
}

TEST (EditorLayout, EditorsComeAndGoOnOneProcessor)
{
    QuorvellProcessor processor;

    // Held as a reference-counted pointer, so the first editor's face stays alive after that
    // editor is gone and the comparison below cannot match a reused address.
    juce::Typeface::Ptr firstFace;
    {
        // The editor becomes the processor's active editor; destroying it at the end of the scope
        // must clear that, as the next line checks.
        std::unique_ptr<juce::AudioProcessorEditor> first (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<QuorvellEditor*> (first.get()), nullptr);
        firstFace = A::monoTypeface (*static_cast<QuorvellEditor*> (first.get()));
    }
    EXPECT_EQ (processor.getActiveEditor(), nullptr);

    // The old editor's knobs are gone: a parameter change reaches nothing of it.
    processor.parameters.getParameter ("cutoff")->setValueNotifyingHost (0.25f);

    // The cutoff value was set while no editor existed.
    std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditorIfNeeded());
    auto& editor = *static_cast<QuorvellEditor*> (second.get());
    EXPECT_NE (A::monoTypeface (editor), firstFace); // built afresh, nothing shared
    // The new knob must start from the parameter's current value, not the default.
    EXPECT_FLOAT_EQ ((float) A::knob (editor, "cutoff").getValue(),
                     processor.parameters.getRawParameterValue ("cutoff")->load());
}

TEST (EditorLayout, EmbeddedTypefaceFromBytes)
{
    // Bytes that are not a font, and a null pointer, both give no typeface rather than a broken
    // one.
    const char garbage[] = "this is not a font at all, just bytes";
    EXPECT_EQ (QuorvellEditor::makeEmbeddedTypeface (garbage, sizeof (garbage)), nullptr);
    EXPECT_EQ (QuorvellEditor::makeEmbeddedTypeface (nullptr, 100), nullptr);

    QuorvellProcessor processor;
    QuorvellEditor editor (processor);
    // The names and the bold style are read from the embedded font data, so a wrong or missing
    // resource shows here.
    EXPECT_EQ (A::bigTypeface (editor)->getName(), "Big Shoulders Display");
    EXPECT_EQ (A::monoTypeface (editor)->getName(), "IBM Plex Mono");
    EXPECT_EQ (A::monoBoldTypeface (editor)->getName(), "IBM Plex Mono");
    EXPECT_EQ (A::monoBoldTypeface (editor)->getStyle(), "Bold");
}
