#pragma once

#include <juce_dsp/juce_dsp.h>

// One of the sampler's second-order lowpasses. The coefficients are JUCE's (a design assigned to
// *coefficients is normalised by JUCE as for juce::dsp::IIR::Filter), and the state follows the same
// transposed direct form II with the same operations in the same order, so the output is JUCE's to
// the bit. It exists because juce::dsp::IIR::Filter::processSample checks the coefficients' order
// with an out-of-line call on every sample: inside the engine's per-sample loop that call forces
// every value held in a register, the ladder's state among them, out to memory and back, which
// lengthens the ladder's feedback loop. Here the loop keeps the coefficients and state in locals.
struct SecondOrderLowpass
{
    // A second-order pass-through until the first design; no memory is allocated when a design of
    // the same order is assigned later, on the audio thread.
    juce::dsp::IIR::Coefficients<float>::Ptr coefficients { new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f) };
    float state[2] = {};

    void reset() noexcept { state[0] = state[1] = 0.0f; }

    // The normalised coefficients b0, b1, b2, a1, a2 and the state, taken out for a run of samples.
    struct Running
    {
        float b0, b1, b2, a1, a2;
        float s0, s1;

        float processSample (float x) noexcept
        {
            const auto y = (b0 * x) + s0;
            s0 = (b1 * x) - (a1 * y) + s1;
            s1 = (b2 * x) - (a2 * y);
            return y;
        }
    };

    Running start() const noexcept
    {
        const auto* c = coefficients->getRawCoefficients();
        return { c[0], c[1], c[2], c[3], c[4], state[0], state[1] };
    }

    void finish (const Running& running) noexcept
    {
        state[0] = running.s0;
        state[1] = running.s1;
    }
};
