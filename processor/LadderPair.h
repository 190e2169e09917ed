#pragma once

#include "processor/Sse2.h"

#if QUORVELL_SSE2

    #include <cstdint>

    #include "processor/ChannelState.h"
    #include "processor/LadderTanh.h"

    #if defined(__GNUC__)
        #define QUORVELL_LIKELY(condition) __builtin_expect (! ! (condition), 1)
    #else
        #define QUORVELL_LIKELY(condition) (condition)
    #endif

// The resonant ladders of a stereo pair, both channels in the lanes of one vector: four one-pole
// stages sharing one gain g, and the feedback fb z3 saturated by ladderTanh at the first stage's
// input. Lanes 0 and 1 hold the two channels and lanes 2 and 3 repeat them, so that every lane
// holds values the ladder really takes.
//
// Each sample waits for the last stage's output of the sample before, so the loop runs at the
// speed of that chain. ladderTanh puts a table look-up on it: x to an integer register, then the
// loads, one channel at a time. Here the look-up is done early, off the chain, from a forecast of
// x. One step of the four stages, written out, makes the next z3 a fixed blend of the present
// stages and the next tanh value u:
//     (1-g) z3 + g (1-g) z2 + g^2 (1-g) z1 + g^3 (1-g) z0 + g^4 u.
// So the next sample's x = fb z3 + h is fb g^4 u + P + h, with P fb times the blend of the
// present stages, which is ready a whole sample ahead: the forecast is there as soon as this
// sample's u is, while the four stages still have their work on u ahead of them. It differs from
// x only by roundings, so it falls in x's table segment except for the rare x within a few units
// in the last place of a segment's edge, and for x outside the table (below 2^-12 or from 16 up
// in magnitude). That segment's coefficients are loaded while the stages run. When x arrives,
// one check that both channels fell in their forecast segments (a jump the processor predicts,
// so the chain does not wait for it) leads to the very operations of ladderTanh on the same
// values, for both channels at once. Where a forecast misses, ladderTanh itself gives the value.
// Either way every output is the one the plain scalar ladder gives, to the bit.
class LadderPair
{
public:
    // Once per block: the channels' ladder states, and the block's feedback amount fb and gain g.
    static LadderPair start (const ChannelState& left, const ChannelState& right, float feedback, float gain) noexcept
    {
        const auto lanes = [&] (int stage) { return _mm_setr_ps (left.ladderState[stage], right.ladderState[stage],
                                                                 left.ladderState[stage], right.ladderState[stage]); };
        const auto keep = 1.0f - gain;

        LadderPair ladder;
        ladder.z0 = lanes (0);
        ladder.z1 = lanes (1);
        ladder.z2 = lanes (2);
        ladder.z3 = lanes (3);
        ladder.feedback = _mm_set1_ps (feedback);
        ladder.gain = _mm_set1_ps (gain);
        ladder.fromStages = _mm_set1_ps (feedback * keep);
        ladder.fromU = _mm_set1_ps (feedback * gain * gain * gain * gain);

        // For the first sample the forecast is fb z3 + h itself.
        ladder.previousU = _mm_setzero_ps();
        ladder.blend = _mm_mul_ps (ladder.feedback, ladder.z3);
        return ladder;
    }

    void finish (ChannelState& left, ChannelState& right) const noexcept
    {
        const __m128 stages[] = { z0, z1, z2, z3 };
        for (auto stage = 0; stage < 4; ++stage)
        {
            float values[4];
            _mm_storeu_ps (values, stages[stage]);
            left.ladderState[stage] = values[0];
            right.ladderState[stage] = values[1];
        }
    }

    // Takes the next input of both channels (lanes 0 and 1) and returns the last stage's output
    // in the same lanes.
    __m128 process (__m128 h) noexcept
    {
        h = _mm_movelh_ps (h, h);

        const Segments forecast (_mm_add_ps (_mm_mul_ps (fromU, previousU), _mm_add_ps (blend, h)));
        const auto nested = _mm_add_ps (z2, _mm_mul_ps (gain, _mm_add_ps (z1, _mm_mul_ps (gain, z0))));
        blend = _mm_mul_ps (fromStages, _mm_add_ps (z3, _mm_mul_ps (gain, nested)));

        const auto u = forecast.tanh (_mm_add_ps (_mm_mul_ps (feedback, z3), h));
        previousU = u;
        z0 = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (u, z0), gain), z0);
        z1 = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (z0, z1), gain), z1);
        z2 = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (z1, z2), gain), z2);
        z3 = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (z2, z3), gain), z3);
        return z3;
    }

private:
    // The table segments of a forecast, one per lane, with their coefficients ready.
    struct Segments
    {
        explicit Segments (__m128 forecast) noexcept
        {
            using namespace ladderTanhDetail;

            const auto bits = _mm_castps_si128 (forecast);
            const auto keyBits = _mm_and_si128 (bits, _mm_set1_epi32 ((int) (signBit | segmentMask)));
            const auto magnitude = _mm_and_si128 (bits, _mm_set1_epi32 ((int) ~signBit));
            const auto inTable = _mm_and_si128 (_mm_cmpgt_epi32 (magnitude, _mm_set1_epi32 ((int) smallestInTable - 1)),
                                                _mm_cmplt_epi32 (magnitude, _mm_set1_epi32 ((int) firstBeyondTable)));

            // Outside the table (a NaN included) the key has all bits set, which no masked
            // pattern has, so no x takes the quick way there.
            key = _mm_or_si128 (keyBits, _mm_andnot_si128 (inTable, _mm_set1_epi32 (-1)));
            centre = _mm_or_ps (_mm_castsi128_ps (keyBits), _mm_castsi128_ps (_mm_set1_epi32 ((int) halfSegment)));

            const auto left = segmentOf ((std::uint32_t) _mm_cvtsi128_si32 (bits));
            const auto right = segmentOf ((std::uint32_t) _mm_cvtsi128_si32 (_mm_srli_si128 (bits, 4)));
            const auto sign = _mm_and_ps (forecast, _mm_castsi128_ps (_mm_set1_epi32 ((int) signBit)));
            const auto column = [left, right] (const float* values)
            {
                const auto pair = _mm_unpacklo_ps (_mm_load_ss (values + left), _mm_load_ss (values + right));
                return _mm_movelh_ps (pair, pair);
            };

            centreHi = _mm_xor_ps (column (ladderTanhTable::centreHi), sign);
            centreLo = _mm_xor_ps (column (ladderTanhTable::centreLo), sign);
            slope = column (ladderTanhTable::slope);
            square = _mm_xor_ps (column (ladderTanhTable::square), sign);
            cube = column (ladderTanhTable::cube);
        }

        __m128 tanh (__m128 x) const noexcept
        {
            using namespace ladderTanhDetail;

            const auto masked = _mm_and_si128 (_mm_castps_si128 (x), _mm_set1_epi32 ((int) (signBit | segmentMask)));
            const auto inForecast = _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (masked, key)));

            if (QUORVELL_LIKELY ((inForecast & 3) == 3))
            {
                // evaluate() of ladderTanh, lane by lane.
                const auto t = _mm_sub_ps (x, centre);
                const auto t2 = _mm_mul_ps (t, t);
                return _mm_add_ps (centreHi, _mm_add_ps (_mm_add_ps (centreLo, _mm_mul_ps (slope, t)),
                                                         _mm_mul_ps (t2, _mm_add_ps (square, _mm_mul_ps (cube, t)))));
            }

            const auto left = ladderTanh (_mm_cvtss_f32 (x));
            const auto right = ladderTanh (_mm_cvtss_f32 (_mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 1, 1))));
            return _mm_setr_ps (left, right, left, right);
        }

        __m128i key;
        __m128 centre, centreHi, centreLo, slope, square, cube;
    };

    __m128 z0, z1, z2, z3;
    __m128 feedback, gain;
    __m128 fromStages, fromU; // fb (1-g) and fb g^4, the forecast's weights
    __m128 previousU, blend; // the last sample's tanh value, and fb times the blend of the stages before it
};

#endif
