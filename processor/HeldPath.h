#pragma once

// The chain between the up- and the down-sampling, at the oversampled rate: the drive's loop, and
// the held path with its ladder. Built with vector clones where the processor has wider vectors.

#include <algorithm>
#include <cstddef>

#include "processor/ChannelState.h"
#include "processor/LadderPair.h"
#include "processor/LadderTanh.h"
#include "processor/SampleQuantiser.h"
#include "processor/SamplerTanh.h"

// The drive's loop is built a second and third time for processors with wider vectors, and the
// widest the processor has is chosen when the plug-in is loaded. Each clone does the same float
// operations in the same order, only more lanes at a time, so every sample stays the same.
//
// GCC also builds the stereo pair's held path a second time for processors with AVX-512 and
// its 32 vector registers (x86-64-v4), where the state that the loop carries from sample to
// sample stays in registers instead of going to memory and back. The same operations again, in
// the same order. (clang does not clone a function whose callees are inlined into it.)
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__)
    #define QUORVELL_VECTOR_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
    #define QUORVELL_VECTOR_CLONES
#endif

#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
    #define QUORVELL_REGISTER_CLONES __attribute__ ((target_clones ("arch=x86-64-v4", "default")))
#else
    #define QUORVELL_REGISTER_CLONES
#endif

// Drive: tanh saturation normalised so that full scale stays full scale; no drive, no change.
// While the drive holds still its normaliser tanh (d + 1) is the same for every sample.
QUORVELL_VECTOR_CLONES inline void drive (const float* in, float* out, int numSamples, const float* rampedDrive, float steadyDrive) noexcept
{
    if (rampedDrive != nullptr)
    {
        for (auto i = 0; i < numSamples; ++i)
        {
            const auto d = rampedDrive[i];
            out[i] = d > 0.0f ? samplerTanh (in[i] * (d + 1.0f)) / samplerTanh (d + 1.0f) : in[i];
        }
    }
    else if (steadyDrive > 0.0f)
    {
        const auto gain = steadyDrive + 1.0f;
        const auto normaliser = samplerTanh (gain);
        for (auto i = 0; i < numSamples; ++i)
            out[i] = samplerTanh (in[i] * gain) / normaliser;
    }
    else
    {
        std::copy (in, in + numSamples, out);
    }
}

// The held path's loop waits on the ladder's feedback. A call left out of line would fill the
// processor's window with call overhead that it could otherwise overlap with the wait, and would
// send the ladder's state to memory and back around it; so would a channel loop left rolled.
#if defined(__GNUC__)
    #define QUORVELL_INLINE_CALLEES __attribute__ ((flatten))
    #define QUORVELL_UNROLL_CHANNELS _Pragma ("GCC unroll 2")
#else
    #define QUORVELL_INLINE_CALLEES
    #define QUORVELL_UNROLL_CHANNELS
#endif

// One channel's resonant ladder: four one-pole stages, the feedback saturated at the first input.
struct Ladder
{
    float z0, z1, z2, z3;

    static Ladder of (const ChannelState& state) noexcept
    {
        return { state.ladderState[0], state.ladderState[1], state.ladderState[2], state.ladderState[3] };
    }

    void storeInto (ChannelState& state) const noexcept
    {
        state.ladderState[0] = z0;
        state.ladderState[1] = z1;
        state.ladderState[2] = z2;
        state.ladderState[3] = z3;
    }

    // Takes the next input and returns the output of the last stage.
    float process (float h, float feedback, float gain) noexcept
    {
        const auto u = ladderTanh (feedback * z3 + h);
        z0 = (u - z0) * gain + z0;
        z1 = (z0 - z1) * gain + z1;
        z2 = (z1 - z2) * gain + z2;
        z3 = (z2 - z3) * gain + z3;
        return z3;
    }
};

// The stretch of the chain that carries state from one oversampled sample to the next:
// anti-alias lowpass, sample-and-hold with its quantiser, the reconstruction lowpass ("S950"
// only) and the resonant ladder, followed by the mix with the dry signal. The mix carries no
// state, so working it here lets the processor do it while it waits on the ladder's feedback
// instead of in a pass of its own. The two channels of a stereo pair run side by side so that
// their dependency chains overlap.
struct HeldPath
{
    double sampleStep;
    float levels, maxCode; // 2^(bits - 1) and 2^(bits - 1) - 1
    float ladderGain, feedback;

    // One channel, or the two of a stereo pair.
    template <bool reconstruct>
    void runChannels (int count, ChannelState* states, const float* const* driven, float* const* dryAndOut,
                      float* heldOfFirst, const float* mix, int mixStride, int numSamples) const noexcept
    {
        if (count == 2)
#if QUORVELL_SSE2
            runPair<reconstruct> (states, driven, dryAndOut, heldOfFirst, mix, mixStride, numSamples);
#else
            run<2, reconstruct> (states, driven, dryAndOut, heldOfFirst, mix, mixStride, numSamples);
#endif
        else
            run<1, reconstruct> (states, driven, dryAndOut, heldOfFirst, mix, mixStride, numSamples);
    }

    // Channel by channel, written with selects rather than jumps so that the irregular sampling
    // instants cost no mispredicted jumps.
    template <std::size_t NumChannels, bool reconstruct>
    QUORVELL_INLINE_CALLEES void run (ChannelState* states, const float* const* driven, float* const* dryAndOut,
                                      float* heldOfFirst, const float* mix, int mixStride, int numSamples) const noexcept
    {
        double phase[NumChannels];
        float held[NumChannels];
        SecondOrderLowpass::Running antiAlias[NumChannels], reconstruction[NumChannels];
        Ladder ladder[NumChannels];

        for (std::size_t k = 0; k < NumChannels; ++k)
        {
            antiAlias[k] = states[k].antiAliasFilter.start();
            reconstruction[k] = states[k].reconstructionFilter.start();
            phase[k] = states[k].samplePhase;
            held[k] = states[k].heldSample;
            ladder[k] = Ladder::of (states[k]);
        }

        for (auto i = 0; i < numSamples; ++i)
        {
            const auto m = mix[i * mixStride];

            QUORVELL_UNROLL_CHANNELS
            for (std::size_t k = 0; k < NumChannels; ++k)
            {
                const auto s = antiAlias[k].processSample (driven[k][i]);

                // Sample-and-hold: a new sample is taken each time the clock's phase wraps.
                phase[k] += sampleStep;
                const auto take = phase[k] >= 1.0;
                phase[k] = take ? phase[k] - 1.0 : phase[k];
                held[k] = take ? quantiseSample (s, levels, maxCode) : held[k];

                const auto h = reconstruct ? reconstruction[k].processSample (held[k]) : held[k];
                const auto wet = ladder[k].process (h, feedback, ladderGain);

                // Mix: the processed signal against the oversampled input before the drive.
                dryAndOut[k][i] = (1.0f - m) * dryAndOut[k][i] + wet * m;
            }

            if (heldOfFirst != nullptr)
                heldOfFirst[i] = held[0];
        }

        for (std::size_t k = 0; k < NumChannels; ++k)
        {
            states[k].antiAliasFilter.finish (antiAlias[k]);
            if (reconstruct)
                states[k].reconstructionFilter.finish (reconstruction[k]);
            states[k].samplePhase = phase[k];
            states[k].heldSample = held[k];
            ladder[k].storeInto (states[k]);
        }
    }

#if QUORVELL_SSE2
    // A stereo pair with both channels in one vector: the two lowpasses, the clock, the quantiser
    // and the ladders (LadderPair) do the same float and double operations per lane as the code
    // above, in half the instructions.
    template <bool reconstruct>
    QUORVELL_REGISTER_CLONES QUORVELL_INLINE_CALLEES void runPair (ChannelState* states, const float* const* driven,
                                                                   float* const* dryAndOut, float* heldOfFirst,
                                                                   const float* mix, int mixStride, int numSamples) const noexcept
    {
        auto antiAlias = SecondOrderLowpass::RunningPair::start (states[0].antiAliasFilter, states[1].antiAliasFilter);
        auto reconstruction = SecondOrderLowpass::RunningPair::start (states[0].reconstructionFilter,
                                                                      states[1].reconstructionFilter);
        auto phase = _mm_setr_pd (states[0].samplePhase, states[1].samplePhase);
        auto held = _mm_setr_ps (states[0].heldSample, states[1].heldSample, 0.0f, 0.0f);
        const auto step = _mm_set1_pd (sampleStep);
        const auto one = _mm_set1_pd (1.0);
        const QuantiserPair quantiser (levels, maxCode);

        auto ladder = LadderPair::start (states[0], states[1], feedback, ladderGain);

        // The ladder's input for sample i: the anti-alias lowpass, the sample-and-hold and, in
        // "S950", the reconstruction lowpass.
        const auto input = [&] (int i)
        {
            const auto s = antiAlias.processSample (_mm_unpacklo_ps (_mm_load_ss (driven[0] + i), _mm_load_ss (driven[1] + i)));

            // Sample-and-hold: a new sample is taken each time the clock's phase wraps.
            phase = _mm_add_pd (phase, step);
            const auto takeWide = _mm_cmpge_pd (phase, one);
            phase = _mm_sub_pd (phase, _mm_and_pd (takeWide, one));
            const auto take = _mm_shuffle_ps (_mm_castpd_ps (takeWide), _mm_castpd_ps (takeWide), _MM_SHUFFLE (2, 2, 2, 0));
            // The quantiser is worked only when a channel takes a sample, one jump in some fifteen
            // samples at the default rate; working it at every sample costs more than the jump.
            if (_mm_movemask_pd (takeWide) != 0)
                held = _mm_or_ps (_mm_and_ps (take, quantiser.process (s)), _mm_andnot_ps (take, held));

            if (heldOfFirst != nullptr)
                _mm_store_ss (heldOfFirst + i, held);

            return reconstruct ? reconstruction.processSample (held) : held;
        };

        // The input is worked a sample ahead of the ladder, so that a new sample's quantising,
        // a long chain of its own, is done before the ladder's feedback asks for it. None of it
        // depends on the ladder, so nothing that comes out changes.
        auto h = numSamples > 0 ? input (0) : held;

        for (auto i = 0; i < numSamples; ++i)
        {
            const auto next = i + 1 < numSamples ? input (i + 1) : h;
            const auto m = mix[i * mixStride];
            const auto wet = ladder.process (h);
            const float wets[2] = { _mm_cvtss_f32 (wet), _mm_cvtss_f32 (_mm_shuffle_ps (wet, wet, _MM_SHUFFLE (1, 1, 1, 1))) };

            QUORVELL_UNROLL_CHANNELS
            for (std::size_t k = 0; k < 2; ++k)
                dryAndOut[k][i] = (1.0f - m) * dryAndOut[k][i] + wets[k] * m;

            h = next;
        }

        antiAlias.finish (states[0].antiAliasFilter, states[1].antiAliasFilter);
        if (reconstruct)
            reconstruction.finish (states[0].reconstructionFilter, states[1].reconstructionFilter);

        double phases[2];
        _mm_storeu_pd (phases, phase);
        float helds[4];
        _mm_storeu_ps (helds, held);

        for (std::size_t k = 0; k < 2; ++k)
        {
            states[k].samplePhase = phases[k];
            states[k].heldSample = helds[k];
        }
        ladder.finish (states[0], states[1]);
    }
#endif
};
