/*
 * Builds saved-state blocks byte by byte in the layout copyXmlToBinary writes, and lists restore
 * cases that each pair a block with what restoring it must leave behind. That is either unchanged
 * state, or raw values measured against defaultsAfterChange together with the root or pieces of
 * the next save. restoreCases covers broken headers, odd XML and the rules for reading values.
 * hostileCases covers inputs sized to exhaust depth, attribute, name or memory limits, and texts
 * that sit just inside those limits. Both tables assume setValuesBeforeRestore ran first and the
 * block then went through restoreState.
 */
#pragma once

// State blocks for the saved-state tests: helpers that build and read blocks, and the table of
// restore cases shared by the unit tests (which check the expected values), the sanitized tests and
// the fuzz target's seed corpus (which only check that nothing goes wrong).

#include <map>
#include <vector>

#include "support/ProcessorTestHelpers.h"

namespace quorvell::test
{
// The eight parameter IDs in the processor's order.
inline const char* const parameterIDs[] = { "mode", "rate", "bits", "drive", "cutoff", "resonance", "mix", "output" };

// A block as copyXmlToBinary writes it: "VC2!", the text length (or the given one), the text, a zero.
inline juce::MemoryBlock makeBlockFromBytes (const std::string& text, juce::int64 lengthField = -1)
{
    // A negative lengthField means the real text size. Any other value is truncated to 32 bits, so
    // 0x80000000 plus the length keeps its top bit set, and a length larger than the text is
    // written as given.
    const auto length = (juce::uint32) (lengthField < 0 ? (juce::int64) text.size() : lengthField);

    juce::MemoryBlock block;
    // false: the stream writes into block from its start instead of appending to what it holds.
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    // JUCE's writeInt is little-endian, so the header's length goes lowest byte first, as
    // eightBytes below spells out for a length of 1.
    out.writeInt ((int) length);
    out.write (text.data(), text.size());
    // The zero follows the text whatever lengthField says, so only the header length tells a
    // reader where the text stops.
    out.writeByte (0);
    // Flushed before the block is returned, so its size is just what was written: 9 bytes plus the
    // text.
    out.flush();
    return block;
}

inline juce::MemoryBlock makeBlock (const juce::String& xmlText, juce::int64 lengthField = -1)
{
    // toStdString yields the text's UTF-8 bytes, which makeBlockFromBytes writes without change.
    return makeBlockFromBytes (xmlText.toStdString(), lengthField);
}

// The bytes are copied as they stand, with no header or terminator added, for blocks too short or
// too odd to build with makeBlock.
inline juce::MemoryBlock makeRawBlock (const void* bytes, size_t size) { return { bytes, size }; }

// The declaration, one space and the root element, as JUCE writes them on one line.
inline juce::String document (const juce::String& rootElement)
{
    // For example, document("<Quorvell/>") gives the 38-character declaration, a space, then
    // "<Quorvell/>"; the root therefore starts at character 39.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + rootElement;
}

// The XML text of a well-formed block (bytes 8 up to the terminator).
inline juce::String textOf (const juce::MemoryBlock& block)
{
    // Fewer than 9 bytes cannot hold both header and terminator, so the text is empty. Otherwise
    // everything between byte 8 and the last byte counts as text, whatever the length field says:
    // a 20-byte block gives 11 bytes.
    if (block.getSize() < 9)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

inline void restoreState (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    // Passes the whole block size, so a length field that disagrees with the data is left for
    // setStateInformation to deal with.
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// The values the restore table starts from: every parameter away from its default.
inline const std::map<juce::String, float> valuesBeforeRestore {
    { "mode", 1.0f }, { "rate", 5000.0f }, { "bits", 8.0f }, { "drive", 5.0f },
    { "cutoff", 1000.0f }, { "resonance", 0.5f }, { "mix", 0.5f }, { "output", -6.0f },
};

inline void setValuesBeforeRestore (QuorvellProcessor& processor)
{
    // The map visits its entries in ID order rather than in the order of parameterIDs.
    for (const auto& [id, value] : valuesBeforeRestore)
        setParameter (processor, id.toRawUTF8(), value);
}

// The raw values after a parameter has returned to its default through a change (snapped).
inline const std::map<juce::String, float> defaultsAfterChange {
    { "mode", 0.0f }, { "rate", 26040.0f }, { "bits", 12.0f }, { "drive", 2.0f },
    { "cutoff", 12000.0f }, { "resonance", 0.2f }, { "mix", 1.0f }, { "output", 0.0f },
};

// In every row with changesNothing true, expected is empty, because the values then stay at
// valuesBeforeRestore rather than defaultsAfterChange. savedContains needs only each piece to
// appear somewhere, while expectedSavedRoot names the whole root.
struct RestoreCase
{
    const char* name;
    juce::MemoryBlock block;
    // True: the parameters and the next save stay exactly as they were before the restore.
    bool changesNothing;
    // The raw values after the restore that differ from defaultsAfterChange.
    std::map<juce::String, float> expected;
    // If not empty: the root element that the next save writes.
    juce::String expectedSavedRoot;
    // Pieces of text that the next save holds.
    std::vector<juce::String> savedContains {};
};

// A root element holding the given children.
inline juce::String root (const juce::String& children, const juce::String& tag = "Quorvell")
{
    // The tag is written in both the start tag and the end tag; root("x") gives
    // "<Quorvell>x</Quorvell>".
    return "<" + tag + ">" + children + "</" + tag + ">";
}

inline juce::String param (const juce::String& id, const juce::String& value)
{
    // id and value go between the quotes without escaping, so a quote or '&' in them becomes
    // markup.
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

// A block whose text ends in the lead byte of a three-byte sequence, with the length field
// reaching the end of the data and no terminator.
inline juce::MemoryBlock invalidUtf8AtEnd()
{
    auto block = makeBlock (document (root (param ("drive", "7"))));
    // Dropping the last byte removes the terminator, so the length field now reaches exactly to
    // the end of the data.
    block.setSize (block.getSize() - 1);
    // The byte overwritten is the '>' that closed the root, so the text ends both inside an
    // unfinished sequence and inside an unclosed element.
    static_cast<unsigned char*> (block.getData())[block.getSize() - 1] = 0xe2;
    return block;
}

// The awkward blocks of the restore rules (and the nan rule), restored into a
// processor whose parameters stand at valuesBeforeRestore.
inline std::vector<RestoreCase> restoreCases()
{
    // Used by the header rows. All its characters are ASCII, so length() counts bytes as well.
    // Cutting 12 from it drops the 11 characters of "</Quorvell>" plus the '>' of the PARAM's
    // "/>", which leaves the root open.
    const auto drive7 = document (root (param ("drive", "7")));
    // Exactly the magic. The next array is the magic plus a length of 1, with no text or
    // terminator after it.
    const char fourBytes[] = { 'V', 'C', '2', '!' };
    const unsigned char eightBytes[] = { 'V', 'C', '2', '!', 1, 0, 0, 0 };

    auto wrongMagic = makeBlock (drive7);
    // Index 3 is the '!' of the magic, so only its last byte differs.
    static_cast<char*> (wrongMagic.getData())[3] = '?';

    // Sets all eight parameters to one text. The "abc" row expects what reading 0 and clamping it
    // gives: rate rises to 4000, bits to 4 and cutoff to 200, while output stays at 0, which lies
    // inside its range.
    const auto allValues = [] (const juce::String& value)
    {
        juce::String children;
        for (auto* id : parameterIDs)
            children << param (id, value);
        return document (root (children));
    };

    // Each row reads as name, block, changesNothing, expected, expectedSavedRoot, with
    // savedContains left empty. In "values snapped and clamped", mode 0.7 becomes 1, bits 13.5
    // becomes 14, drive 3.14159 becomes 3.14 and mix 0.12345 becomes 0.123. bits 12.5 rounds to
    // 12, which is already the default, so that row expects nothing. "empty text" claims four
    // bytes of text where only the terminator follows.
    return {
        { "empty block", {}, true, {}, {} },
        { "one byte", makeRawBlock ("V", 1), true, {}, {} },
        { "four bytes", makeRawBlock (fourBytes, 4), true, {}, {} },
        { "eight bytes", makeRawBlock (eightBytes, 8), true, {}, {} },
        { "wrong magic", wrongMagic, true, {}, {} },
        { "length field 0", makeBlock (drive7, 0), true, {}, {} },
        { "length field with top bit set", makeBlock (drive7, 0x80000000LL + drive7.length()), true, {}, {} },
        { "length field larger than the data", makeBlock (drive7, drive7.length() + 1000), false, { { "drive", 7.0f } }, {} },
        { "length field cuts inside the root", makeBlock (drive7, drive7.length() - 12), true, {}, {} },
        { "text not XML", makeBlock ("VC2! hello"), true, {}, {} },
        { "empty text", makeBlock ("", 4), true, {}, {} },
        { "root tag other than Quorvell", makeBlock (document (root (param ("drive", "7"), "Quorvel"))), true, {}, {} },
        { "root tag in other letter case", makeBlock (document (root (param ("drive", "7"), "qUORVELL"))), false,
          { { "drive", 7.0f } },
          "<qUORVELL><PARAM id=\"drive\" value=\"7\"/><PARAM id=\"bits\" value=\"12.0\"/>"
          "<PARAM id=\"cutoff\" value=\"12000.0\"/><PARAM id=\"mix\" value=\"1.0\"/><PARAM id=\"mode\" value=\"0.0\"/>"
          "<PARAM id=\"output\" value=\"0.0\"/><PARAM id=\"rate\" value=\"26040.0\"/>"
          "<PARAM id=\"resonance\" value=\"0.2000000029802322\"/></qUORVELL>" },
        { "root without children", makeBlock (document ("<Quorvell/>")), false, {},
          "<Quorvell><PARAM id=\"bits\" value=\"12.0\"/><PARAM id=\"cutoff\" value=\"12000.0\"/>"
          "<PARAM id=\"drive\" value=\"2.0\"/><PARAM id=\"mix\" value=\"1.0\"/><PARAM id=\"mode\" value=\"0.0\"/>"
          "<PARAM id=\"output\" value=\"0.0\"/><PARAM id=\"rate\" value=\"26040.0\"/>"
          "<PARAM id=\"resonance\" value=\"0.2000000029802322\"/></Quorvell>" },
        { "PARAM without value", makeBlock (document (root ("<PARAM id=\"drive\"/>" + param ("mix", "0.25")))), false,
          { { "mix", 0.25f } }, {} },
        { "id Rate names no parameter", makeBlock (document (root (param ("Rate", "5000") + param ("bits", "6")))), false,
          { { "bits", 6.0f } }, {} },
        { "value abc", makeBlock (allValues ("abc")), false,
          { { "mode", 0.0f }, { "rate", 4000.0f }, { "bits", 4.0f }, { "drive", 0.0f }, { "cutoff", 200.0f },
            { "resonance", 0.0f }, { "mix", 0.0f }, { "output", 0.0f } },
          {} },
        { "99999 for rate", makeBlock (document (root (param ("rate", "99999")))), false, { { "rate", 40000.0f } }, {} },
        { "inf and -inf", makeBlock (document (root (param ("rate", "inf") + param ("cutoff", "-inf") + param ("output", "-INF")))),
          false, { { "rate", 40000.0f }, { "cutoff", 200.0f }, { "output", -24.0f } }, {} },
        { "nan in any letter case", makeBlock (allValues ("nan")), false, {}, {} },
        { "NaN, -NAN and +nan", makeBlock (document (root (param ("rate", "NaN") + param ("cutoff", "-NAN") + param ("bits", "+nan")
                                                          + param ("mode", " nAn") + param ("drive", "nan(1)")))),
          false, {}, {} },
        { "repeated attributes: the first counts", makeBlock (document (root ("<PARAM id=\"cutoff\" value=\"-NAN\" id=\"mode\" value=\" nAn\"/>"
                                                                              "<PARAM id=\"drive\" value=\"nan\" value=\"3\"/>"
                                                                              "<PARAM id=\"mix\" value=\"0.5\" value=\"nan\"/>"))),
          false, { { "mix", 0.5f } },
          "<Quorvell><PARAM id=\"cutoff\" value=\"12000.0\"/><PARAM id=\"drive\" value=\"2.0\"/><PARAM id=\"mix\" value=\"0.5\"/>"
          "<PARAM id=\"bits\" value=\"12.0\"/><PARAM id=\"mode\" value=\"0.0\"/><PARAM id=\"output\" value=\"0.0\"/>"
          "<PARAM id=\"rate\" value=\"26040.0\"/><PARAM id=\"resonance\" value=\"0.2000000029802322\"/></Quorvell>" },
        { "later duplicate wins", makeBlock (document (root (param ("drive", "3") + param ("mix", "0.3") + param ("drive", "7")))),
          false, { { "drive", 7.0f }, { "mix", 0.3f } }, {} },
        { "nan in an earlier duplicate", makeBlock (document (root (param ("drive", "nan") + param ("drive", "7")))),
          false, { { "drive", 7.0f } }, {} },
        { "matched by id whatever the tag", makeBlock (document (root ("<KNOB id=\"drive\" value=\"3\"/>"))), false,
          { { "drive", 3.0f } }, {} },
        { "foreign elements and root attributes", makeBlock (document ("<Quorvell version=\"2\"><EDITOR width=\"1140\"/>"
                                                                       + param ("zzz", "1") + param ("drive", "7")
                                                                       + "<PARAM value=\"3\"/></Quorvell>")),
          false, { { "drive", 7.0f } },
          "<Quorvell version=\"2\"><EDITOR width=\"1140\"/><PARAM id=\"zzz\" value=\"1\"/><PARAM id=\"drive\" value=\"7\"/>"
          "<PARAM value=\"3\"/><PARAM id=\"bits\" value=\"12.0\"/><PARAM id=\"cutoff\" value=\"12000.0\"/>"
          "<PARAM id=\"mix\" value=\"1.0\"/><PARAM id=\"mode\" value=\"0.0\"/><PARAM id=\"output\" value=\"0.0\"/>"
          "<PARAM id=\"rate\" value=\"26040.0\"/><PARAM id=\"resonance\" value=\"0.2000000029802322\"/></Quorvell>" },
        { "values snapped and clamped", makeBlock (document (root (param ("rate", "26040.5") + param ("bits", "13.5")
                                                                   + param ("drive", "3.14159") + param ("output", "-30")
                                                                   + param ("mix", "0.12345") + param ("mode", "0.7")
                                                                   + param ("cutoff", "-5") + param ("resonance", "2")))),
          false,
          { { "rate", 26041.0f }, { "bits", 14.0f }, { "drive", 3.14f }, { "output", -24.0f }, { "mix", 0.123f },
            { "mode", 1.0f }, { "cutoff", 200.0f }, { "resonance", 1.0f } },
          {} },
        { "bits 12.5 rounds to even", makeBlock (document (root (param ("bits", "12.5")))), false, {}, {} },
        { "stored text within tolerance of the new value stays",
          makeBlock (document (root (param ("resonance", "0.2000000179") + param ("rate", "26040.001")))), false, {},
          "<Quorvell><PARAM id=\"resonance\" value=\"0.2000000179\"/><PARAM id=\"rate\" value=\"26040.001\"/>"
          "<PARAM id=\"bits\" value=\"12.0\"/><PARAM id=\"cutoff\" value=\"12000.0\"/><PARAM id=\"drive\" value=\"2.0\"/>"
          "<PARAM id=\"mix\" value=\"1.0\"/><PARAM id=\"mode\" value=\"0.0\"/><PARAM id=\"output\" value=\"0.0\"/></Quorvell>" },
        { "invalid UTF-8 in the declaration", makeBlockFromBytes (document (root (param ("drive", "7"))).toStdString().replace (23, 0, "\xff\xff")),
          true, {}, {} },
        { "a lead byte without its continuation bytes at the end", invalidUtf8AtEnd(), true, {}, {} },
        { "an overlong UTF-8 form in a tag", makeBlockFromBytes (document (root (param ("drive", "7") + "<P\xc1\xad/>")).toStdString()),
          true, {}, {} },
        { "a UTF-16 surrogate in UTF-8", makeBlockFromBytes (document (root (param ("drive", "7") + "<N v=\"\xed\xa0\x80\"/>")).toStdString()),
          true, {}, {} },
        { "valid UTF-8 in a foreign attribute", makeBlock (document (root ("<NOTE text=\"" + juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9")) + "\"/>" + param ("drive", "7")))),
          false, { { "drive", 7.0f } }, {} },
        { "processing instruction and text inside an element (JUCE 7's parser loops for ever on it)",
          makeBlock (document (root (param ("drive", "7") + "<?pi x?>text"))), false, { { "drive", 7.0f } }, {} },
        { "processing instruction, a comment and text inside an element",
          makeBlock (document (root (param ("drive", "7") + "<?pi x?> <!-- c --><?pi y?>text"))), false, { { "drive", 7.0f } }, {} },
        { "processing instruction before the root", makeBlock (document ("<?pi x?><Quorvell>" + param ("drive", "7") + "</Quorvell>")),
          false, { { "drive", 7.0f } }, {} },
        { "processing instructions and comments before the root",
          makeBlock (document ("<?pi x?>\n<!-- c --><?pi y?> <Quorvell>" + param ("drive", "7") + "</Quorvell>")),
          false, { { "drive", 7.0f } }, {} },
        { "a quote in a tag name, then an instruction and text (a fuzzer's find)",
          makeBlock (document (root ("<P\"?> " + param ("drive", "7") + "<?pi x?> <!-- c -->text"))), true, {}, {} },
        { "an entity whose name is markup with an instruction and text",
          makeBlock (document (root (param ("drive", "7") + "&<x><?pi?>t</x>;"))), true, {}, {} },
        { "a hexadecimal escape that runs to the end of the text (JUCE 7 would read past it)",
          makeBlock (document ("<Quorvell>" + param ("drive", "7") + "<N v=\"&#x")), true, {}, {} },
        { "processing instructions before a child and before the end tag",
          makeBlock (document ("<Quorvell><?pi x?>\n" + param ("drive", "7") + "<?pi y?><!-- c --> <?pi z?></Quorvell>")),
          false, { { "drive", 7.0f } }, {} },
        { "<? inside a comment, a CDATA section and an attribute value",
          makeBlock (document (root ("<!-- <?pi x?>text -->" + param ("drive", "7") + "<![CDATA[<?pi y?>text]]>"
                                     + "<NOTE text=\"a <?pi?> b\"/>"))),
          false, { { "drive", 7.0f } }, {} },
        { "processing instruction in the document type declaration",
          makeBlock ("<!DOCTYPE Quorvell [<?pi x?>]>" + root (param ("drive", "7"))), false, { { "drive", 7.0f } }, {} },
        { "a document type declaration that defines entities",
          makeBlock ("<!DOCTYPE Quorvell [<!ENTITY e \"<x><?pi?>t</x>\">]>" + root (param ("drive", "7") + "&e;")), true, {}, {} },
        { "no declaration", makeBlock (root (param ("drive", "7"))), false, { { "drive", 7.0f } }, {} },
        { "text content and comments", makeBlock (document ("<Quorvell><!-- x -->text<PARAM id=\"drive\" value=\"7\">inner</PARAM></Quorvell>")),
          false, { { "drive", 7.0f } }, {} },
    };
}

// `piece` written `times` times.
inline juce::String repeated (const juce::String& piece, int times)
{
    // Built as a std::string: juce::String finds its own end on every append.
    const auto bytes = piece.toStdString();
    // Reserves the full size once, so a million appends don't reallocate; with times 0 the result
    // is empty.
    std::string result;
    result.reserve (bytes.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        result += bytes;
    // Converted to a juce::String once, with the byte count given; repeated("&", 1000000) gives
    // one million bytes.
    return juce::String::fromUTF8 (result.data(), (int) result.size());
}

// The root with drive at 7 and `count` elements nested one in another below it.
inline juce::String nested (int count)
{
    // nested(2) places "<a><a></a></a>" after the PARAM, inside the root, so the depth grows with
    // count while the drive parameter stays first.
    return document (root (param ("drive", "7") + repeated ("<a>", count) + repeated ("</a>", count)));
}

// The root with drive at 7 and `count` different attributes on it.
inline juce::String distinctAttributes (int count)
{
    // Names run n0, n1 and up to count - 1, each with an empty value, so no name repeats;
    // distinctAttributes(2) gives ' n0="" n1=""'.
    std::string attributes;
    for (int i = 0; i < count; ++i)
        attributes += " n" + std::to_string (i) + "=\"\"";
    return document ("<Quorvell" + juce::String (attributes) + ">" + param ("drive", "7") + "</Quorvell>");
}

// Blocks shaped to make a reader that trusts its text crash, stall or save something else than
// it restored, each sized to show it, and the valid texts that a stricter check refused. Restored
// into a processor whose parameters stand at valuesBeforeRestore.
inline std::vector<RestoreCase> hostileCases()
{
    const auto drive7 = param ("drive", "7");
    // Puts the given attributes on the root itself, ahead of the one drive child.
    const auto withRootAttributes = [&] (const juce::String& attributes)
    { return makeBlock (document ("<Quorvell" + attributes + ">" + drive7 + "</Quorvell>")); };

    juce::String names; // the four of a state and 1,020 more: 1,024 different names
    // Adds e0 to e1019; the 1,025-names row appends e1020, a name the list does not yet hold.
    for (int i = 0; i < 1020; ++i)
        names << "<e" << i << "/>";

    // Most rows come in pairs around a limit, one at it and one past it: 255 levels of nesting
    // restore while 256 change nothing, and the same holds for 128 and 129 attributes on the root
    // and for 1,024 and 1,025 names. savedContains shows what the next save keeps: 200,000 copies
    // of a="1" leave one on the root, and overflowing exponents are saved as clamped numbers such
    // as 40000.0 for rate. The exponent row omits output from expected because output lands on 0,
    // which is its value in defaultsAfterChange.
    return {
        { "5,000 levels of nesting", makeBlock (nested (5000)), true, {}, {} },
        { "nesting to the deepest level taken", makeBlock (nested (255)), false, { { "drive", 7.0f } }, {} },
        { "nesting one level deeper", makeBlock (nested (256)), true, {}, {} },
        { "1 MB of '&' without ';' in an element's text", makeBlock (document (root (drive7 + repeated ("&", 1000000)))), true, {}, {} },
        { "1 MB of '&' in an attribute", makeBlock (document (root (drive7 + "<N v=\"" + repeated ("&", 1000000) + "\"/>"))), true, {}, {} },
        { "1 MB of entities in an element's text", makeBlock (document (root (drive7 + repeated ("&amp;&#65;", 100000)))), false,
          { { "drive", 7.0f } }, {} },
        { "200,000 repeats of one attribute", withRootAttributes (repeated (" a=\"1\"", 200000)), false, { { "drive", 7.0f } }, {},
          { "<Quorvell a=\"1\"><PARAM id=\"drive\" value=\"7\"/>" } },
        { "200,000 different attributes", makeBlock (distinctAttributes (200000)), true, {}, {} },
        { "128 different attributes on one element", makeBlock (distinctAttributes (128)), false, { { "drive", 7.0f } }, {},
          { " n127=\"\"><PARAM" } },
        { "129 different attributes on one element", makeBlock (distinctAttributes (129)), true, {}, {} },
        { "1,024 different names", makeBlock (document (root (drive7 + names))), false, { { "drive", 7.0f } }, {} },
        { "1,025 different names", makeBlock (document (root (drive7 + names + "<e1020/>"))), true, {}, {} },
        { "a binary attribute of size -1", withRootAttributes (" base64:x=\"-1.\""), false, { { "drive", 7.0f } }, {},
          { "<Quorvell base64:x=\"-1.\">" } },
        { "a binary attribute of size 1,500,000,000", withRootAttributes (" base64:x=\"1500000000.AAAA\""), false, { { "drive", 7.0f } }, {},
          { "<Quorvell base64:x=\"1500000000.AAAA\">" } },
        { "eight binary attributes of size 1,500,000,000",
          makeBlock (document (root (drive7 + repeated ("<B base64:a=\"1500000000.\" base64:b=\"1500000000.\"/>", 4)))), false,
          { { "drive", 7.0f } }, {} },
        { "exponents that overflow JUCE's reader",
          makeBlock (document (root (param ("rate", "1e9999999999") + param ("cutoff", "-1e9999999999") + param ("drive", "1e-9999999999")
                                     + param ("output", "1e-99999999999999999999") + param ("mix", "1e39")))),
          false, { { "rate", 40000.0f }, { "cutoff", 200.0f }, { "drive", 0.0f }, { "mix", 1.0f } }, {},
          { "id=\"rate\" value=\"40000.0\"", "id=\"cutoff\" value=\"200.0\"", "id=\"drive\" value=\"0.0\"",
            "id=\"output\" value=\"0.0\"", "id=\"mix\" value=\"1.0\"" } },
        { "texts that clamp or snap to the value the parameter holds",
          makeBlock (document (root (param ("mode", "3333") + param ("drive", "5.001") + param ("output", "-6.04") + param ("bits", "8.4")
                                     + param ("rate", "5000.3") + param ("cutoff", "999.9") + param ("resonance", "0.5001") + param ("mix", "inf")))),
          false, { { "mode", 1.0f }, { "drive", 5.0f }, { "output", -6.0f }, { "bits", 8.0f }, { "rate", 5000.0f }, { "cutoff", 1000.0f },
                   { "resonance", 0.5f }, { "mix", 1.0f } }, {},
          { "id=\"mode\" value=\"1.0\"", "id=\"drive\" value=\"5.0\"", "id=\"output\" value=\"-6.0\"", "id=\"bits\" value=\"8.0\"",
            "id=\"rate\" value=\"5000.0\"", "id=\"cutoff\" value=\"1000.0\"", "id=\"mix\" value=\"1.0\"" } },
        { "a text that clamps to the value the parameter holds, in an earlier repeat",
          makeBlock (document (root (param ("mode", "inf") + param ("mode", "1")))), false, { { "mode", 1.0f } }, {},
          { "<PARAM id=\"mode\" value=\"1.0\"/><PARAM id=\"mode\" value=\"1\"/>" } },
        { "a document type declaration whose system literal holds \"entity\" in a word",
          makeBlock ("<!DOCTYPE Quorvell SYSTEM \"identity.dtd\">" + root (drive7)), false, { { "drive", 7.0f } }, {} },
        { "a text node that starts beyond ASCII",
          makeBlock (document (root (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9 ")) + drive7))), false, { { "drive", 7.0f } }, {} },
        { "'&#x41' followed by a character beyond ASCII",
          makeBlock (document (root (juce::String (juce::CharPointer_UTF8 ("&#x41\xc3\xa9 "))
                                     + "<N v=\"" + juce::String (juce::CharPointer_UTF8 ("&#x41\xc3\xa9;")) + "\"/>" + drive7))),
          false, { { "drive", 7.0f } }, {}, { "<N v=\"A;\"/>" } },
    };
}
} // namespace quorvell::test
