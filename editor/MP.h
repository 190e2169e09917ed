/*
 * Names opaque colours for the panel, its plates, the display glass, the phosphor trace, the
 * memory cells, the lamps, the labels and the knobs; every value has full alpha.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// The panel palette. Equal values are kept as separate names: each says where it is drawn.
namespace MP
{
const juce::Colour panelTop { 0xff34373d };
const juce::Colour panelBot { 0xff1e2024 };
const juce::Colour earTop { 0xff2c2e33 };
const juce::Colour earBot { 0xff141518 };
const juce::Colour grooveDark { 0xff141518 };
const juce::Colour grooveLite { 0xff45484f };
const juce::Colour plateTop { 0xffd2d6db };
const juce::Colour plateBot { 0xff969ca4 };
const juce::Colour plateInk { 0xff23262b };
const juce::Colour plateEdge { 0xff595d65 };
const juce::Colour plateHi { 0xffeef1f4 };
const juce::Colour glass { 0xff05080a };
const juce::Colour glassEdge { 0xff1d2f29 };
// The knob pointer draws this at alpha 0x38 as a wide glow and at full strength as its core, so
// one change affects both.
const juce::Colour phosphor { 0xff62ffb0 };
const juce::Colour phosphorHi { 0xffb8ffdc };
const juce::Colour phosphorGhost { 0xff103626 };
const juce::Colour memGreenLo { 0xff07241a };
const juce::Colour memGreenHi { 0xff0e4030 };
const juce::Colour lampRedDeep { 0xff5a1410 };
const juce::Colour lampRed { 0xffe0402c };
const juce::Colour lampHot { 0xffff8a6a };
// The knob's major ticks and a slider's text box use label; its minor ticks use labelDim.
const juce::Colour label { 0xffc9c4b8 };
const juce::Colour labelDim { 0xff787c82 };
// The knurl alternates knobLite and knobEdge, and the body gradient runs between the same two.
const juce::Colour knobLite { 0xff74787f };
const juce::Colour knobEdge { 0xff2c2e33 };
const juce::Colour knobCollar { 0xff202227 };
const juce::Colour knobCap { 0xff26282d };
} // namespace MP
