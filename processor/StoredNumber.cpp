#include "processor/StoredNumber.h"

#include <cstdint>
#include <limits>

#include <locale.h>
#include <stdlib.h>

// The steps below are those of juce::CharacterFunctions::readDoubleValue in JUCE 7.0.5 (the branch
// for every platform but MinGW), on the same character pointer: JUCE picks up to 18 significant
// digits, writes them with the sign, the point and an exponent of its own into a short buffer, and
// hands that to strtod in the "C" locale. Building the same buffer and converting it the same way
// gives the same double, quirks included: a text with no digits before its junk reads as +0 even
// after a minus sign, "-0" reads as +0 while "-0.0" reads as -0, digits after the point count as
// significant even when they are leading zeros, and the range checks look at the written exponent
// alone, so that "0e999" and "0.001e310" are infinities.
//
// Only the exponent arithmetic differs. JUCE keeps it in an int; here it is 64 bits wide and stops
// growing at a bound far beyond any int and any text's length, so every comparison that matters
// still comes out as for the exact number written.
namespace
{
struct Reading
{
    double value;
    bool juceReadsSafely;
};

constexpr int maxSignificantDigits = 17 + 1; // JUCE keeps one digit beyond a double's 17 for rounding
constexpr int bufferSize = maxSignificantDigits + 7 + 1; // with "-.e-" and three exponent digits and a null

constexpr std::int64_t intMax = std::numeric_limits<int>::max();
constexpr std::int64_t exponentBound = std::int64_t { 1 } << 60;

// JUCE writes an exponent as three characters '0' + digit even where the number has more digits
// than three: an integer part of more than a thousand digits gives a hundreds "digit" past '9',
// which ends strtod's reading of the exponent, or, wrapped round in a char, a real digit again.
// The bytes here are those JUCE writes.
void writeExponentDigits (std::int64_t exponent, unsigned char* destination) noexcept
{
    for (std::int64_t divisor = 100; divisor > 1; divisor /= 10)
    {
        const auto digit = exponent / divisor;
        *destination++ = (unsigned char) ('0' + digit);
        exponent -= digit * divisor;
    }

    *destination = (unsigned char) ('0' + exponent);
}

double convertInCLocale (const unsigned char* buffer) noexcept
{
    const auto* text = reinterpret_cast<const char*> (buffer);

   #if JUCE_WINDOWS
    static const _locale_t locale = _create_locale (LC_ALL, "C");
    return _strtod_l (text, nullptr, locale);
   #else
    static const locale_t locale = newlocale (LC_ALL_MASK, "C", nullptr);
    #if JUCE_ANDROID
    return (double) strtold_l (text, nullptr, locale);
    #else
    return strtod_l (text, nullptr, locale);
    #endif
   #endif
}

Reading readAsJuceDoes (juce::String::CharPointerType text) noexcept
{
    constexpr auto inf = std::numeric_limits<double>::infinity();

    bool isNegative = false;
    unsigned char buffer[(size_t) bufferSize] = {};
    auto* writePtr = buffer;

    text = text.findEndOfWhitespace();
    auto c = *text;

    if (c == '-')
    {
        isNegative = true;
        *writePtr++ = '-';
        c = *++text;
    }
    else if (c == '+')
    {
        c = *++text;
    }

    if (c == 'n' || c == 'N')
    {
        const bool isNaN = (text[1] == 'a' || text[1] == 'A') && (text[2] == 'n' || text[2] == 'N');
        return { isNaN ? std::numeric_limits<double>::quiet_NaN() : 0.0, true };
    }

    if (c == 'i' || c == 'I')
    {
        const bool isInf = (text[1] == 'n' || text[1] == 'N') && (text[2] == 'f' || text[2] == 'F');
        return { isInf ? (isNegative ? -inf : inf) : 0.0, true };
    }

    int numSigFigs = 0;
    std::int64_t extraExponent = 0;
    bool decimalPointFound = false, leadingZeros = false;

    for (;;)
    {
        if (text.isDigit())
        {
            const auto digit = (int) text.getAndAdvance() - '0';

            if (numSigFigs >= maxSignificantDigits)
            {
                if (! decimalPointFound && extraExponent < exponentBound)
                    ++extraExponent;

                continue;
            }

            if (! decimalPointFound && numSigFigs == 0 && digit == 0)
            {
                leadingZeros = true;
                continue;
            }

            *writePtr++ = (unsigned char) ('0' + digit);
            ++numSigFigs;
        }
        else if (! decimalPointFound && *text == '.')
        {
            ++text;
            *writePtr++ = '.';
            decimalPointFound = true;
        }
        else
        {
            break;
        }
    }

    if (! leadingZeros && numSigFigs == 0)
        return { 0.0, true };

    // JUCE counts the integer digits beyond the 18th in an int, bumping it once per digit.
    bool safe = extraExponent <= intMax;

    c = *text;

    if (c == 'e' || c == 'E')
    {
        *writePtr++ = 'e';
        bool parsedExponentIsPositive = true;

        c = *++text;

        if (c == '-' || c == '+')
        {
            parsedExponentIsPositive = (c == '+');
            ++text;
        }

        // With no digits after the 'e', JUCE only moves its caller's pointer back to the 'e'; the
        // exponent stays 0, and getDoubleValue has no use for the pointer. JUCE also passes over the
        // exponent's leading zeros, which leave it 0 anyway.
        std::int64_t exponent = 0;

        while (text.isDigit())
        {
            const auto digit = (int) text.getAndAdvance() - '0';
            exponent = exponent >= exponentBound / 10 ? exponentBound : exponent * 10 + digit;

            if (exponent > intMax)
                safe = false;
        }

        if (parsedExponentIsPositive && extraExponent + exponent > intMax)
            safe = false;

        auto total = extraExponent + (parsedExponentIsPositive ? exponent : -exponent);

        if (total < 0)
        {
            if (total < std::numeric_limits<double>::min_exponent10 - 1)
                return { isNegative ? -0.0 : 0.0, safe };

            *writePtr++ = '-';
            total = -total;
        }
        else if (total > std::numeric_limits<double>::max_exponent10 + 1)
        {
            return { isNegative ? -inf : inf, safe };
        }

        writeExponentDigits (total, writePtr);
    }
    else if (extraExponent > intMax)
    {
        // Past the int's range JUCE's count means nothing; more than two billion integer digits
        // are an infinity.
        return { isNegative ? -inf : inf, false };
    }
    else if (extraExponent > 0)
    {
        *writePtr++ = 'e';
        writeExponentDigits (extraExponent, writePtr);
    }

    return { convertInCLocale (buffer), safe };
}
} // namespace

double StoredNumber::read (juce::String::CharPointerType text) noexcept
{
    return readAsJuceDoes (text).value;
}

bool StoredNumber::juceReadsSafely (const juce::String& text) noexcept
{
    return readAsJuceDoes (text.getCharPointer()).juceReadsSafely;
}
