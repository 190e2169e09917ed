#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "QuorvellEditorTestAccess.h"
#include "processor/QuorvellProcessor.h"
#include "support/EditorTestHelpers.h"

// Editors opened and closed over and over on one processor while its audio runs on another
// thread: each editor's timer, attachments and paint come and go with it, and nothing of an
// old editor is reached afterwards (the AddressSanitizer build turns any such use, or a leak,
// into a failure).
TEST (EditorLifetime, HundredEditorsOpenAndCloseWhileAudioRuns)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    QuorvellProcessor processor;
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);
        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

            const juce::ScopedLock lock (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
            blocks.fetch_add (1);
        }
    });

    auto* mode = processor.parameters.getParameter ("mode");
    auto* cutoff = processor.parameters.getParameter ("cutoff");

    for (int i = 0; i < 100; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        ASSERT_EQ (processor.getActiveEditor(), editor.get());
        auto& quorvellEditor = dynamic_cast<QuorvellEditor&> (*editor);

        // Let the timer tick now and then, paint, and move parameters from both sides.
        if (i % 10 == 0)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
            editortest::render (*editor);
        }
        QuorvellEditorTestAccess::refresh (quorvellEditor);
        mode->setValueNotifyingHost ((float) (i % 2));
        QuorvellEditorTestAccess::knob (quorvellEditor, "cutoff").setValue (1000.0 + i, juce::sendNotificationSync);

        editor.reset();
        ASSERT_EQ (processor.getActiveEditor(), nullptr);

        // A parameter change after the editor has gone must reach none of its knobs.
        cutoff->setValueNotifyingHost ((float) i / 100.0f);
    }

    // Timer messages of closed editors may still be queued; they must find nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    running.store (false);
    audio.join();
    EXPECT_GT (blocks.load(), 0);
}
