/*
 * Pins each colour of the MP palette to a fixed ARGB value and checks that it is opaque. One table
 * of name, colour and expected value drives a single loop, and SCOPED_TRACE puts the entry's name
 * on any failure. The last checks tie together names that share a value.
 */
#include <gtest/gtest.h>

#include "editor/MP.h"

TEST (Palette, EveryColourHasItsValueAndIsOpaque)
{
    const struct
    {
        const char* name;
        juce::Colour colour;
        juce::uint32 argb;
    } palette[] = {
        { "panelTop", MP::panelTop, 0xff34373d },     { "panelBot", MP::panelBot, 0xff1e2024 },
        { "earTop", MP::earTop, 0xff2c2e33 },         { "earBot", MP::earBot, 0xff141518 },
        { "grooveDark", MP::grooveDark, 0xff141518 }, { "grooveLite", MP::grooveLite, 0xff45484f },
        { "plateTop", MP::plateTop, 0xffd2d6db },     { "plateBot", MP::plateBot, 0xff969ca4 },
        { "plateInk", MP::plateInk, 0xff23262b },     { "plateEdge", MP::plateEdge, 0xff595d65 },
        { "plateHi", MP::plateHi, 0xffeef1f4 },       { "glass", MP::glass, 0xff05080a },
        { "glassEdge", MP::glassEdge, 0xff1d2f29 },   { "phosphor", MP::phosphor, 0xff62ffb0 },
        { "phosphorHi", MP::phosphorHi, 0xffb8ffdc }, { "phosphorGhost", MP::phosphorGhost, 0xff103626 },
        { "memGreenLo", MP::memGreenLo, 0xff07241a }, { "memGreenHi", MP::memGreenHi, 0xff0e4030 },
        { "lampRedDeep", MP::lampRedDeep, 0xff5a1410 }, { "lampRed", MP::lampRed, 0xffe0402c },
        { "lampHot", MP::lampHot, 0xffff8a6a },       { "label", MP::label, 0xffc9c4b8 },
        { "labelDim", MP::labelDim, 0xff787c82 },     { "knobLite", MP::knobLite, 0xff74787f },
        { "knobEdge", MP::knobEdge, 0xff2c2e33 },     { "knobCollar", MP::knobCollar, 0xff202227 },
        { "knobCap", MP::knobCap, 0xff26282d },
    };
    // Guards the table itself: adding or dropping an entry without updating this count stops the
    // test before the loop runs.
    ASSERT_EQ (std::size (palette), 27u);

    for (const auto& entry : palette)
    {
        SCOPED_TRACE (entry.name);
        // The colour is compared as one 32-bit ARGB word, so a change in any channel, alpha
        // included, fails here.
        EXPECT_EQ (entry.colour.getARGB(), entry.argb);
        EXPECT_TRUE (entry.colour.isOpaque());
    }

    // Equal values under separate names stay equal.
    EXPECT_EQ (MP::grooveDark, MP::earBot);
    // Changing only one name of such a pair fails here as well as in the table above.
    EXPECT_EQ (MP::knobEdge, MP::earTop);
}
