// An open editor on the screen while a host sends a parameter value that is not a number.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QuorvellEditorTestAccess.h"
#include "processor/QuorvellProcessor.h"
#include "support/Watchdog.h"

TEST (EditorBadValue, NanFromTheHostLeavesEveryKnobAndTheMessageLoopWorking)
{
    // A slider given a NaN used to keep the message loop busy for ever; the watchdog turns a
    // return of that into a failure instead of a hung test run.
    const quorvell::test::Watchdog watchdog (std::chrono::seconds (30), "the editor given NaN values");

    QuorvellProcessor processor;
    QuorvellEditor editor (processor);
    editor.addToDesktop (0);
    editor.setVisible (true);

    const char* const knobIDs[] = { "drive", "cutoff", "resonance", "bits", "mix", "output", "rate" };

    for (const auto* id : { "mode", "rate", "bits", "drive", "cutoff", "resonance", "mix", "output" })
    {
        SCOPED_TRACE (id);
        auto* param = processor.parameters.getParameter (id);
        param->setValueNotifyingHost (0.4f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        const auto before = param->getValue();

        // As a host's wrapper passes it on, from the message thread and from another thread.
        param->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        juce::Thread::launch ([param] { param->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN()); });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

        EXPECT_EQ (param->getValue(), before);

        for (const auto* knobID : knobIDs)
        {
            const auto& knob = QuorvellEditorTestAccess::knob (editor, knobID);
            const auto& knobParam = *processor.parameters.getParameter (knobID);
            EXPECT_TRUE (std::isfinite (knob.getValue())) << knobID;
            EXPECT_EQ ((float) knob.getValue(), knobParam.convertFrom0to1 (knobParam.getValue())) << knobID;
        }
    }

    editor.removeFromDesktop();
}
