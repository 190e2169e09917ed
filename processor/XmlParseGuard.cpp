#include "processor/XmlParseGuard.h"

#include <cstddef>

#include <juce_core/juce_core.h>

namespace
{
// Walks a text the way juce::XmlDocument (JUCE 7) reads it, step for step: the same skipping of
// white space, comments and processing instructions, the same reading of tags, attributes, quoted
// values, entities, CDATA and text, and the same positions after each. It builds nothing; it
// watches for the one place where the parser can go round for ever, the loop over an element's
// children: a turn of it that ends where it began starts the same turn again.
//
// The parser works on code points and this walk on bytes. In valid UTF-8 every byte of a
// character beyond ASCII is 0x80 or more, so each search for an ASCII delimiter ends in the same
// place. Where the parser asks whether such a character is white space or may stand in a name,
// the answer depends on the C library's locale; the walk then gives up and calls the text unsafe.
class ParserWalk
{
public:
    ParserWalk (std::string_view textToWalk, bool& unsafeFlag) : text (textToWalk), unsafe (unsafeFlag) {}

    void document()
    {
        if (text.empty() || ! header() || ! documentTypeDeclaration())
            return;

        nextElement();
    }

    // The parser's readNextElement: true where it returns an element.
    bool nextElement()
    {
        skipWhiteSpace();

        if (outOfData || peek() != '<')
            return false;

        ++at;
        auto end = endOfName (at);

        if (end == at)
        {
            skipWhiteSpace();
            end = endOfName (at);
            if (end == at)
                return false;
        }

        at = end;

        for (;;)
        {
            skipWhiteSpace();
            const auto c = peek();

            if (c == '/' && peek (1) == '>')
            {
                at += 2;
                break;
            }

            if (c == '>')
            {
                ++at;
                children();
                break;
            }

            if (isNameChar (c))
            {
                const auto nameEnd = endOfName (at);

                if (nameEnd != at)
                {
                    at = nameEnd;
                    skipWhiteSpace();

                    if (readNextChar() != '=')
                        return true;

                    skipWhiteSpace();
                    if (peek() == '"' || peek() == '\'')
                    {
                        quotedString();
                        continue;
                    }
                }
            }

            break;
        }

        return true;
    }

private:
    char peek (std::size_t ahead = 0) const noexcept { return at + ahead < text.size() ? text[at + ahead] : 0; }
    bool startsWith (std::size_t from, std::string_view what) const noexcept { return text.compare (from, what.size(), what) == 0; }

    bool startsWithIgnoringCase (std::string_view what) const noexcept
    {
        if (text.size() - at < what.size())
            return false;
        for (std::size_t i = 0; i < what.size(); ++i)
            if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) text[at + i]) != (juce::juce_wchar) what[i])
                return false;
        return true;
    }

    static bool isAscii (char c) noexcept { return (unsigned char) c < 0x80; }

    bool isWhiteSpace (char c) noexcept
    {
        if (! isAscii (c))
            unsafe = true;
        return c == ' ' || (c >= 9 && c <= 13);
    }

    bool isNameChar (char c) noexcept
    {
        if (! isAscii (c))
            unsafe = true;
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == ':' || c == '.';
    }

    std::size_t endOfName (std::size_t from) noexcept
    {
        while (from < text.size() && isNameChar (text[from]))
            ++from;
        return from;
    }

    // At the end the parser stays on the terminator and notes that the data ran out.
    char readNextChar() noexcept
    {
        if (at >= text.size())
        {
            outOfData = true;
            return 0;
        }
        return text[at++];
    }

    // One character back, to the start of the code point before.
    void stepBack() noexcept
    {
        if (at > 0)
            --at;
        while (at > 0 && ! isAscii (text[at]) && ((unsigned char) text[at] & 0xc0) == 0x80)
            --at;
    }

    // Past the next `end`, or false (and the position unchanged) if there is none.
    bool skipPast (std::string_view end) noexcept
    {
        const auto found = text.find (end, at);
        if (found == std::string_view::npos)
            return false;
        at = found + end.size();
        return true;
    }

    void skipWhiteSpace()
    {
        for (;;)
        {
            while (at < text.size() && isWhiteSpace (text[at]))
                ++at;

            if (at >= text.size())
            {
                outOfData = true;
                return;
            }

            if (peek() == '<' && peek (1) == '!' && peek (2) == '-' && peek (3) == '-')
            {
                at += 4;
                if (! skipPast ("-->"))
                {
                    outOfData = true;
                    return;
                }
                continue;
            }

            if (peek() == '<' && peek (1) == '?')
            {
                at += 2;
                if (! skipPast ("?>"))
                {
                    outOfData = true;
                    return;
                }
                continue;
            }

            return;
        }
    }

    bool header()
    {
        skipWhiteSpace();

        if (startsWith (at, "<?xml"))
        {
            if (! skipPast ("?>"))
                return false;
            skipWhiteSpace();
        }

        return true;
    }

    bool documentTypeDeclaration()
    {
        if (! startsWith (at, "<!DOCTYPE"))
            return true;

        at += 9;
        const auto start = at;

        for (int open = 1; open > 0;)
        {
            const auto c = readNextChar();
            if (outOfData)
                return false;
            open += c == '<' ? 1 : (c == '>' ? -1 : 0);
        }

        // Entities the declaration defines are expanded and may be read as markup; none of our
        // blocks has one, so a declaration that may define them is not walked through.
        const auto declaration = juce::String::fromUTF8 (text.data() + start, (int) (at - start));
        if (declaration.containsIgnoreCase ("entity") || declaration.containsChar ('%'))
            unsafe = true;

        return true;
    }

    void quotedString()
    {
        const auto quote = readNextChar();

        while (! outOfData && ! unsafe)
        {
            const auto c = readNextChar();
            if (c == quote)
                break;

            stepBack();

            if (c == '&')
            {
                entity();
                continue;
            }

            for (;;)
            {
                const auto character = peek();

                if (character == quote)
                {
                    ++at;
                    return;
                }

                if (character == '&')
                    break;

                if (character == 0)
                {
                    outOfData = true;
                    break;
                }

                ++at;
            }
        }
    }

    // The parser's readEntity, from the '&'. Returns what the entity expands to where that may be
    // read as markup (the name of an entity it does not know, returned as it stands).
    std::string_view entity()
    {
        ++at;

        for (const auto known : { std::string_view ("amp;"), std::string_view ("quot;"), std::string_view ("apos;"),
                                  std::string_view ("lt;"), std::string_view ("gt;") })
        {
            if (startsWithIgnoringCase (known))
            {
                at += known.size();
                return {};
            }
        }

        if (peek() == '#')
        {
            ++at;

            if (peek() == 'x' || peek() == 'X')
            {
                ++at;
                for (int digits = 0; peek() != ';'; ++at)
                    if (juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) peek()) < 0 || ++digits > 8)
                        break;

                // The parser steps over the character that ended the number; past the end of the
                // text that is a read out of bounds, and over a wider character the walk would
                // lose count.
                if (peek() == 0 || ! isAscii (peek()))
                {
                    unsafe = true;
                    return {};
                }
                ++at;
            }
            else if (peek() >= '0' && peek() <= '9')
            {
                for (int digits = 0;; ++at)
                {
                    const auto c = peek();
                    if (c == 0)
                        return {};
                    if (c == ';')
                        break;
                    if (! isAscii (c))
                    {
                        unsafe = true;
                        return {};
                    }
                    if (++digits > 12)
                        break;
                }
                ++at;
            }

            return {};
        }

        const auto semicolon = text.find (';', at);

        if (semicolon == std::string_view::npos)
        {
            outOfData = true;
            return {};
        }

        const auto name = text.substr (at, semicolon - at);
        at = semicolon + 1;
        return name;
    }

    // The parser's readChildElements, from just after the element's start tag.
    void children()
    {
        auto lastTurn = std::string_view::npos;

        for (;;)
        {
            if (unsafe)
                return;

            const auto turnStart = at;

            if (turnStart == lastTurn)
            {
                unsafe = true; // the same turn again, for ever
                return;
            }

            lastTurn = turnStart;
            skipWhiteSpace();

            if (outOfData)
                return;

            if (peek() == '<')
            {
                if (peek (1) == '/')
                {
                    const auto close = text.find ('>', at);
                    if (close != std::string_view::npos)
                        at = close + 1;
                    return;
                }

                if (peek (1) == '!' && startsWith (at + 2, "[CDATA["))
                {
                    at += 9;
                    if (! skipPast ("]]>"))
                    {
                        at = text.size();
                        outOfData = true;
                    }
                }
                else if (! nextElement())
                {
                    return;
                }

                continue;
            }

            // A run of text, read again from before the white space that was skipped.
            at = turnStart;

            for (;;)
            {
                const auto c = peek();

                if (c == '<')
                {
                    if (peek (1) == '!' && peek (2) == '-' && peek (3) == '-')
                    {
                        at += 4;
                        if (! skipPast ("-->"))
                        {
                            outOfData = true;
                            return;
                        }
                        continue;
                    }

                    break;
                }

                if (c == 0)
                {
                    outOfData = true;
                    return;
                }

                if (c == '&')
                {
                    const auto expansion = entity();

                    // An expansion that starts with '<' is read as elements, in a walk of its own.
                    if (expansion.size() > 1 && expansion[0] == '<')
                    {
                        ParserWalk inner (expansion, unsafe);
                        while (! unsafe && inner.nextElement())
                        {
                        }
                    }
                }
                else
                {
                    while (peek() != '<' && peek() != '&' && peek() != 0)
                        ++at;
                }
            }
        }
    }

    std::string_view text;
    std::size_t at = 0;
    bool outOfData = false;
    bool& unsafe;
};
} // namespace

bool XmlParseGuard::readsSafely (std::string_view text)
{
    if (! isStrictUtf8 (text))
        return false;

    auto unsafe = false;
    ParserWalk (text, unsafe).document();
    return ! unsafe;
}

bool XmlParseGuard::isStrictUtf8 (std::string_view text)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = (unsigned char) text[i];
        size_t extraBytes = 0;
        juce::uint32 codePoint = 0, smallest = 0;

        if (lead < 0x80)                { ++i; continue; }
        if ((lead & 0xe0) == 0xc0)      { extraBytes = 1; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extraBytes = 2; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extraBytes = 3; codePoint = lead & 0x07u; smallest = 0x10000; }
        else                            return false;

        if (i + extraBytes >= text.size())
            return false;

        for (size_t k = 1; k <= extraBytes; ++k)
        {
            const auto next = (unsigned char) text[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += extraBytes + 1;
    }

    return true;
}
