// libFuzzer target for the one input the plug-in takes from outside: the state block handed to
// setStateInformation. Built only in the sanitizer build (clang, AddressSanitizer and
// UndefinedBehaviorSanitizer, the latter fatal), so any memory error, leak or undefined behaviour
// ends the run with a report. Beyond that it checks, for every input:
//  - each parameter's raw value is finite and inside its range (and its normalised value in 0..1);
//  - saving, restoring the saved block into a fresh processor and saving again gives the same
//    bytes, and the two processors' raw values agree within float tolerance.

#include <cstdio>
#include <cstdlib>

#include <juce_events/juce_events.h>

#include "StateInvariants.h"
#include "StateTestBlocks.h"

using namespace quorvell::test;

namespace
{
[[noreturn]] void fail (const juce::String& what)
{
    std::fprintf (stderr, "FuzzSetState: %s\n", what.toRawUTF8());
    std::abort();
}

bool withinTolerance (float a, float b)
{
    return std::abs (a - b) <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The value-tree state starts a timer, which wants the message manager.
    juce::MessageManager::getInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    QuorvellProcessor processor;
    processor.setStateInformation (data, (int) size);

    if (const auto problems = checkParameterInvariants (processor); problems.isNotEmpty())
        fail ("after restoring the input:\n" + problems);

    const auto saved = saveState (processor);

    QuorvellProcessor second;
    second.setStateInformation (saved.getData(), (int) saved.getSize());

    if (const auto problems = checkParameterInvariants (second); problems.isNotEmpty())
        fail ("after restoring the saved block:\n" + problems);

    if (const auto savedAgain = saveState (second); savedAgain != saved)
        fail ("saving, restoring and saving again changed the block:\n" + textOf (saved) + "\n" + textOf (savedAgain));

    for (auto* id : parameterIDs)
        if (! withinTolerance (rawValue (processor, id), rawValue (second, id)))
            fail (juce::String ("restoring the saved block gave another value for ") + id);

    return 0;
}
