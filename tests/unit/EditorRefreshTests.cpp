/*
 * Tests the editor's periodic refresh and its mode buttons by calling the tick or a mouse press
 * directly through QuorvellEditorTestAccess on an OpenEditor fixture, whose recorder collects the
 * areas asked to repaint. Each test first sets processor state: parameters, the input level, the
 * scope ring and its write index. It then checks the display's copied fields, the recorded repaint
 * areas in order, the "mode" parameter's value and what a parameter listener receives. The pixel
 * tests paint through a scaled context and compare against the display's kept picture or against a
 * newly built editor. The recorder is cleared before each tick, so each comparison sees only that
 * tick's repaints.
 */
#include <gtest/gtest.h>

#include "QuorvellEditorTestAccess.h"
#include "support/EditorTestHelpers.h"
#include "support/OpenEditor.h"
#include "support/ProcessorTestHelpers.h"
#include "support/VFDDisplayTestAccess.h"

using A = QuorvellEditorTestAccess;
using editortest::OpenEditor;

namespace
{
// Counts what the host would see of the "mode" parameter.
struct ModeListener : juce::AudioProcessorParameter::Listener
{
    // Each call counts as one change the host would see, and keeps the normalised value it was
    // given: 0 for SP and 1 for S950 in these tests.
    void parameterValueChanged (int, float newValue) override
    {
        ++changes;
        lastValue = newValue;
    }
    // Counted so tests can assert that neither a refresh nor a button press begins or ends a
    // gesture.
    void parameterGestureChanged (int, bool) override { ++gestures; }

    int changes = 0, gestures = 0;
    // -1 lies outside the normalised 0..1 range, so it tells "never notified" apart from a change
    // to 0.
    float lastValue = -1.0f;
};

// Editor coordinates as the recorder reports them. Every tick repaints displayArea first, and
// modeButtonArea is added only when the buttons must change.
const juce::Rectangle<int> displayArea { 318, 70, 232, 244 };
const juce::Rectangle<int> modeButtonArea { 546, 97, 104, 190 };
const juce::Rectangle<int> wholeWindow { 0, 0, 1140, 384 };
} // namespace

TEST (EditorRefresh, CopiesDisplayValuesAndScopeOldestFirst)
{
    // Index 0 copies the ring in slot order; index 5 makes the copy wrap past slot 63 back to slot
    // 0.
    for (const int writeIndex : { 0, 5 })
    {
        SCOPED_TRACE (writeIndex);
        OpenEditor open;
        auto& p = open.processor;

        quorvell::test::setParameter (p, "rate", 9000.0f);
        quorvell::test::setParameter (p, "bits", 7.0f);
        p.inputLevelDb.store (-17.5f);
        // Slot i holds i/100, so every copied value reveals its source slot; for example, 0.63 can
        // only come from slot 63.
        for (int i = 0; i < QuorvellProcessor::scopeSize; ++i)
            p.scopeRing[(size_t) i].store ((float) i / 100.0f);
        p.scopeWriteIndex.store (writeIndex);

        auto& display = A::display (open.editor);
        // Entry 64 is never written by the copy, and the stale count of 3 checks that the refresh
        // sets the count to the full 64 instead of keeping it.
        display.scopePoints[64] = 42.0f; // beyond the ring: left alone
        display.scopePointCount = 3;

        A::refresh (open.editor);

        EXPECT_FLOAT_EQ (display.rateHz, 9000.0f);
        EXPECT_EQ (display.bits, 7);
        EXPECT_FLOAT_EQ (display.inputLevelDb, -17.5f);
        EXPECT_EQ (display.scopePointCount, 64);
        EXPECT_FLOAT_EQ (display.scopePoints[64], 42.0f);

        // Entry i is ring slot (index + i) mod 64: with index 5, entry 0 is slot 5, entry 58
        // slot 63, entry 59 slot 0 and entry 63 slot 4.
        for (int i = 0; i < 64; ++i)
            ASSERT_FLOAT_EQ (display.scopePoints[i], (float) ((writeIndex + i) % 64) / 100.0f) << "entry " << i;
    }
}

TEST (EditorRefresh, RepaintsTheDisplayEveryTickAndTheButtonsOnlyWhenTheModeChangedElsewhere)
{
    struct Step
    {
        const char* what;
        // A negative value leaves the parameter untouched, so that step tests a tick with no
        // change from the host.
        float modeBefore; // set on the parameter before the tick; negative: left alone
        bool expectSP;
        bool expectButtonRepaint;
    };
    // The steps run in order on one editor, so each starts from the mode left by the one before.
    // The buttons repaint only when the parameter differs from the editor's current SP flag, so
    // setting SP twice repaints them once.
    const Step steps[] = {
        { "nothing changed", -1.0f, true, false },
        { "host switched to S950", 1.0f, false, true },
        { "still S950", -1.0f, false, false },
        { "host switched back to SP", 0.0f, true, true },
        { "set to SP again", 0.0f, true, false },
    };

    OpenEditor open;
    ModeListener listener;
    open.processor.parameters.getParameter ("mode")->addListener (&listener);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        if (step.modeBefore >= 0.0f)
            open.setMode (step.modeBefore);

        // Cleared so the comparison sees exactly this tick's requests, in order: the display
        // first, then possibly the buttons.
        open.recorder->areas.clear();
        A::refresh (open.editor);

        EXPECT_EQ (A::modeIsSP (open.editor), step.expectSP);
        juce::Array<juce::Rectangle<int>> expected { displayArea };
        if (step.expectButtonRepaint)
            expected.add (modeButtonArea);
        EXPECT_EQ (open.recorder->areas, expected);
    }

    // The refresh only reads: it never writes the mode back to the host.
    EXPECT_EQ (listener.gestures, 0);
    // The listener is a local, so it is removed before it is destroyed and the parameter keeps no
    // pointer to it.
    open.processor.parameters.getParameter ("mode")->removeListener (&listener);
}

TEST (EditorModeButtons, PressesSelectByPositionWithAnyButton)
{
    struct Press
    {
        float x, y;
        int expectedChoice; // -1: the press does nothing
        const char* where;
    };
    // Together the cases show the SP button at x 556 to 640 and y 107 to 185, and the S950 button
    // at y 199 to 277. 639.9 selects but 640.0 does not, so the right and bottom edges are
    // excluded while the left and top are included.
    const Press presses[] = {
        { 556.0f, 107.0f, 0, "SP top-left corner" },
        { 639.9f, 184.9f, 0, "SP just inside bottom-right" },
        { 598.0f, 146.0f, 0, "SP centre" },
        { 640.0f, 146.0f, -1, "SP right edge" },
        { 598.0f, 185.0f, -1, "SP bottom edge" },
        { 598.0f, 192.0f, -1, "gap between the buttons" },
        { 598.0f, 198.99f, -1, "just above S950" },
        { 556.0f, 199.0f, 1, "S950 top-left corner" },
        { 639.9f, 276.9f, 1, "S950 just inside bottom-right" },
        { 598.0f, 277.0f, -1, "S950 bottom edge" },
        { 555.9f, 150.0f, -1, "left of the buttons" },
        { 400.0f, 200.0f, -1, "display" },
        { 170.0f, 170.0f, -1, "logo plate" },
        { 89.0f, 253.0f, -1, "power lamp" },
        { 10.0f, 10.0f, -1, "rack ear" },
        { 1000.0f, 350.0f, -1, "empty panel" },
    };
    // Left, right and middle buttons, plus left with every modifier held, must all act alike.
    const juce::ModifierKeys buttons[] = {
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
        juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
        juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier),
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier
                            | juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier),
    };

    for (const auto& press : presses)
        for (const auto& mods : buttons)
        {
            SCOPED_TRACE (juce::String (press.where) + ", modifiers " + juce::String (mods.getRawFlags()));
            OpenEditor open;
            // Start from the other choice, so that a press that selects is seen to change it.
            const int startChoice = press.expectedChoice == 0 ? 1 : 0;
            open.setMode ((float) startChoice);
            // The editor's flag is set to match the parameter directly, without a tick, so the
            // press is judged against a consistent starting state.
            A::setModeIsSP (open.editor, startChoice == 0);

            ModeListener listener;
            open.processor.parameters.getParameter ("mode")->addListener (&listener);
            open.recorder->areas.clear();

            open.editor.mouseDown (editortest::mouseEvent (open.editor, { press.x, press.y }, mods));

            // The raw value of this choice parameter is the choice index, so the cast gives 0 for
            // SP and 1 for S950.
            const int choice = (int) open.processor.parameters.getRawParameterValue ("mode")->load();
            if (press.expectedChoice < 0)
            {
                EXPECT_EQ (choice, startChoice);
                EXPECT_EQ (listener.changes, 0);
                EXPECT_TRUE (open.recorder->areas.isEmpty());
                EXPECT_EQ (A::modeIsSP (open.editor), startChoice == 0);
            }
            else
            {
                EXPECT_EQ (choice, press.expectedChoice);
                EXPECT_EQ (listener.changes, 1);
                EXPECT_EQ (A::modeIsSP (open.editor), press.expectedChoice == 0);
                // Only the buttons repaint on a press; the display waits for the next tick.
                EXPECT_EQ (open.recorder->areas, juce::Array<juce::Rectangle<int>> { modeButtonArea });
            }
            // One value change for the host, never wrapped in a gesture.
            EXPECT_EQ (listener.gestures, 0);
            open.processor.parameters.getParameter ("mode")->removeListener (&listener);
        }
}

TEST (EditorModeButtons, PressOnTheLitButtonNotifiesAgainAndTheNextTickDoesNotRepaintTheButtons)
{
    OpenEditor open;
    ModeListener listener;
    open.processor.parameters.getParameter ("mode")->addListener (&listener);

    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // A new editor starts in SP, and pressing the lit button still sends value 0 once and repaints
    // the buttons.
    open.editor.mouseDown (editortest::mouseEvent (open.editor, { 600.0f, 150.0f }, left)); // SP, already lit
    EXPECT_EQ (listener.changes, 1);
    EXPECT_FLOAT_EQ (listener.lastValue, 0.0f);
    EXPECT_EQ (open.recorder->areas, juce::Array<juce::Rectangle<int>> { modeButtonArea });

    open.editor.mouseDown (editortest::mouseEvent (open.editor, { 600.0f, 240.0f }, left)); // S950
    EXPECT_FLOAT_EQ (listener.lastValue, 1.0f);
    EXPECT_FALSE (A::modeIsSP (open.editor));

    // The press already set the editor's flag to S950, so the tick finds no change from elsewhere
    // and repaints the display alone.
    open.recorder->areas.clear();
    A::refresh (open.editor);
    EXPECT_EQ (open.recorder->areas, juce::Array<juce::Rectangle<int>> { displayArea });
    EXPECT_EQ (listener.gestures, 0);
    open.processor.parameters.getParameter ("mode")->removeListener (&listener);
}

TEST (EditorRefresh, AnEditorOpenedInS950ShowsItWithinOneTick)
{
    // Built without the fixture, so the editor's own timer drives the refresh.
    QuorvellProcessor processor;
    processor.parameters.getParameter ("mode")->setValueNotifyingHost (1.0f);
    QuorvellEditor editor (processor);

    EXPECT_TRUE (A::modeIsSP (editor)); // until the first tick
    // Running the message loop for 120 ms lets the editor's timer fire the refresh that reads the
    // mode.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (120);
    EXPECT_FALSE (A::modeIsSP (editor));
}

TEST (EditorRefresh, UnchangedTickCopiesTheKeptDisplayAndAnyChangeDrawsItAfresh)
{
    // Each step changes one thing the display shows (or nothing) before a tick; the window keeps
    // its pixels between repaints. The display's kept picture is overwritten before each tick, so
    // a tick that copies it shows the overwrite, and one that draws afresh does not.
    struct Step
    {
        const char* what;
        std::function<void (QuorvellProcessor&)> change;
        bool drawsAfresh;
    };
    // The meter is drawn in bars: going from -6 to -5.5 dB stays in the same bar, so the kept
    // picture is copied. A mode change alone does not redraw the display either.
    const Step steps[] = {
        { "nothing", [] (QuorvellProcessor&) {}, false },
        { "level", [] (QuorvellProcessor& p) { p.inputLevelDb.store (-6.0f); }, true },
        { "level within the same bar", [] (QuorvellProcessor& p) { p.inputLevelDb.store (-5.5f); }, false },
        { "one scope point", [] (QuorvellProcessor& p) { p.scopeRing[17].store (0.5f); }, true },
        { "rate", [] (QuorvellProcessor& p) { quorvell::test::setParameter (p, "rate", 4000.0f); }, true },
        { "bits", [] (QuorvellProcessor& p) { quorvell::test::setParameter (p, "bits", 16.0f); }, true },
        { "mode", [] (QuorvellProcessor& p) { p.parameters.getParameter ("mode")->setValueNotifyingHost (1.0f); }, false },
        { "nothing again", [] (QuorvellProcessor&) {}, false },
    };
    // Magenta fills the kept picture before each tick. Afterwards the display centre shows magenta
    // only if the tick copied the kept picture rather than drawing afresh.
    const auto marker = juce::Colour (0xffff00ff);

    for (const auto scale : { 1.0f, 2.0f })
    {
        OpenEditor open;
        const auto device = editortest::deviceArea (wholeWindow, scale);
        juce::Image screen (juce::Image::ARGB, device.getWidth(), device.getHeight(), true);
        // An initial tick and whole-window paint give the display a kept picture before the first
        // step.
        A::refresh (open.editor);
        editortest::repaintScaled (screen, open.editor, scale, wholeWindow);

        for (const auto& step : steps)
        {
            SCOPED_TRACE (juce::String (step.what) + " at scale " + juce::String (scale));
            auto kept = VFDDisplayTestAccess::keptPicture (A::display (open.editor));
            ASSERT_TRUE (kept.isValid());
            kept.clear (kept.getBounds(), marker);

            step.change (open.processor);
            open.recorder->areas.clear();
            A::refresh (open.editor);

            // The display is asked to repaint on every tick, changed or not.
            ASSERT_FALSE (open.recorder->areas.isEmpty());
            EXPECT_EQ (open.recorder->areas.getFirst(), displayArea);
            juce::RectangleList<int> region;
            for (const auto& area : open.recorder->areas)
                region.add (area);
            // Only the recorded areas are repainted, as a window would, so the screen keeps older
            // pixels elsewhere.
            editortest::repaintScaled (screen, open.editor, scale, region);

            const auto centre = editortest::deviceArea (displayArea, scale).getCentre();
            EXPECT_EQ (screen.getPixelAt (centre.x, centre.y) == marker, ! step.drawsAfresh);

            // Afresh, the pixels are those of an editor that has kept nothing yet.
            if (step.drawsAfresh)
            {
                QuorvellEditor fresh (open.processor);
                // With its timer stopped, the fresh editor changes only through the explicit
                // refresh on the next line.
                A::stopTimer (fresh);
                A::refresh (fresh);
                juce::Image freshScreen (juce::Image::ARGB, device.getWidth(), device.getHeight(), true);
                editortest::repaintScaled (freshScreen, fresh, scale, wholeWindow);
                // Only the repainted areas: the knobs follow their parameters a message later.
                for (const auto& area : region)
                    EXPECT_EQ (editortest::countDifferentPixels (screen, freshScreen, editortest::deviceArea (area, scale)), 0);
            }
        }
    }
}

TEST (EditorRefresh, UnchangedTickGivesThePixelsOfAFreshPaint)
{
    // Without anything overwritten, the copy of an unchanged display is the display as painted.
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        OpenEditor open;
        open.processor.inputLevelDb.store (-12.0f);
        for (int i = 0; i < QuorvellProcessor::scopeSize; ++i)
            open.processor.scopeRing[(size_t) i].store ((float) (i % 7) / 4.0f - 0.75f);
        A::refresh (open.editor);

        const auto device = editortest::deviceArea (wholeWindow, scale);
        // The second image is copied while the first is still blank, so both start from the same
        // transparent pixels.
        juce::Image first (juce::Image::ARGB, device.getWidth(), device.getHeight(), true), second = first.createCopy();
        editortest::repaintScaled (first, open.editor, scale, wholeWindow);
        A::refresh (open.editor);
        // This tick has nothing new, so repainting only the display area draws it from the kept
        // copy. That copy must equal the whole paint made just before.
        editortest::repaintScaled (second, open.editor, scale, displayArea);

        EXPECT_EQ (editortest::countDifferentPixels (first, second, editortest::deviceArea (displayArea, scale)), 0);
    }
}
