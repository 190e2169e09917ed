#pragma once

#include <juce_core/juce_core.h>

// A saved state holds its parameter values as texts, and JUCE 7 reads them with
// String::getDoubleValue. That reader keeps its exponent in an int: a text such as "1e9999999999"
// overflows it, which is undefined behaviour (the sanitizer build stops there). This reads the number
// of a text exactly as JUCE 7 does, and tells the texts that JUCE's reader must not be given.
class StoredNumber
{
public:
    // The number that juce::String::getDoubleValue reads from the text, bit for bit, wherever JUCE's
    // reader is well defined. Where its int exponent would overflow, the exponent is taken as the huge
    // number it is written as, so the text reads as an infinity or a zero of its sign.
    static double read (juce::String::CharPointerType text) noexcept;
    static double read (const juce::String& text) noexcept { return read (text.getCharPointer()); }

    // False where JUCE's own reader would overflow an int on this text: such a text must never reach
    // String::getDoubleValue, getFloatValue or a juce::var's conversion to a number.
    static bool juceReadsSafely (const juce::String& text) noexcept;
};
