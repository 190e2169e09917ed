// Restoring hostile state blocks. A host hands setStateInformation whatever bytes it kept, and a
// damaged or crafted block must be restored or refused in time that grows only with its size. For
// each shape of block, prints the best time of setStateInformation on a fresh processor (built
// and set away from its defaults outside the timing) and, measured in turn with it in the same
// run, the best time of juce::parseXML reading a well-formed state of the same size: the ratio
// of the two says how far the restore is from the plain reading of its text.
//
// Arguments:
//   --size N      bytes of XML text in each block (default 1000000); rows of a fixed shape keep it
//   --runs N      runs of each row, the best kept (default 7)
//   --budget S    seconds after which a row stops taking runs (default 30), so that a slow row
//                 still reports the runs it took
//   --only TEXT   run only the rows whose name contains TEXT (any letter case); may repeat
//   --skip TEXT   leave out the rows whose name contains TEXT; may repeat
//   --list        print the rows and their sizes without timing them
//
// Each row is printed as soon as it is measured, so a block that brings the process down leaves
// the rows before it on the screen; one that throws is reported as such.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined (__GLIBC__)
 #include <malloc.h>
#endif

#include <juce_gui_basics/juce_gui_basics.h>

#include "StateTestBlocks.h"

namespace
{
using Clock = std::chrono::steady_clock;
using namespace quorvell::test;

constexpr double goalRatio = 3.0;

struct Options
{
    size_t size = 1000000;
    int runs = 7;
    double budgetSeconds = 30.0;
    std::vector<juce::String> only, skip;
    bool list = false;
};

// The declaration as JUCE writes it, with the space before the root element.
const std::string declaration = document ({}).toStdString();
const std::string rootEnd = "</Quorvell>";

std::string paramElement (const std::string& id, const std::string& value) { return param (id, value).toStdString(); }

// Values as saved states hold them: whole numbers, decimals of a few places, negative ones, the
// long decimals that a float written as a double gives, and the odd one in scientific notation.
std::string assortedValue (std::mt19937& random)
{
    const auto pick = random() % 6;
    const auto whole = (int) (random() % 40000);
    const auto fraction = (int) (random() % 1000000);

    switch (pick)
    {
        case 0: return std::to_string (whole);
        case 1: return std::to_string (whole % 100) + "." + std::to_string (fraction % 1000);
        case 2: return "-" + std::to_string (whole % 24) + "." + std::to_string (fraction % 10);
        case 3: return "0." + std::to_string (200000000 + fraction) + "29802322";
        case 4: return std::to_string (whole % 10) + "." + std::to_string (fraction % 100) + "e" + std::to_string ((int) (random() % 7) - 3);
        default: return std::to_string (whole) + ".0";
    }
}

// Ids that name no parameter of ours: settings of other versions of a state, of other products
// saved under the same root, and ids that differ from ours only in letter case.
std::string assortedId (std::mt19937& random, int index)
{
    const auto k = std::to_string (random() % 64);

    switch (index % 7)
    {
        case 0: return "p" + std::to_string (index);
        case 1: return "osc" + k + ".level";
        case 2: return "lfo" + k + ".rate";
        case 3: return "env" + k + ".attack";
        case 4: return "macro" + k;
        case 5: return "fx" + k + ".mix";
        default: return juce::String (parameterIDs[random() % 8]).toUpperCase().toStdString();
    }
}

// Appends what make (i) gives for i = 0, 1, ... while the text stays within size less the room
// kept for what follows it, then spaces (white space where the text stands) up to that size.
void appendWhileFits (std::string& text, size_t size, size_t roomAfter, const std::function<std::string (int)>& make)
{
    for (int i = 0;; ++i)
    {
        const auto piece = make (i);
        if (text.size() + piece.size() + roomAfter > size)
            break;
        text += piece;
    }

    if (text.size() + roomAfter < size)
        text.append (size - roomAfter - text.size(), ' ');
}

// The baseline: a well-formed state as a host might hand it back after years of use. Our eight
// parameters (each away from the value the processor stands at before the restore), then many
// PARAM elements with assorted ids and values, and a few foreign elements.
std::string wellFormedDocument (size_t size)
{
    std::mt19937 random (1);
    std::string text = declaration + "<Quorvell version=\"2\"><EDITOR width=\"1140\" height=\"384\" scale=\"1.5\"/><!-- kept by the host -->";

    const char* const values[] = { "1.0", "26040.0", "12.0", "3.14", "1000.0", "0.2000000029802322", "0.75", "-6.0" };
    for (size_t i = 0; i < std::size (parameterIDs); ++i)
        text += paramElement (parameterIDs[i], values[i]);

    text += "<MIDI><CC number=\"74\" target=\"cutoff\"/><CC number=\"71\" target=\"resonance\"/></MIDI>";

    const std::string end = "<NOTE text=\"saved on another machine\"/>" + rootEnd;
    appendWhileFits (text, size, end.size(), [&] (int i) { return paramElement (assortedId (random, i), assortedValue (random)); });
    return text + end;
}

// A root that holds one of our parameters, then the hostile part: its start, what fill (i) gives
// as long as it fits, and its end.
std::string hostile (size_t size, const std::string& start, const std::function<std::string (int)>& fill, const std::string& end)
{
    std::string text = declaration + "<Quorvell>" + paramElement ("drive", "7") + start;
    appendWhileFits (text, size, end.size() + rootEnd.size(), fill);
    return text + end + rootEnd;
}

std::string nesting (int levels) { return nested (levels).toStdString(); }

int levelsFitting (size_t size)
{
    const auto unnested = nesting (0).size();
    return size > unnested ? (int) ((size - unnested) / 7) : 0;
}

// Short attribute names, all different: "a" and the index's digits in base 36, lowest first.
std::string distinctName (int index)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = "a";
    do
    {
        name += digits[index % 36];
        index /= 36;
    } while (index > 0);
    return name;
}

// What juce::MemoryBlock::toBase64Encoding writes for a few bytes: their count, '.', the bits.
std::string ordinaryBase64 (std::mt19937& random)
{
    juce::MemoryBlock bytes ((size_t) (4 + random() % 21));
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) random();
    return bytes.toBase64Encoding().toStdString();
}

// One "base64:" attribute on each of many elements: the text `first` on the first (none if empty),
// ordinary encodings on the others.
std::string binaryAttributes (size_t size, const std::string& first)
{
    std::mt19937 random (2);
    const auto start = first.empty() ? std::string() : "<DATA base64:x=\"" + first + "\"/>";
    return hostile (size, start, [&] (int) { return "<DATA base64:x=\"" + ordinaryBase64 (random) + "\"/>"; }, {});
}

const char* const overflowingExponents[] = { "1e9999999999",        "-1e9999999999",    "1e-9999999999",
                                             "1E+99999999999999999999", "0.5e2147483648", "7e-2147483649",
                                             "1e4294967297",        "-2.5e999999999999" };

std::string overflowingExponent (int index) { return overflowingExponents[(size_t) index % std::size (overflowingExponents)]; }

struct Row
{
    const char* name;
    std::function<std::string (size_t)> make;
    // False for a row shown for what it costs, not judged against the goal.
    bool judged = true;
};

std::vector<Row> rows()
{
    return {
        // The baseline's own text: what reading a good state costs beyond parsing it.
        { "well-formed state (reference)", [] (size_t size) { return wellFormedDocument (size); } },

        { "nesting 5000 levels", [] (size_t) { return nesting (5000); } },
        { "nesting as deep as fits", [] (size_t size) { return nesting (levelsFitting (size)); } },
        // A block cut short: the elements open to the end of the text.
        { "nesting as deep as fits, never closed",
          [] (size_t size)
          {
              std::string text = declaration + "<Quorvell>" + paramElement ("drive", "7");
              appendWhileFits (text, size, 0, [] (int) { return std::string ("<a>"); });
              return text;
          } },

        // The most elements a text can hold, eight times the reference's: the most a restored tree
        // keeps for each byte. The restore builds a node for each, as juce::parseXML builds an
        // element for each, so it is shown beside the goal rather than judged by it.
        { "empty elements (not judged)", [] (size_t size) { return hostile (size, {}, [] (int) { return std::string ("<a/>"); }, {}); },
          false },

        { "& without ; in an element's text",
          [] (size_t size) { return hostile (size, "<NOTE>", [] (int) { return std::string ("&"); }, "</NOTE>"); } },
        { "& without ; in an attribute value",
          [] (size_t size) { return hostile (size, "<NOTE text=\"", [] (int) { return std::string ("&"); }, "\"/>"); } },

        // Before the element's id and value, so that every look-up of them passes the repeats.
        { "one attribute repeated",
          [] (size_t size)
          {
              std::string text = declaration + "<Quorvell><PARAM";
              const std::string end = " id=\"drive\" value=\"7\"/>" + rootEnd;
              appendWhileFits (text, size, end.size(), [] (int) { return std::string (" a=\"1\""); });
              return text + end;
          } },
        // About 110,000 names in 1 MB, each new to JUCE's pool of identifiers.
        { "distinct attributes",
          [] (size_t size)
          { return hostile (size, "<NOTE", [] (int i) { return " " + distinctName (i) + "=\"1\""; }, "/>"); } },

        // JUCE 7 turns an attribute whose name starts with "base64:" into binary data, and
        // MemoryBlock::fromBase64Encoding allocates the size written before the '.' before it
        // reads a single character of the data: "1500000000." asks for 1.5 GB, "-1." for all of
        // the address space. One such attribute on each of many elements, so that the block is
        // taken (with many different names on one element it would be refused for them).
        { "binary attributes", [] (size_t size) { return binaryAttributes (size, {}); } },
        { "binary attribute asking for 1.5 GB", [] (size_t size) { return binaryAttributes (size, "1500000000."); } },
        { "binary attributes each asking for 1.5 GB",
          [] (size_t size)
          { return hostile (size, {}, [] (int) { return std::string ("<DATA base64:x=\"1500000000.\"/>"); }, {}); } },
        { "binary attribute of negative size", [] (size_t size) { return binaryAttributes (size, "-1."); } },

        // Exponents beyond every floating-point type, and beyond int, in the values that are read
        // as numbers (and in elements that name no parameter, which are only kept).
        { "exponent overflow in each parameter",
          [] (size_t size)
          {
              std::mt19937 random (3);
              std::string start;
              for (int i = 0; i < 8; ++i)
                  start += paramElement (parameterIDs[i], overflowingExponent (i));
              return hostile (size, start, [&] (int i) { return paramElement (assortedId (random, i), overflowingExponent (i)); }, {});
          } },
        { "exponent overflow in many parameter elements",
          [] (size_t size)
          { return hostile (size, {}, [] (int i) { return paramElement (parameterIDs[i % 8], overflowingExponent (i / 8)); }, {}); } },
        // One value that fills the block: its reading as a number must not cost more than its length.
        { "value of digits only",
          [] (size_t size)
          {
              std::mt19937 random (4);
              return hostile (size, "<PARAM id=\"cutoff\" value=\"1", [&] (int) { return std::string (1, (char) ('0' + random() % 10)); }, "\"/>");
          } },
        { "value 0.000...07",
          [] (size_t size) { return hostile (size, "<PARAM id=\"mix\" value=\"0.", [] (int) { return std::string ("0"); }, "7\"/>"); } },

        // Each parameter named by an eighth of the elements: with different values a parameter is
        // set once for each, with the same one it reads as one element.
        { "parameter ids repeated, assorted values",
          [] (size_t size)
          {
              std::mt19937 random (5);
              return hostile (size, {}, [&] (int i) { return paramElement (parameterIDs[i % 8], assortedValue (random)); }, {});
          } },
        { "parameter ids repeated, same values",
          [] (size_t size)
          {
              std::mt19937 random (6);
              std::vector<std::string> values;
              for (int i = 0; i < 8; ++i)
                  values.push_back (assortedValue (random));
              return hostile (size, {}, [&] (int i) { return paramElement (parameterIDs[i % 8], values[(size_t) i % 8]); }, {});
          } },
    };
}

bool selected (const Row& row, const Options& options)
{
    const auto name = juce::String (row.name);
    const auto contains = [&name] (const juce::String& part) { return name.containsIgnoreCase (part); };

    return (options.only.empty() || std::any_of (options.only.begin(), options.only.end(), contains))
           && std::none_of (options.skip.begin(), options.skip.end(), contains);
}

double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

// The baseline reading, the parsed tree freed within the timing as the restore frees its own.
double parseSeconds (const juce::String& text)
{
    const auto start = Clock::now();
    auto xml = juce::parseXML (text);
    xml.reset();
    return secondsSince (start);
}

struct Restore
{
    double seconds;
    bool changedParameters;
    double heapKept; // what the processor holds after the restore beyond what it held before
};

// The bytes the C library's allocator has handed out and not had back (glibc).
size_t heapInUse()
{
   #if defined (__GLIBC__)
    return mallinfo2().uordblks;
   #else
    return 0;
   #endif
}

// A fresh processor each run: a restore changes the state, and a second restore into the state
// the first left could take another path. Building it is not timed, nor is its end. Whether the
// parameters moved tells a restored block from a refused one (each block moves "drive" if read).
Restore restore (const juce::MemoryBlock& block)
{
    auto processor = std::make_unique<QuorvellProcessor>();
    setValuesBeforeRestore (*processor);

    const auto heapBefore = heapInUse();
    const auto start = Clock::now();
    processor->setStateInformation (block.getData(), (int) block.getSize());
    const auto seconds = secondsSince (start);
    const auto heapKept = (double) heapInUse() - (double) heapBefore;

    const auto moved = std::any_of (valuesBeforeRestore.begin(), valuesBeforeRestore.end(), [&] (const auto& entry)
                                    { return rawValue (*processor, entry.first.toRawUTF8()) != entry.second; });
    return { seconds, moved, heapKept };
}

void measure (const Row& row, const Options& options)
{
    const auto text = row.make (options.size);

    if (options.list)
    {
        std::printf ("%-46s %9zu\n", row.name, text.size());
        return;
    }

    const auto block = makeBlockFromBytes (text);
    const auto baselineText = wellFormedDocument (text.size());
    const auto baseline = juce::String::fromUTF8 (baselineText.data(), (int) baselineText.size());

    if (const auto xml = juce::parseXML (baseline); xml == nullptr || ! xml->hasTagName ("Quorvell"))
    {
        std::printf ("%-46s %9zu   the baseline document does not parse\n", row.name, text.size());
        return;
    }

    auto bestParse = 1.0e30, bestRestore = 1.0e30;
    auto runs = 0;
    auto restored = false;
    auto heapKept = 0.0;
    std::string failure;
    const auto rowStart = Clock::now();

    // The two taken in turn, each keeping its fastest run: side by side they see the same machine,
    // so the ratio holds when its speed drifts.
    while (runs < options.runs)
    {
        bestParse = std::min (bestParse, parseSeconds (baseline));

        try
        {
            const auto run = restore (block);
            bestRestore = std::min (bestRestore, run.seconds);
            restored = run.changedParameters;
            heapKept = run.heapKept;
        }
        catch (const std::exception& e)
        {
            failure = e.what();
            break;
        }

        ++runs;
        if (secondsSince (rowStart) > options.budgetSeconds)
            break;
    }

    if (! failure.empty())
    {
        std::printf ("%-46s %9zu   restore threw %s\n", row.name, text.size(), failure.c_str());
        return;
    }

    const auto ratio = bestRestore / bestParse;
    std::printf ("%-46s %9zu %12.3f %10.3f %8.2f  %-6s  %-8s %7.1f", row.name, text.size(), bestRestore * 1000.0, bestParse * 1000.0,
                 ratio, ! row.judged ? "-" : (ratio <= goalRatio ? "within" : "OVER"), restored ? "restored" : "refused", heapKept / (double) text.size());
    if (runs < options.runs)
        std::printf ("  (%d of %d runs: over %.0f s)", runs, options.runs, options.budgetSeconds);
    std::printf ("\n");
}

bool parseArguments (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto hasValue = i + 1 < argc;

        if (arg == "--size" && hasValue)
            options.size = (size_t) std::max<juce::int64> (1000, juce::String (argv[++i]).getLargeIntValue());
        else if (arg == "--runs" && hasValue)
            options.runs = std::max (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "--budget" && hasValue)
            options.budgetSeconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--only" && hasValue)
            options.only.push_back (argv[++i]);
        else if (arg == "--skip" && hasValue)
            options.skip.push_back (argv[++i]);
        else if (arg == "--list")
            options.list = true;
        else
        {
            std::fprintf (stderr,
                          "usage: %s [--size BYTES] [--runs N] [--budget SECONDS] [--only TEXT]... [--skip TEXT]... [--list]\n",
                          argv[0]);
            return false;
        }
    }

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parseArguments (argc, argv, options))
        return 2;

    // The value-tree state starts a timer when it is built, which needs a message manager.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (! options.list)
    {
        std::printf ("Restoring state blocks: setStateInformation on a fresh processor against juce::parseXML of a well-formed state "
                     "of the same size, best of %d runs taken in turn, about %zu bytes of XML text a block\n",
                     options.runs, options.size);
        std::printf ("goal: ratio at most %.0f for every shape; kept/size: the heap the restored state holds, in bytes per byte "
                     "of the block's text\n\n", goalRatio);
        std::printf ("%-46s %9s %12s %10s %8s  %-6s  %-8s %7s\n", "shape", "bytes", "restore ms", "parse ms", "ratio", "goal", "block",
                     "kept/size");
    }

    for (const auto& row : rows())
    {
        if (selected (row, options))
        {
            measure (row, options);
            std::fflush (stdout);
        }
    }

    return 0;
}
