// The state block written by getStateInformation and the restore rules of
// setStateInformation, kept on JUCE 7 as JUCE 8's value-tree state has them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "StateTestBlocks.h"
#include "support/RestoreCaseCheck.h"

using namespace quorvell::test;

namespace
{
// Counts the host notifications of parameter changes.
struct ChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<int> changed;
};

float roundTripThroughRange (const QuorvellProcessor& processor, const char* id)
{
    const auto& range = processor.parameters.getParameter (id)->getNormalisableRange();
    return range.convertFrom0to1 (range.convertTo0to1 (processor.parameters.getParameter (id)->convertFrom0to1 (
        processor.parameters.getParameter (id)->getDefaultValue())));
}

const juce::String freshRoot =
    "<Quorvell><PARAM id=\"bits\" value=\"12.0\"/><PARAM id=\"cutoff\" value=\"12000.0\"/>"
    "<PARAM id=\"drive\" value=\"2.0\"/><PARAM id=\"mix\" value=\"1.0\"/><PARAM id=\"mode\" value=\"0.0\"/>"
    "<PARAM id=\"output\" value=\"0.0\"/><PARAM id=\"rate\" value=\"26039.998046875\"/>"
    "<PARAM id=\"resonance\" value=\"0.2000000029802322\"/></Quorvell>";
} // namespace

TEST (SavedState, FreshProcessorWritesTheExactBlock)
{
    QuorvellProcessor processor;
    const auto block = saveState (processor);

    const auto text = document (freshRoot).toStdString();
    std::vector<unsigned char> expected { 'V', 'C', '2', '!' };
    const auto length = (juce::uint32) text.size();
    for (int shift = 0; shift < 32; shift += 8)
        expected.push_back ((unsigned char) ((length >> shift) & 0xff));
    expected.insert (expected.end(), text.begin(), text.end());
    expected.push_back (0);

    ASSERT_EQ (block.getSize(), text.size() + 9);
    EXPECT_EQ (0, std::memcmp (block.getData(), expected.data(), expected.size()));
    EXPECT_EQ (textOf (block), document (freshRoot));
}

TEST (SavedState, RateAndCutoffStartUnsnappedUntilTheyFirstChange)
{
    QuorvellProcessor processor;

    // The default after one single-precision round trip through the skewed range, not snapped.
    EXPECT_EQ (rawValue (processor, "rate"), roundTripThroughRange (processor, "rate"));
    EXPECT_EQ (rawValue (processor, "rate"), 26039.998046875f);
    EXPECT_EQ (rawValue (processor, "cutoff"), roundTripThroughRange (processor, "cutoff"));
    EXPECT_EQ (rawValue (processor, "cutoff"), 12000.0f);
    EXPECT_EQ (processor.parameters.getParameter ("rate")->getCurrentValueAsText(), "26040");

    // The six linear parameters start at their defaults exactly.
    for (const auto& [id, value] : defaultsAfterChange)
        if (id != "rate" && id != "cutoff")
            EXPECT_EQ (rawValue (processor, id.toRawUTF8()), value) << id;

    // Once changed, the stored value is the snapped value.
    setParameter (processor, "rate", 26040.5f);
    EXPECT_EQ (rawValue (processor, "rate"), 26041.0f);
    EXPECT_TRUE (textOf (saveState (processor)).contains ("<PARAM id=\"rate\" value=\"26041.0\"/>"));
}

TEST (SavedState, EveryRestoreCase)
{
    for (const auto& row : restoreCases())
        expectRestoreCase (row);
}

TEST (SavedState, RestoredValueIsWrittenToTheTreeAtOnce)
{
    QuorvellProcessor processor;
    restoreState (processor, makeBlock (document (root (param ("rate", "99999") + param ("drive", "3")))));

    const auto rate = processor.parameters.state.getChildWithProperty ("id", "rate");
    EXPECT_EQ (rate.getProperty ("value").toString(), "40000.0");
    // An exact value keeps its text.
    EXPECT_EQ (processor.parameters.state.getChildWithProperty ("id", "drive").getProperty ("value").toString(), "3");
}

TEST (SavedState, NanNeverReachesAParameter)
{
    // Chosen rule: a value that reads as not-a-number counts as no value, so the parameter takes its
    // default, whatever it was before; the element is saved again with the default or without a value.
    for (auto* text : { "nan", "NaN", "NAN", "-nan", "+NaN", "  nan", "nan(0x1)", "nanabc" })
    {
        SCOPED_TRACE (text);
        QuorvellProcessor processor;
        setParameter (processor, "drive", 5.0f);
        restoreState (processor, makeBlock (document (root (param ("drive", text) + param ("mix", text)))));

        EXPECT_EQ (rawValue (processor, "drive"), 2.0f);
        EXPECT_EQ (rawValue (processor, "mix"), 1.0f);
        for (auto* param : processor.getParameters())
            EXPECT_FALSE (std::isnan (param->getValue()));

        const auto saved = textOf (saveState (processor));
        EXPECT_FALSE (saved.replace ("resonance", "").containsIgnoreCase ("nan")) << saved;
        EXPECT_TRUE (saved.contains ("<PARAM id=\"drive\" value=\"2.0\"/>")) << saved;
    }
}

TEST (SavedState, ValuesWithinFloatToleranceChangeNothing)
{
    struct Row
    {
        const char* name;
        const char* setBefore;   // parameter set by the host before the restore, or nullptr
        float valueBefore;
        const char* storedRate;  // text of "rate" in the restored block, or nullptr for none
        float expectedRate;
        const char* expectedRateText;  // in the next save; nullptr: no "value" attribute
        int copies = 1;                // elements of "rate" in the block, all with the same value
    };

    const Row rows[] = {
        // A fresh "rate" (26039.998046875) meets 26040: within tolerance, so it stays unsnapped.
        { "fresh processor, rate 26040.0", nullptr, 0, "26040.0", 26039.998046875f, "26040.0" },
        { "fresh processor, rate 26040.0 twice", nullptr, 0, "26040.0", 26039.998046875f, "26040.0", 2 },
        { "fresh processor, rate missing", nullptr, 0, nullptr, 26039.998046875f, nullptr },
        { "rate set to 26040, fresh block", "rate", 26040.0f, "26039.998046875", 26040.0f, "26039.998046875" },
        { "rate set to 26040, rate missing", "rate", 26040.0f, nullptr, 26040.0f, nullptr },
        { "rate at 5000, rate 26040.0", "rate", 5000.0f, "26040.0", 26040.0f, "26040.0" },
        { "rate at 5000, rate missing", "rate", 5000.0f, nullptr, 26040.0f, "26040.0" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        QuorvellProcessor processor;
        if (row.setBefore != nullptr)
        {
            setParameter (processor, row.setBefore, row.valueBefore);
            saveState (processor);  // the value has been written to the tree, as JUCE's timer would
        }

        ChangeCounter counter;
        processor.addListener (&counter);
        const auto children = row.storedRate != nullptr ? juce::String::repeatedString (param ("rate", row.storedRate), row.copies)
                                                        : juce::String();
        restoreState (processor, makeBlock (document (root (children))));
        processor.removeListener (&counter);

        EXPECT_EQ (rawValue (processor, "rate"), row.expectedRate);
        const auto expectChange = row.setBefore != nullptr && row.valueBefore == 5000.0f;
        EXPECT_EQ (counter.changed.size(), expectChange ? 1u : 0u);

        // The later of repeated elements is the one linked to the parameter.
        juce::ValueTree rate;
        for (const auto& child : processor.parameters.state)
            if (child.getProperty ("id") == "rate")
                rate = child;
        if (row.expectedRateText == nullptr)
            EXPECT_FALSE (rate.hasProperty ("value"));
        else
            EXPECT_EQ (rate.getProperty ("value").toString(), row.expectedRateText);
    }
}

TEST (SavedState, RestoreNotifiesTheHostOfEveryChangedParameterOnly)
{
    QuorvellProcessor processor;
    setParameter (processor, "drive", 5.0f);
    setParameter (processor, "bits", 8.0f);

    ChangeCounter counter;
    processor.addListener (&counter);
    restoreState (processor, makeBlock (document (root (param ("drive", "5") + param ("mix", "0.5")))));
    processor.removeListener (&counter);

    // "mix" changed from the block, "bits" back to its default; "drive" already stood at 5.
    std::sort (counter.changed.begin(), counter.changed.end());
    EXPECT_EQ (counter.changed, (std::vector<int> { 2, 6 }));
}

TEST (SavedState, SaveRestoreSaveGivesTheSameBytes)
{
    const juce::String blocks[] = {
        {},  // a fresh processor's own block
        document (freshRoot),
        document ("<Quorvell version=\"2\"><EDITOR a=\"&lt;&amp;&quot;\"/>" + param ("drive", "7.123456")
                  + param ("zzz", "x") + "<PARAM id=\"bits\"/></Quorvell>"),
        document (root (param ("rate", "99999") + param ("resonance", "0.2000000179") + param ("drive", "abc"))),
        document (root (param ("mix", "nan") + param ("mix", "0.4"))),
    };

    for (const auto& text : blocks)
    {
        SCOPED_TRACE (text);
        QuorvellProcessor first;
        if (text.isNotEmpty())
            restoreState (first, makeBlock (text));
        setParameter (first, "output", -3.0f);
        const auto saved = saveState (first);

        QuorvellProcessor second;
        restoreState (second, saved);
        EXPECT_EQ (saveState (second), saved);
        for (auto* id : parameterIDs)
            EXPECT_EQ (rawValue (second, id), rawValue (first, id)) << id;

        // Restoring a block into the processor that saved it changes nothing either.
        restoreState (first, saved);
        EXPECT_EQ (saveState (first), saved);
    }
}

TEST (SavedState, RootTagTakenAsWrittenAndComparedAgainstLater)
{
    QuorvellProcessor processor;
    restoreState (processor, makeBlock (document (root (param ("drive", "3"), "QUORVELL"))));
    EXPECT_EQ (processor.parameters.state.getType().toString(), "QUORVELL");
    EXPECT_TRUE (textOf (saveState (processor)).startsWith (document ("<QUORVELL>")));

    // The next restore compares against "QUORVELL", still ignoring letter case.
    restoreState (processor, makeBlock (document (root (param ("drive", "4")))));
    EXPECT_EQ (rawValue (processor, "drive"), 4.0f);
    EXPECT_EQ (processor.parameters.state.getType().toString(), "Quorvell");
}

TEST (SavedState, ValuesWrittenBackAfterARestoreAreWrittenUnderTheStatesLock)
{
    // A stored text within tolerance of the snapped value is written back after JUCE has read the
    // tree. A flush of the value-tree state (its timer, or a save on another thread) must not come
    // in between: it waits for the restore to end.
    QuorvellProcessor processor;
    setValuesBeforeRestore (processor);

    struct WriteBackWatch : juce::ValueTree::Listener
    {
        explicit WriteBackWatch (QuorvellProcessor& p) : processor (p) {}

        void valueTreePropertyChanged (juce::ValueTree& element, const juce::Identifier& property) override
        {
            if (property.toString() != "value" || element.getProperty (property).toString() != "0.2000000179" || flusher.joinable())
                return;

            flusher = std::thread ([this] { processor.parameters.copyState(); flushed = true; });
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            flushedDuringRestore = flushed.load();
        }

        QuorvellProcessor& processor;
        std::thread flusher;
        std::atomic<bool> flushed { false };
        bool flushedDuringRestore = false;
    } watch (processor);

    processor.parameters.state.addListener (&watch);
    restoreState (processor, makeBlock (document (root (param ("resonance", "0.2000000179")))));
    processor.parameters.state.removeListener (&watch);

    ASSERT_TRUE (watch.flusher.joinable()) << "the text was not written back";
    watch.flusher.join();
    EXPECT_FALSE (watch.flushedDuringRestore);
    EXPECT_TRUE (watch.flushed);
    EXPECT_TRUE (textOf (saveState (processor)).contains ("<PARAM id=\"resonance\" value=\"0.2000000179\"/>"));
}
