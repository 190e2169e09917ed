#pragma once

#include <juce_dsp/juce_dsp.h>

#include "processor/Sse2.h"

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

#if QUORVELL_SSE2
    // Two filters run side by side, one in each of the two low lanes of a vector, with the same
    // operations in the same order as Running, so each lane's output is the same to the bit.
    struct RunningPair
    {
        __m128 b0, b1, b2, a1, a2;
        __m128 s0, s1;

        static RunningPair start (const SecondOrderLowpass& left, const SecondOrderLowpass& right) noexcept
        {
            const auto* l = left.coefficients->getRawCoefficients();
            const auto* r = right.coefficients->getRawCoefficients();
            const auto lanes = [] (float a, float b) { return _mm_setr_ps (a, b, 0.0f, 0.0f); };
            return { lanes (l[0], r[0]), lanes (l[1], r[1]), lanes (l[2], r[2]), lanes (l[3], r[3]), lanes (l[4], r[4]),
                     lanes (left.state[0], right.state[0]), lanes (left.state[1], right.state[1]) };
        }

        __m128 processSample (__m128 x) noexcept
        {
            const auto y = _mm_add_ps (_mm_mul_ps (b0, x), s0);
            s0 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s1);
            s1 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
            return y;
        }

        void finish (SecondOrderLowpass& left, SecondOrderLowpass& right) const noexcept
        {
            float first[4], second[4];
            _mm_storeu_ps (first, s0);
            _mm_storeu_ps (second, s1);
            left.state[0] = first[0];
            left.state[1] = second[0];
            right.state[0] = first[1];
            right.state[1] = second[1];
        }
    };
#endif
};
