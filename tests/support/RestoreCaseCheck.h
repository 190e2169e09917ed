#pragma once

// The checks of one row of a restore table (StateTestBlocks.h): the block restored into a processor
// whose parameters stand at valuesBeforeRestore gives the row's values and saved text, every
// parameter stays finite and in range, and the saved block, restored into a fresh processor, saves
// the same bytes.

#include <gtest/gtest.h>

#include "StateTestBlocks.h"
#include "fuzz/StateInvariants.h"

namespace quorvell::test
{
inline void expectRestoreCase (const RestoreCase& row)
{
    SCOPED_TRACE (row.name);
    QuorvellProcessor processor;
    setValuesBeforeRestore (processor);

    const auto before = saveState (processor);
    restoreState (processor, row.block);
    EXPECT_EQ (checkParameterInvariants (processor), juce::String());

    if (row.changesNothing)
    {
        for (const auto& [id, value] : valuesBeforeRestore)
            EXPECT_EQ (rawValue (processor, id.toRawUTF8()), value) << id;
        EXPECT_EQ (saveState (processor), before);
        return;
    }

    // Expected values are written as decimals; the raw value is that value snapped to the step.
    for (const auto& [id, value] : defaultsAfterChange)
    {
        const auto it = row.expected.find (id);
        const auto* param = processor.parameters.getParameter (id);
        const auto expected = param->convertFrom0to1 (param->convertTo0to1 (it != row.expected.end() ? it->second : value));
        EXPECT_EQ (rawValue (processor, id.toRawUTF8()), expected) << id;
    }

    const auto saved = saveState (processor);

    if (row.expectedSavedRoot.isNotEmpty())
        EXPECT_EQ (textOf (saved), document (row.expectedSavedRoot));

    for (const auto& piece : row.savedContains)
        EXPECT_TRUE (textOf (saved).contains (piece)) << piece << "\n" << textOf (saved).substring (0, 2000);

    QuorvellProcessor fresh;
    restoreState (fresh, saved);
    EXPECT_EQ (checkParameterInvariants (fresh), juce::String());
    EXPECT_EQ (saveState (fresh), saved);
}
} // namespace quorvell::test
