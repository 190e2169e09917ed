// Writes the fuzz target's seed corpus into the folder given: a fresh processor's block, one with
// every parameter changed, every block of the restore table and the small hostile blocks
// (StateTestBlocks.h).

#include <juce_events/juce_events.h>

#include "StateTestBlocks.h"

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.deleteRecursively();
    folder.createDirectory();

    const auto write = [&] (const juce::String& name, const juce::MemoryBlock& block)
    {
        const auto file = folder.getChildFile (juce::File::createLegalFileName (name.replaceCharacter (' ', '-')));
        if (! file.replaceWithData (block.getData(), block.getSize()))
            std::exit (1);
    };

    {
        QuorvellProcessor processor;
        write ("fresh", quorvell::test::saveState (processor));

        quorvell::test::setValuesBeforeRestore (processor);
        write ("all-changed", quorvell::test::saveState (processor));
    }

    int count = 2;
    for (const auto& row : quorvell::test::restoreCases())
    {
        write (juce::String (count).paddedLeft ('0', 2) + "-" + row.name, row.block);
        ++count;
    }

    // The hostile blocks small enough to be worth mutating.
    for (const auto& row : quorvell::test::hostileCases())
    {
        if (row.block.getSize() > 8192)
            continue;
        write (juce::String (count).paddedLeft ('0', 2) + "-" + row.name, row.block);
        ++count;
    }

    std::printf ("%d seeds in %s\n", count, folder.getFullPathName().toRawUTF8());
    return 0;
}
