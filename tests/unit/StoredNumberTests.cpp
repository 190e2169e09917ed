// Reading a stored parameter value's text: the same double as JUCE 7's String::getDoubleValue on
// every text that JUCE reads without undefined behaviour, and an infinity or a zero where JUCE's
// int exponent would overflow (those texts never go to JUCE's reader here: the sanitizer build
// would stop on them).

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "processor/BitCast.h"
#include "processor/StoredNumber.h"

namespace
{
constexpr auto inf = std::numeric_limits<double>::infinity();

juce::String textOf (const std::string& bytes) { return juce::String::fromUTF8 (bytes.data(), (int) bytes.size()); }

std::string printable (const std::string& bytes)
{
    return bytes.size() <= 80 ? "\"" + bytes + "\"" : "\"" + bytes.substr (0, 40) + "...\" (" + std::to_string (bytes.size()) + " bytes)";
}

// Bit for bit, so that -0 and +0 differ; any NaN matches any NaN.
::testing::AssertionResult sameDouble (double actual, double expected)
{
    if (std::isnan (actual) && std::isnan (expected))
        return ::testing::AssertionSuccess();

    if (bitCast<std::uint64_t> (actual) == bitCast<std::uint64_t> (expected))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "read " << actual << " (bits " << std::hex << bitCast<std::uint64_t> (actual)
                                         << "), expected " << expected << " (bits " << bitCast<std::uint64_t> (expected) << ")";
}

std::string digits (size_t count, char digit = '0') { return std::string (count, digit); }

// Texts that JUCE reads without undefined behaviour, each with a reason to be here.
std::vector<std::string> textsJuceReadsSafely()
{
    return {
        // plain numbers, signs and white space as JUCE skips it
        "0", "1", "-1", "+1", "42", "3.14159", "-2.5", "+.25", "0.0", "+0.0", "-0.0", "-0", "00", "-00.000",
        "  7", "\t\n\v\f\r 2.5", "  -3", "\xe2\x80\x83" "5", "- 3", "+-3", "--3", "-+3", "12abc", "1.5e3xyz", "1..5",
        "1.2.3", "0x1p3", "1,5", "1e5.5", "1 e5",

        // words: NaN's sign is dropped, a word that is neither reads as +0 even after a minus
        "nan", "NaN", "nAN", "-nan", "+nan", "nan(1)", "nanx", "na", "n", "-n", "inf", "-INF", "+Inf", "infinity",
        "-infinity", "in", "i", "-i", "abc", "", " ", ".", "-.", "+.", "e5", "-e5",

        // the point and the exponent, with and without their digits
        "1.", ".5", "-.5", "0.", "1e", "1E", "1e+", "1e-", "1e+-5", "1e-+5", "-1e", "1.e", ".5e", "1e-5", "1E5", "1e+5",
        "1e0", "-0e0", "1e-0", "2.5e-3", "1e0000000000000000005", "1e-000000000000000000000000000012",

        // JUCE's range checks and the limits of a double
        "0e999", "-0e999", "0e-999", "-0e-999", "0.e5", "0e5", "-0e5", "1e308", "1e309", "1e310", "-1e309",
        "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "17976931348623157e292",
        "1e-307", "1e-308", "1e-309", "1e-323", "4.9e-324", "2.5e-324", "2.4e-324", "1e-324", "1e-400",
        "-1e-400", "0.1e-307", "100e-310", "0.001e311", "0.0001e309", "1000e-308",

        // long digit runs: 18 significant digits kept, integer digits beyond them move the exponent,
        // digits after the point count even as leading zeros
        "123456789012345678", "1234567890123456789", "999999999999999999999",
        "123456789012345678901234567890", "0.123456789012345678901234567890",
        "123456789012345678901234567890.123456789012345678901234567890",
        "-123456789012345678901234567890e-12", "123456789012345678901234567890e280",
        "0.000000000000000000000000000001", "000000000000000000000000000001.5", "0." + digits (30) + "e5",
        "1" + digits (400), "1" + digits (400) + "e-390", "1" + digits (300) + "." + digits (50, '7'),
        "1" + digits (1100), "-1" + digits (1100), "1" + digits (25622), "1" + digits (1100) + "e-1000",

        // values a float parameter might have been written as, and just beyond a float's range
        "26039.998046875", "0.2000000029802322", "0.1", "0.30000000000000004", "3.4028234663852886e38",
        "3.4028235e38", "3.4028236e38", "3.5e38", "-3.5e38", "1.1754943508222875e-38", "1.4e-45", "7e-46",
        "1.0000000000000002", "9007199254740993", "2.2250738585072011e-308", "2.2250738585072014e-308",

        // exponents at the edge of JUCE's int, still in range
        "1e2147483647", "-1e2147483647", "1e-2147483647", "-1e-2147483647", "0e2147483647",
        "12345678901234567890e2147483645", "10000000000000000000e-2147483647",

        // a huge exponent that JUCE's reader never gets to
        "nan1e9999999999", "inf1e9999999999", ".e9999999999", "-.e99999999999", "e9999999999", "abc1e9999999999",
        "1 e9999999999", "1e+-9999999999", "1x9999999999",
    };
}
} // namespace

TEST (StoredNumber, ReadsAsJuceReadsTheSameTexts)
{
    for (const auto& bytes : textsJuceReadsSafely())
    {
        SCOPED_TRACE (printable (bytes));
        const auto text = textOf (bytes);
        ASSERT_TRUE (StoredNumber::juceReadsSafely (text));
        EXPECT_TRUE (sameDouble (StoredNumber::read (text), text.getDoubleValue()));
        EXPECT_TRUE (sameDouble (StoredNumber::read (text.getCharPointer()), text.getDoubleValue()));
    }
}

// The quirks of JUCE's reader that a reader of our own would most likely get wrong, spelt out
// rather than only compared, so that they still hold if JUCE's reader should change.
TEST (StoredNumber, KeepsJuceQuirks)
{
    struct Row { std::string text; double value; };
    const Row rows[] = {
        { "-0", 0.0 },                // the minus alone goes to strtod, which reads nothing
        { "-0.0", -0.0 },
        { "-nan", std::numeric_limits<double>::quiet_NaN() },
        { "-abc", 0.0 },
        { "-n", 0.0 },
        { "0e999", inf },             // the range check comes before the zero is noticed
        { "-0e999", -inf },
        { "0.001e310", inf },         // the range check looks at the written exponent alone
        { "1000e-309", 0.0 },
        { "0.000000000000000000000000000001", 0.0 }, // zeros after the point are significant: the 1 is the 30th
        { "1" + digits (1100), 1.0e17 },              // the exponent 1083 is written as ":83"
        { "1" + digits (25622), 1.0e22 },             // 25605 as (char) ('0' + 256) "05", that is "005"
        { "1" + digits (400), inf },
        { "1e", 1.0 },
        { "1e+", 1.0 },
        { ".", 0.0 },
    };

    for (const auto& row : rows)
        EXPECT_TRUE (sameDouble (StoredNumber::read (textOf (row.text)), row.value)) << printable (row.text);
}

// JUCE asks the C library what white space is, and a host may have set a locale that counts more
// characters than ASCII's as white space.
TEST (StoredNumber, SkipsWhiteSpaceAsTheCLibraryClassifiesIt)
{
    const std::string texts[] = { "\xe2\x80\x83" "5", "\xe3\x80\x80-2.5", "\xe1\x9a\x80 \xe2\x80\x83" "1e3", "\xc2\xa0" "7" };

    for (const char* locale : { "C", "C.UTF-8" })
    {
        const std::string previous = std::setlocale (LC_CTYPE, nullptr);

        if (std::setlocale (LC_CTYPE, locale) == nullptr)
            continue;

        for (const auto& bytes : texts)
        {
            const auto text = textOf (bytes);
            EXPECT_TRUE (sameDouble (StoredNumber::read (text), text.getDoubleValue())) << locale << " " << printable (bytes);
        }

        std::setlocale (LC_CTYPE, previous.c_str());
    }
}

TEST (StoredNumber, ReadsRandomTextsAsJuceDoes)
{
    std::mt19937 random (20240611u);
    const auto below = [&random] (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); };

    const std::string alphabet = "0123456789+-.eE naif";
    const std::string pieces[] = { " ", "+", "-", ".", "e", "E", "n", "a", "i", "f", "nan", "inf", "e-", "e+" };

    for (int i = 0; i < 5000; ++i)
    {
        std::string bytes;

        for (int n = below (10); --n >= 0;)
        {
            switch (below (3))
            {
                case 0:
                    bytes += alphabet[(size_t) below ((int) alphabet.size())];
                    break;
                case 1:
                    bytes += pieces[(size_t) below ((int) std::size (pieces))];
                    break;
                default:
                {
                    // runs of digits, some with leading zeros, some longer than the 18 that JUCE keeps
                    const auto length = below (4) == 0 ? 1 + below (40) : 1 + below (6);
                    for (int d = 0; d < length; ++d)
                        bytes += (char) ('0' + (below (3) == 0 ? 0 : below (10)));
                    break;
                }
            }
        }

        // At most six digits after any exponent mark keep JUCE's int exponent in range.
        for (size_t at = 0; at < bytes.size(); ++at)
        {
            if (bytes[at] != 'e' && bytes[at] != 'E')
                continue;

            auto start = at + 1;
            if (start < bytes.size() && (bytes[start] == '+' || bytes[start] == '-'))
                ++start;

            auto end = start;
            while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
                ++end;

            if (end - start > 6)
                bytes.erase (start + 6, end - start - 6);
        }

        SCOPED_TRACE (printable (bytes));
        const auto text = textOf (bytes);
        ASSERT_TRUE (StoredNumber::juceReadsSafely (text));
        ASSERT_TRUE (sameDouble (StoredNumber::read (text), text.getDoubleValue()));
    }
}

TEST (StoredNumber, OverflowingExponentsReadAsTheirMathematics)
{
    struct Row { std::string text; double value; };
    const Row rows[] = {
        { "1e9999999999", inf },
        { "1e-9999999999", 0.0 },
        { "-1e99999999999999999999", -inf },
        { "-1e-99999999999999999999", -0.0 },
        { "0e9999999999", inf },
        { "-0e-9999999999", -0.0 },
        { "  +1.5e00000000000000000000000099999999999", inf },
        { "0.000001e-99999999999", 0.0 },
        { "1e99999999999xyz", inf },

        // one past the int: the digits themselves, or the integer digits beyond 18 added to them
        { "1e2147483648", inf },
        { "1e-2147483648", 0.0 },
        { "-1e2147483650", -inf },
        { "12345678901234567890e2147483646", inf },
        { "-123456789012345678901e2147483645", -inf },
        { "1" + digits (1000) + "e-9999999999", 0.0 },
        { "1" + digits (1000) + "e9999999999", inf },

        { "1e" + digits (100000, '9'), inf },
        { "-1e-" + digits (100000, '9'), -0.0 },
        { "-1e1" + digits (100000), -inf },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (printable (row.text));
        const auto text = textOf (row.text);
        EXPECT_FALSE (StoredNumber::juceReadsSafely (text));
        EXPECT_TRUE (sameDouble (StoredNumber::read (text), row.value));
        EXPECT_TRUE (sameDouble (StoredNumber::read (text.getCharPointer()), row.value));
    }
}
