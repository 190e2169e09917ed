#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/DevicePixels.h"
#include "editor/MachinedPhosphorLNF.h"
#include "editor/QuorvellKnob.h"
#include "editor/VFDDisplay.h"

class QuorvellProcessor;

// The 1140 x 384 rack panel: a painted face with a phosphor display, seven knobs bound to the
// processor's parameters and two painted mode buttons.
class QuorvellEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit QuorvellEditor (QuorvellProcessor&);
    ~QuorvellEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // One painted knob legend; the rate dial has none (its two legends have their own boxes).
    struct KnobSlot
    {
        QuorvellKnob* knob;
        juce::String labelText;
        juce::Rectangle<float> labelBounds;
    };

    // A typeface from embedded font bytes, or null when the bytes hold no usable face.
    static juce::Typeface::Ptr makeEmbeddedTypeface (const void* data, size_t numBytes);

private:
    friend struct QuorvellEditorTestAccess;

    void timerCallback() override;

    void setupKnob (QuorvellKnob&, bool isDataDial);
    void refreshFromProcessor();

    void paintPanel (juce::Graphics&);
    void paintLogo (juce::Graphics&);
    const juce::Image& panelImageFor (bool spLit, const DevicePixels&);
    static void drawScrew (juce::Graphics&, float cx, float cy, float r);
    juce::Font bigFont (float height) const;
    juce::Font monoFont (float height, bool bold) const;
    void drawMembrane (juce::Graphics&, juce::Rectangle<float> r, const juce::String& text, bool lit);

    juce::Rectangle<int> modeButtonRepaintArea() const;

    QuorvellProcessor& processorRef;

    // Declared before every component that draws with it, so it outlives them all.
    MachinedPhosphorLNF panelLookAndFeel;
    VFDDisplay display;

    juce::Typeface::Ptr bigTypeface;
    juce::Typeface::Ptr monoTypeface;
    juce::Typeface::Ptr monoBoldTypeface;
    juce::Image logoImage;

    QuorvellKnob driveKnob, cutoffKnob, resonanceKnob, bitsKnob, mixKnob, outputKnob, rateKnob;

    // Each attachment comes after its knob, so it is destroyed first and detaches from a live knob.
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::unique_ptr<SliderAttachment> driveAttachment, cutoffAttachment, resonanceAttachment, bitsAttachment,
        mixAttachment, outputAttachment, rateAttachment;

    juce::Rectangle<float> plateArea;
    juce::Rectangle<float> powerLampArea;
    juce::Rectangle<float> spButtonArea;
    juce::Rectangle<float> s950ButtonArea;
    juce::Rectangle<float> rateLabelArea;
    juce::Rectangle<float> dataLabelArea;
    std::vector<KnobSlot> knobSlots;
    bool modeIsSP = true;

    // The panel behind the children changes only with the lit button, yet the display's 33 ms
    // repaint asks for it every tick; each look is drawn once, at the device's scale, and then
    // copied.
    juce::Image scaledLogo;
    juce::Image panelWithSPLit;
    juce::Image panelWithS950Lit;
    std::optional<DevicePixels> panelScale; // the scale and format the two looks were drawn at

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvellEditor)
};
