#pragma once

#include <string_view>

#include <juce_data_structures/juce_data_structures.h>

// Reads the XML text of a saved state into a value tree, as JUCE 7's parser followed by
// juce::ValueTree::fromXml reads it, or refuses it. A state block comes from project files and
// presets that people pass around, and JUCE's reader trusts its text: it recurses once per level of
// nesting, searches the rest of the text for every '&', loops for ever on some instructions, reads
// past the end of a broken escape or UTF-8 sequence, and decodes "base64:" attributes into blocks
// whose size the text gives. This reader walks the text once, keeps its open elements in a list of
// its own, and allocates only for what it has read.
//
// What it takes, and makes into the same tree as JUCE's reader does:
//  - comments, processing instructions and white space wherever JUCE's reader skips them (also
//    inside a start tag), an optional document type declaration (its brackets counted as JUCE
//    counts them), then the root element; whatever follows the root is not read;
//  - elements with attributes in either quote, the entities amp, quot, apos, lt and gt in any
//    letter case and character references that name a character; text, CDATA and comments inside
//    elements (text becomes nothing in a value tree); an end tag closes the element open, whatever
//    it names, as in JUCE's reader;
//  - an attribute that an element repeats counts once, with its first value, which is the one the
//    tree reads (JUCE's writer would save the last);
//  - "base64:" attributes stay text properties under their full name, never decoded, so that the
//    next save writes them back as they came.
// What it refuses: text that is not strict UTF-8; anything JUCE's reader reports as an error; an
// entity it does not know (a document type declaration's own are not expanded); a reference to no
// character; names beyond ASCII; and three shapes no state comes near, which JUCE's value tree
// could only hold at a cost that grows with the square of their size: more than maxDepth levels of
// elements, an element with more than maxAttributesPerElement different attributes, more than
// maxNames different names (tags and attributes) in one text.
class StateXmlReader
{
public:
    static constexpr int maxDepth = 256;
    static constexpr int maxAttributesPerElement = 128;
    static constexpr int maxNames = 1024;

    // The root element as a tree, or an invalid tree if the text is refused.
    static juce::ValueTree read (std::string_view text);

    // Strict UTF-8 (RFC 3629): every sequence complete and in its shortest form, no surrogate,
    // nothing above U+10FFFF.
    static bool isStrictUtf8 (std::string_view text);
};
