// The saved state's own XML reader: the tree it makes is the one JUCE's parser and
// juce::ValueTree::fromXml make of the same text, and what it refuses it refuses for a reason.

#include <gtest/gtest.h>

#include "StateTestBlocks.h"
#include "processor/StateXmlReader.h"
#include "support/TreeAgainstXml.h"

using namespace quorvell::test;

namespace
{
juce::ValueTree readText (const juce::String& text)
{
    const auto bytes = text.toStdString();
    return StateXmlReader::read (bytes);
}
} // namespace

TEST (StateXmlReader, ReadsTheTreeJucesParserReads)
{
    // Well-formed documents with every kind of markup, and the few liberties JUCE's parser takes
    // that a state written by hand may have taken too.
    const char* const texts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quorvell><PARAM id=\"bits\" value=\"12.0\"/><PARAM id=\"rate\" value=\"26039.998046875\"/></Quorvell>",
        "<Quorvell/>",
        "\n\t <!-- a comment --> <?pi before the root?>\r\n<Quorvell a='1' b = \"2\"\n\tc\t=\t'3'></Quorvell> <!-- after --> trailing text",
        "<!DOCTYPE Quorvell [ <!ELEMENT Quorvell ANY> <?pi in the subset?> ]><Quorvell><PARAM id=\"drive\" value=\"7\"/></Quorvell>",
        "<!DOCTYPE Quorvell SYSTEM \"identity.dtd\"><Quorvell/>",
        "<Quorvell><EDITOR w=\"1140\"><SUB x=\"1\"><LEAF/></SUB><SUB/></EDITOR><PARAM id=\"mix\" value=\"0.5\"></PARAM></Quorvell>",
        "<Quorvell>text <!-- c --> more<![CDATA[ <PARAM id=\"x\"/> ]]>&amp;&lt;&gt;&quot;&apos;&#65;&#x42;<PARAM id=\"drive\" value=\"7\"/>tail</Quorvell>",
        "<Quorvell v=\"&amp;&lt;&gt;&quot;&apos; &#233;&#x20AC;&#x1F3B9; tab&#9;newline&#10;\" w='say \"hi\"' x=\"it's\"/>",
        "<Quorvell v=\"caf\xc3\xa9 \xe2\x82\xac\" note=\"line one\nline two\r\nthree\tfour\"/>",
        "<Quorvell><N v=\"a <b> c\"/></Quorvell>",
        "<Quorvell>\xc3\xa9t\xc3\xa9<PARAM id=\"drive\" value=\"7\"/>\xc2\xa0</Quorvell>",
        "<Quorvell><?pi x?>\n<PARAM id=\"drive\" value=\"7\"/><?pi y?> <!-- c --><?pi z?></Quorvell>",
        // JUCE's liberties: entities in any letter case, attributes with no space between them,
        // a gap after '<', an end tag that names another element, a character reference JUCE
        // stops early and steps over one character after.
        "<Quorvell v=\"&AMP;&Lt;&gT;\"/>",
        "<Quorvell a=\"1\"b=\"2\"/>",
        "<Quorvell>< PARAM id=\"drive\" value=\"7\"/></Quorvell>",
        "<Quorvell><PARAM id=\"drive\" value=\"7\"></OTHER></X>",
        "<Quorvell v=\"&#x41\xc3\xa9;\" w=\"&#x41g\" x=\"&#6A;\" y=\"&#x0000004142;\"/>",
        "<Quorvell v=\"&#z\" w=\"&#0;\"/>",
        "<Quorvell a=\"1\" a=\"2\" b=\"3\" a=\"4\"/>",
        "<Quorvell base64:x=\"-1.\" base64:y=\"AAAA\"/>",
        "<Quorvell <!-- comment in a tag --> a=\"1\"/>",
    };

    for (const auto* text : texts)
    {
        const auto string = juce::String::fromUTF8 (text);
        SCOPED_TRACE (string);
        const auto tree = readText (string);
        ASSERT_TRUE (tree.isValid());

        const auto xml = juce::parseXML (string);
        ASSERT_NE (xml, nullptr);

        if (juce::String (text).contains ("base64:"))
        {
            // JUCE decodes those into binary blocks; the reader keeps the text as it came.
            EXPECT_EQ (tree.getProperty ("base64:x").toString(), "-1.");
            EXPECT_EQ (tree.getProperty ("base64:y").toString(), "AAAA");
            continue;
        }

        EXPECT_EQ (difference (tree, *xml), juce::String());
    }
}

TEST (StateXmlReader, TakesInstructionsFollowedByTextInsideAnElement)
{
    // Well-formed, and JUCE 7's parser goes round for ever on it: never handed to JUCE here.
    const auto tree = readText ("<Quorvell><PARAM id=\"drive\" value=\"7\"/><?pi x?>text<?pi y?>\n<N/></Quorvell>");
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (1).getType().toString(), "N");
}

TEST (StateXmlReader, RefusesWhatItCannotReadAsJuceDoes)
{
    const struct { const char* why; std::string text; } rows[] = {
        { "empty", "" },
        { "only white space and comments", "  <!-- c -->  " },
        { "text before the root", "x<Quorvell/>" },
        { "a root that does not close", "<Quorvell><PARAM id=\"drive\" value=\"7\"/>" },
        { "an end tag that does not close", "<Quorvell></Quorvell" },
        { "a comment that does not end", "<Quorvell><!-- c </Quorvell>" },
        { "an instruction that does not end", "<Quorvell><?pi </Quorvell>" },
        { "a CDATA section that does not end", "<Quorvell><![CDATA[ </Quorvell>" },
        { "a document type declaration that does not end", "<!DOCTYPE Quorvell [ <Quorvell/>" },
        { "a quote that does not end", "<Quorvell a=\"1/>" },
        { "an attribute without a value", "<Quorvell a/>" },
        { "a value without quotes", "<Quorvell a=1/>" },
        { "a quote in a tag", "<Quorvell><P\"?> <PARAM/></Quorvell>" },
        { "an unknown entity", "<Quorvell>&nbsp;</Quorvell>" },
        { "an entity the declaration defines", "<!DOCTYPE Quorvell [<!ENTITY e \"x\">]><Quorvell a=\"&e;\"/>" },
        { "an entity whose name is markup", "<Quorvell>&<x/>;</Quorvell>" },
        { "a '&' alone", "<Quorvell>AT&T</Quorvell>" },
        { "a character reference that runs to the end", "<Quorvell><N v=\"&#x" },
        { "a reference to a surrogate", "<Quorvell v=\"&#xD800;\"/>" },
        { "a reference beyond Unicode", "<Quorvell v=\"&#x110000;\"/>" },
        { "a name beyond ASCII", "<Quorvell><\xc3\x89t\xc3\xa9/></Quorvell>" },
        { "an attribute name beyond ASCII", "<Quorvell \xc3\xa9=\"1\"/>" },
        { "invalid UTF-8", "<Quorvell v=\"\xff\"/>" },
        { "an overlong UTF-8 form", "<Quorvell v=\"\xc1\xad\"/>" },
        { "a UTF-8 byte order mark", "\xef\xbb\xbf<Quorvell/>" },
        { "a second root-level declaration inside", "<Quorvell><!DOCTYPE x></Quorvell>" },
    };

    for (const auto& row : rows)
        EXPECT_FALSE (StateXmlReader::read (row.text).isValid()) << row.why;
}

TEST (StateXmlReader, LimitsThatNoStateComesNear)
{
    // Depth counts the root: the deepest element taken is at level maxDepth.
    const auto nestedText = [] (int levels)
    { return repeated ("<a>", levels - 1).toStdString() + "<a/>" + repeated ("</a>", levels - 1).toStdString(); };

    EXPECT_TRUE (StateXmlReader::read (nestedText (StateXmlReader::maxDepth)).isValid());
    EXPECT_FALSE (StateXmlReader::read (nestedText (StateXmlReader::maxDepth + 1)).isValid());

    const auto withAttributes = [] (int count, bool repeatTheFirst)
    {
        std::string text = "<Quorvell";
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string (repeatTheFirst ? 0 : i) + "=\"\"";
        return text + "/>";
    };

    EXPECT_TRUE (StateXmlReader::read (withAttributes (StateXmlReader::maxAttributesPerElement, false)).isValid());
    EXPECT_FALSE (StateXmlReader::read (withAttributes (StateXmlReader::maxAttributesPerElement + 1, false)).isValid());
    EXPECT_TRUE (StateXmlReader::read (withAttributes (100000, true)).isValid());

    const auto withNames = [] (int count)
    {
        std::string text = "<Quorvell>"; // one name, and count - 1 more
        for (int i = 1; i < count; ++i)
            text += "<e" + std::to_string (i) + "/>";
        return text + "</Quorvell>";
    };

    EXPECT_TRUE (StateXmlReader::read (withNames (StateXmlReader::maxNames)).isValid());
    EXPECT_FALSE (StateXmlReader::read (withNames (StateXmlReader::maxNames + 1)).isValid());
}
