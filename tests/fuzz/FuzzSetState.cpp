// libFuzzer target for the one input the plug-in takes from outside: the state block handed to
// setStateInformation. Built only in the sanitizer build (clang, AddressSanitizer and
// UndefinedBehaviorSanitizer, the latter fatal), so any memory error, leak or undefined behaviour
// ends the run with a report. Beyond that it checks, for every input restored into a processor
// whose parameters all stand away from their defaults:
//  - each parameter's raw value is finite and inside its range (and its normalised value in 0..1);
//  - a refused block changes nothing: the same raw values, the same saved bytes;
//  - saving, restoring the saved block into a fresh processor and saving again gives the same
//    bytes, and the two processors' raw values agree within float tolerance;
//  - where the text is taken, JUCE's own parser reads it into the same elements and attributes
//    (first of each name), unless the text has a processing instruction after its declaration,
//    which JUCE's parser may loop on.

#include <cstdio>
#include <cstdlib>

#include <juce_events/juce_events.h>

#include "StateInvariants.h"
#include "StateTestBlocks.h"
#include "support/TreeAgainstXml.h"
#include "processor/SavedState.h"
#include "processor/StateXmlReader.h"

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

std::vector<float> rawValues (const QuorvellProcessor& processor)
{
    std::vector<float> values;
    for (auto* id : parameterIDs)
        values.push_back (rawValue (processor, id));
    return values;
}

void compareWithJuceParser (std::string_view text)
{
    constexpr std::string_view declaration ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    const auto rest = text.substr (text.compare (0, declaration.size(), declaration) == 0 ? declaration.size() : 0);

    if (rest.find ("<?") != std::string_view::npos)
        return;

    const auto tree = StateXmlReader::read (text);
    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));

    if (xml == nullptr)
        fail ("JUCE's parser refuses a text that the restore takes:\n" + juce::String (text.data(), text.size()));

    if (const auto what = difference (tree, *xml); what.isNotEmpty())
        fail ("JUCE's parser reads another " + what + ":\n" + juce::String (text.data(), text.size()));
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
    setValuesBeforeRestore (processor);
    const auto before = saveState (processor);
    const auto valuesBefore = rawValues (processor);

    const auto taken = SavedState::restore (processor.parameters, data, (int) size);

    if (const auto problems = checkParameterInvariants (processor); problems.isNotEmpty())
        fail ("after restoring the input:\n" + problems);

    const auto saved = saveState (processor);

    if (! taken && (saved != before || rawValues (processor) != valuesBefore))
        fail ("a refused block changed the state");

    if (taken)
        compareWithJuceParser (SavedState::textOf (data, (int) size));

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
