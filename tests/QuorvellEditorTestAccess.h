/*
 * Gives tests, benchmarks and the literal panel paint reach into the editor through static
 * functions that take the editor by reference and keep no state of their own. Most are plain
 * getters. The two setters that swap resources, setLogoImage and clearTypefaces, also empty both
 * cached panel images, so the next paint cannot use a panel drawn from the resources they
 * replaced. The last group forwards refreshFromProcessor and the timer calls, so a test can stop
 * the timer and call refresh itself.
 */
#pragma once

#include "editor/QuorvellEditor.h"

// Reaches the editor's private members for the tests, the benchmarks and the literal panel
// paint kept beside them.
struct QuorvellEditorTestAccess
{
    using KnobSlot = QuorvellEditor::KnobSlot;

    static QuorvellProcessor& processor (QuorvellEditor& e) { return e.processorRef; }
    static VFDDisplay& display (QuorvellEditor& e) { return e.display; }
    static MachinedPhosphorLNF& lookAndFeel (QuorvellEditor& e) { return e.panelLookAndFeel; }

    // Any ID other than the six named here falls through to the rate knob. In debug builds the
    // assertion stops on an ID that isn't "rate"; release builds return the rate knob without
    // complaint.
    static QuorvellKnob& knob (QuorvellEditor& e, const juce::String& parameterID)
    {
        if (parameterID == "drive") return e.driveKnob;
        if (parameterID == "cutoff") return e.cutoffKnob;
        if (parameterID == "resonance") return e.resonanceKnob;
        if (parameterID == "bits") return e.bitsKnob;
        if (parameterID == "mix") return e.mixKnob;
        if (parameterID == "output") return e.outputKnob;
        jassert (parameterID == "rate");
        return e.rateKnob;
    }

    static const std::vector<KnobSlot>& knobSlots (const QuorvellEditor& e) { return e.knobSlots; }
    static juce::Rectangle<float> plateArea (const QuorvellEditor& e) { return e.plateArea; }
    static juce::Rectangle<float> powerLampArea (const QuorvellEditor& e) { return e.powerLampArea; }
    static juce::Rectangle<float> spButtonArea (const QuorvellEditor& e) { return e.spButtonArea; }
    static juce::Rectangle<float> s950ButtonArea (const QuorvellEditor& e) { return e.s950ButtonArea; }
    static juce::Rectangle<float> rateLabelArea (const QuorvellEditor& e) { return e.rateLabelArea; }
    static juce::Rectangle<float> dataLabelArea (const QuorvellEditor& e) { return e.dataLabelArea; }
    static bool modeIsSP (const QuorvellEditor& e) { return e.modeIsSP; }
    // Sets only the editor's own flag; the processor's mode parameter is not touched here, so the
    // two can disagree afterwards.
    static void setModeIsSP (QuorvellEditor& e, bool sp) { e.modeIsSP = sp; }

    static const juce::Image& logoImage (const QuorvellEditor& e) { return e.logoImage; }
    static const juce::Typeface::Ptr& bigTypeface (const QuorvellEditor& e) { return e.bigTypeface; }
    static const juce::Typeface::Ptr& monoTypeface (const QuorvellEditor& e) { return e.monoTypeface; }
    static const juce::Typeface::Ptr& monoBoldTypeface (const QuorvellEditor& e) { return e.monoBoldTypeface; }

    // Stands in for resources that failed to load; the cached panel is dropped with them.
    static void setLogoImage (QuorvellEditor& e, juce::Image image)
    {
        e.logoImage = std::move (image);
        // The scaled copy is cleared together with the image, so no copy made from the previous
        // image stays beside the new one.
        e.scaledLogo = {};
        dropPanelCache (e);
    }

    static void clearTypefaces (QuorvellEditor& e)
    {
        e.bigTypeface = nullptr;
        e.monoTypeface = nullptr;
        e.monoBoldTypeface = nullptr;
        dropPanelCache (e);
    }

    // Empties the cached panel for each of the two lit buttons, SP and S950. Clearing only one
    // would leave the other panel drawn from the earlier resources.
    static void dropPanelCache (QuorvellEditor& e)
    {
        e.panelWithSPLit = {};
        e.panelWithS950Lit = {};
    }

    static juce::Font bigFont (const QuorvellEditor& e, float height) { return e.bigFont (height); }
    static juce::Font monoFont (const QuorvellEditor& e, float height, bool bold) { return e.monoFont (height, bold); }

    // Forwards to the editor's own refresh and timer calls, letting a test stop the timer and then
    // drive each refresh by hand.
    static void refresh (QuorvellEditor& e) { e.refreshFromProcessor(); }
    static void stopTimer (QuorvellEditor& e) { e.stopTimer(); }
    static bool isTimerRunning (QuorvellEditor& e) { return e.isTimerRunning(); }
    static int timerInterval (QuorvellEditor& e) { return e.getTimerInterval(); }
};
