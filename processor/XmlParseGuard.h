#pragma once

#include <string_view>

// JUCE 7's XML parser trusts the text it is given, and some texts that no block of ours contains
// make it fail badly: an invalid UTF-8 sequence (a byte 0xff, or a lead byte without its
// continuation bytes) makes it read past the end of the text, an overlong UTF-8 form is read as one
// character and written back as another, and a processing instruction followed by text inside an
// element makes it loop for ever. This tells such texts from the rest before the parser sees them.
class XmlParseGuard
{
public:
    // True if juce::parseXML reads the text (UTF-8, without its terminator) safely, whether or not
    // it finds a document in it.
    static bool readsSafely (std::string_view text);

    // Strict UTF-8 (RFC 3629): every sequence complete and in its shortest form, no surrogate,
    // nothing above U+10FFFF.
    static bool isStrictUtf8 (std::string_view text);
};
