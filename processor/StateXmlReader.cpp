#include "processor/StateXmlReader.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
bool isWhiteSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

// JUCE's name characters; beyond ASCII JUCE asks the C library's locale, so those are refused.
bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == ':' || c == '.';
}

int hexDigitValue (char c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendUtf8 (std::string& out, std::uint32_t c)
{
    if (c < 0x80)
    {
        out += (char) c;
    }
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}

class Reader
{
public:
    explicit Reader (std::string_view textToRead) : text (textToRead), seenInElement ((size_t) StateXmlReader::maxNames, 0) {}

    juce::ValueTree document()
    {
        if (text.empty() || ! skipMarkupAndWhiteSpace())
            return {};

        if (startsWith ("<!DOCTYPE") && ! skipDocumentTypeDeclaration())
            return {};

        if (! skipMarkupAndWhiteSpace() || peek() != '<')
            return {};

        return rootElement();
    }

private:
    // Every step moves forwards, and each search starts where the last one left off: the text is
    // read once, whatever it holds.

    char peek (std::size_t ahead = 0) const noexcept { return at + ahead < text.size() ? text[at + ahead] : 0; }
    bool startsWith (std::string_view what) const noexcept { return text.compare (at, what.size(), what) == 0; }

    bool startsWithIgnoringCase (std::string_view lowerCase) const noexcept
    {
        if (text.size() - at < lowerCase.size())
            return false;

        for (std::size_t i = 0; i < lowerCase.size(); ++i)
        {
            const auto c = text[at + i];
            if ((c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c) != lowerCase[i])
                return false;
        }
        return true;
    }

    // Past the next `end` from `from`, or false if there is none.
    bool skipPast (std::size_t from, std::string_view end) noexcept
    {
        const auto found = text.find (end, from);
        if (found == std::string_view::npos)
            return false;
        at = found + end.size();
        return true;
    }

    // White space, comments and processing instructions, as JUCE's reader skips them between
    // tokens. False where a comment or an instruction does not end (or the text does).
    bool skipMarkupAndWhiteSpace() noexcept
    {
        for (;;)
        {
            while (at < text.size() && isWhiteSpace (text[at]))
                ++at;

            if (at >= text.size())
                return false;

            if (startsWith ("<!--"))
            {
                if (! skipPast (at + 4, "-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast (at + 2, "?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // JUCE counts the angle brackets after "<!DOCTYPE" until they balance, quotes or not.
    bool skipDocumentTypeDeclaration() noexcept
    {
        at += 9;
        for (int open = 1; open > 0; ++at)
        {
            if (at >= text.size())
                return false;
            open += text[at] == '<' ? 1 : (text[at] == '>' ? -1 : 0);
        }
        return true;
    }

    std::string_view readName() noexcept
    {
        const auto start = at;
        while (at < text.size() && isNameChar (text[at]))
            ++at;
        return text.substr (start, at - start);
    }

    // The index of a name in this text's list, interned once; -1 past maxNames.
    int indexOfName (std::string_view name)
    {
        if (const auto found = nameIndex.find (name); found != nameIndex.end())
            return found->second;

        if ((int) names.size() >= StateXmlReader::maxNames)
            return -1;

        names.emplace_back (juce::String (juce::CharPointer_UTF8 (name.data()), juce::CharPointer_UTF8 (name.data() + name.size())));
        nameIndex.emplace (name, (int) names.size() - 1);
        return (int) names.size() - 1;
    }

    // The code point that starts at `at` (the text is strict UTF-8) and its length in bytes.
    std::uint32_t codePointAt (std::size_t& length) const noexcept
    {
        const auto lead = (unsigned char) text[at];
        length = lead < 0x80 ? 1 : (lead < 0xe0 ? 2 : (lead < 0xf0 ? 3 : 4));
        std::uint32_t c = length == 1 ? lead : (lead & (0x7fu >> length));
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | ((unsigned char) text[at + k] & 0x3fu);
        return c;
    }

    // After a '&', as JUCE's reader reads it: one of its five entities, in any letter case, or a
    // character reference, decoded onto `out` if given. False for an entity JUCE would look up in
    // a document type declaration, and for a reference that names no character.
    bool entity (std::string* out)
    {
        ++at;

        static constexpr struct { std::string_view name; char value; } known[] = {
            { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' }, { "lt;", '<' }, { "gt;", '>' }
        };

        for (const auto& k : known)
        {
            if (startsWithIgnoringCase (k.name))
            {
                at += k.name.size();
                if (out != nullptr)
                    *out += k.value;
                return true;
            }
        }

        if (peek() != '#')
            return false;

        ++at;
        std::int64_t code = 0;

        // JUCE reads up to 8 hexadecimal digits, or up to 12 characters that it counts as decimal
        // digits whatever they are, stops early at the first one that does not fit, and then steps
        // over one character: the ';', or the one it stopped at.
        if (peek() == 'x' || peek() == 'X')
        {
            ++at;
            for (int digits = 0; peek() != ';'; ++at)
            {
                const auto value = hexDigitValue (peek());
                if (value < 0 || ++digits > 8)
                    break;
                code = (code << 4) | value;
            }
        }
        else if (peek() >= '0' && peek() <= '9')
        {
            int digits = 0;
            while (at < text.size() && peek() != ';' && ++digits <= 12)
            {
                std::size_t length = 0;
                code = code * 10 + ((std::int64_t) codePointAt (length) - '0');
                at += length;
            }
        }
        else
        {
            // JUCE keeps the '&' and drops the '#'.
            if (out != nullptr)
                *out += '&';
            return true;
        }

        // At the end of the text JUCE would step past it.
        if (at >= text.size())
            return false;

        std::size_t length = 0;
        codePointAt (length);
        at += length;

        // A character that UTF-8 can carry, or nothing for 0 as in JUCE's strings; JUCE would
        // write anything else back as bytes that no reader takes again.
        if (code < 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        if (out != nullptr && code != 0)
            appendUtf8 (*out, (std::uint32_t) code);
        return true;
    }

    // From the opening quote: the value with its entities decoded, or false.
    bool quotedValue (std::string* out)
    {
        const auto quote = text[at++];

        for (;;)
        {
            const auto start = at;
            while (at < text.size() && text[at] != quote && text[at] != '&')
                ++at;

            if (out != nullptr)
                out->append (text.data() + start, at - start);

            if (at >= text.size())
                return false;

            if (text[at] == quote)
            {
                ++at;
                return true;
            }

            if (! entity (out))
                return false;
        }
    }

    // From the '<' of a start tag: the element with its attributes, and whether it has content to
    // read (false for an empty-element tag). An invalid tree where the tag is refused.
    juce::ValueTree startTag (bool& hasContent)
    {
        ++at;
        auto tag = readName();

        if (tag.empty())
        {
            if (! skipMarkupAndWhiteSpace())
                return {};
            tag = readName();
            if (tag.empty())
                return {};
        }

        const auto tagIndex = indexOfName (tag);
        if (tagIndex < 0)
            return {};

        juce::ValueTree element (names[(size_t) tagIndex]);
        ++elementCount;
        int attributes = 0;

        for (;;)
        {
            if (! skipMarkupAndWhiteSpace())
                return {};

            const auto c = peek();

            if (c == '/' && peek (1) == '>')
            {
                at += 2;
                hasContent = false;
                return element;
            }

            if (c == '>')
            {
                ++at;
                hasContent = true;
                return element;
            }

            if (! isNameChar (c))
                return {};

            const auto name = readName();

            if (! skipMarkupAndWhiteSpace() || peek() != '=')
                return {};

            ++at;

            if (! skipMarkupAndWhiteSpace() || (peek() != '"' && peek() != '\''))
                return {};

            const auto nameIndexInText = indexOfName (name);
            if (nameIndexInText < 0)
                return {};

            // A repeat is read through, but only its first value is kept.
            auto& seen = seenInElement[(size_t) nameIndexInText];
            const auto isRepeat = seen == elementCount;
            seen = elementCount;

            if (isRepeat)
            {
                if (! quotedValue (nullptr))
                    return {};
                continue;
            }

            if (++attributes > StateXmlReader::maxAttributesPerElement)
                return {};

            value.clear();
            if (! quotedValue (&value))
                return {};

            element.setProperty (names[(size_t) nameIndexInText],
                                 juce::String (juce::CharPointer_UTF8 (value.data()), juce::CharPointer_UTF8 (value.data() + value.size())),
                                 nullptr);
        }
    }

    // Text inside an element, up to the next markup; its entities are checked, not kept.
    bool textRun()
    {
        for (;;)
        {
            while (at < text.size() && text[at] != '<' && text[at] != '&')
                ++at;

            if (at >= text.size())
                return false;

            if (text[at] == '<')
                return true;

            if (! entity (nullptr))
                return false;
        }
    }

    juce::ValueTree rootElement()
    {
        // The open elements, innermost last. Each is added to its parent when it closes, while the
        // parent has no parent of its own yet, so that adding never walks up a chain of ancestors.
        std::vector<juce::ValueTree> open;

        const auto closeInnermost = [&]
        {
            auto element = std::move (open.back());
            open.pop_back();

            if (open.empty())
                return element;

            open.back().appendChild (element, nullptr);
            return juce::ValueTree();
        };

        bool hasContent = false;
        auto root = startTag (hasContent);

        if (! root.isValid() || ! hasContent)
            return root;

        open.push_back (std::move (root));

        for (;;)
        {
            if (! skipMarkupAndWhiteSpace())
                return {};

            if (peek() != '<')
            {
                if (! textRun())
                    return {};
                continue;
            }

            if (peek (1) == '/')
            {
                if (! skipPast (at, ">"))
                    return {};

                if (auto finished = closeInnermost(); finished.isValid())
                    return finished;

                continue;
            }

            if (startsWith ("<![CDATA["))
            {
                if (! skipPast (at + 9, "]]>"))
                    return {};
                continue;
            }

            auto element = startTag (hasContent);

            if (! element.isValid() || (int) open.size() >= StateXmlReader::maxDepth)
                return {};

            if (hasContent)
            {
                open.push_back (std::move (element));
            }
            else
            {
                open.back().appendChild (element, nullptr);
            }
        }
    }

    std::string_view text;
    std::size_t at = 0;

    std::unordered_map<std::string_view, int> nameIndex;
    std::vector<juce::Identifier> names;
    // For each name, the number of the last element that had it as an attribute.
    std::vector<std::uint32_t> seenInElement;
    std::uint32_t elementCount = 0;
    std::string value;
};
} // namespace

juce::ValueTree StateXmlReader::read (std::string_view text)
{
    if (! isStrictUtf8 (text))
        return {};

    return Reader (text).document();
}

bool StateXmlReader::isStrictUtf8 (std::string_view text)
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
