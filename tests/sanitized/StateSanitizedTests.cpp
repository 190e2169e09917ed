// The restore table once more, in the sanitizer build as well: each row gives its values, every
// parameter stays finite and inside its range, and saving, restoring and saving again gives the
// same bytes.

#include <gtest/gtest.h>

#include "support/RestoreCaseCheck.h"

using namespace quorvell::test;

TEST (SanitizedState, EveryRestoreCaseKeepsTheInvariants)
{
    for (const auto& row : restoreCases())
        expectRestoreCase (row);
}

TEST (SanitizedState, TruncatedBlocksOfEveryLength)
{
    // Every prefix of a valid block, and the block with each byte flipped in turn.
    QuorvellProcessor source;
    setParameter (source, "drive", 5.0f);
    const auto block = saveState (source);

    for (size_t length = 0; length <= block.getSize(); ++length)
    {
        QuorvellProcessor processor;
        processor.setStateInformation (block.getData(), (int) length);
        ASSERT_EQ (checkParameterInvariants (processor), juce::String()) << length;
    }

    for (size_t i = 0; i < block.getSize(); ++i)
    {
        auto copy = block;
        static_cast<unsigned char*> (copy.getData())[i] ^= 0xff;
        QuorvellProcessor processor;
        restoreState (processor, copy);
        ASSERT_EQ (checkParameterInvariants (processor), juce::String()) << i;
    }
}
