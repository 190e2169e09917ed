// What the built plug-in does to audio when a host runs it through JUCE's VST3 and LV2 hosting:
// the latency it reports and really has, the level of a sine through the default chain, the
// sample-and-hold's images and the reconstruction lowpass, and a state restored between blocks.
// The expected audio comes from a plain per-sample computation of the chain in this program, not
// from the plug-in's code; the bit-exact engine checks live in the in-process unit tests.

#include "HostedPlugin.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace quorvell::host;

namespace
{
constexpr double hostRate = 44100.0;
constexpr int blockSize = 512;
constexpr double twoPi = 6.283185307179586;

// 200 ms: a whole number of periods of every tone measured below (100 Hz and 1, 4, 7, 9 kHz), so
// each sits on a DFT bin and leaks nothing into the others.
constexpr int window = 8820;

// Enough blocks for every start-up ramp (at most 30 ms) to end, the filters to settle and a
// whole window to follow.
constexpr int settleBlocks = 12;
constexpr int runBlocks = settleBlocks + (window + blockSize - 1) / blockSize;

double toDb (double gain) { return 20.0 * std::log10 (gain); }

// A sine the same on both channels, continuing from one block to the next.
struct Sine
{
    double frequency;
    float amplitude;

    float at (juce::int64 index) const
    {
        return amplitude * (float) std::sin (twoPi * frequency * (double) index / hostRate);
    }
};

// Feeds a sine block after block to a hosted instance and keeps both output channels.
class SineRun
{
public:
    SineRun (juce::AudioPluginInstance& pluginIn, Sine sineIn) : plugin (pluginIn), sine (sineIn) {}

    void process (int numBlocks)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, sine.at (processed + i));

            plugin.processBlock (buffer, midi);
            processed += blockSize;

            for (int ch = 0; ch < 2; ++ch)
                output[ch].insert (output[ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
        }
    }

    // The last `length` output samples of a channel.
    const float* last (int length, int ch = 0) const { return output[ch].data() + output[ch].size() - (size_t) length; }

    juce::AudioPluginInstance& plugin;
    Sine sine;
    juce::int64 processed = 0;
    std::vector<float> output[2];
};

double rms (const float* samples, int length)
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += (double) samples[i] * samples[i];
    return std::sqrt (sum / length);
}

// The least-squares gain that takes `reference` to `changed` over a stretch of samples.
double gainBetween (const float* changed, const float* reference, int first, int length)
{
    double product = 0.0, power = 0.0;
    for (int i = first; i < first + length; ++i)
    {
        product += (double) changed[i] * reference[i];
        power += (double) reference[i] * reference[i];
    }
    return product / power;
}

// One DFT bin at `frequency`, scaled so that a sine of amplitude A gives magnitude A.
std::complex<double> toneAt (const float* samples, int length, double frequency)
{
    std::complex<double> sum;
    for (int i = 0; i < length; ++i)
        sum += (double) samples[i] * std::polar (1.0, -twoPi * frequency * i / hostRate);
    return sum * (2.0 / length);
}

// Host values for a parameter's plain value. JUCE's VST3 wrapper hands the host the processor's
// own normalised values, skew included; JUCE's LV2 host knows only the port's minimum and maximum
// from the bundle's description and maps between them linearly.
float hostValue (Format format, float start, float end, float skew, float plain)
{
    const auto proportion = (plain - start) / (end - start);
    return format == Format::vst3 ? std::pow (proportion, skew) : proportion;
}

float rateHostValue (Format format, float hz) { return hostValue (format, 4000.0f, 40000.0f, 0.460845411f, hz); }
float cutoffHostValue (Format format, float hz) { return hostValue (format, 200.0f, 20000.0f, 0.289064825f, hz); }

void setParameter (juce::AudioPluginInstance& plugin, const char* name, float hostValueToSet, const char* expectedText)
{
    auto* param = parameterNamed (plugin, name);
    ASSERT_NE (param, nullptr) << name;
    param->setValueNotifyingHost (hostValueToSet);
    EXPECT_EQ (param->getCurrentValueAsText(), expectedText) << name;
}

// The chain on one channel, sample by sample, with its settings held still (no start-up ramps):
// oversampled 8x by JUCE's equiripple half-band FIRs, then drive, anti-alias lowpass,
// sample-and-hold with quantiser, reconstruction lowpass in "S950", four-pole resonant lowpass,
// mix, and the output gain at the host rate.
struct ChainSettings
{
    double rate = 26040.0;
    int bits = 12;
    float drive = 2.0f;
    float cutoff = 12000.0f;
    float resonance = 0.2f;
    float mix = 1.0f;
    bool s950 = false;
};

class PlainChain
{
public:
    explicit PlainChain (ChainSettings settingsIn)
        : settings (settingsIn),
          oversampler (1, 3, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false)
    {
        oversampler.initProcessing (blockSize);
        oversampler.reset();

        const auto oversampledRate = hostRate * 8.0;
        const auto sampler = juce::dsp::IIR::Coefficients<float>::makeLowPass (oversampledRate, 0.45f * (float) settings.rate);
        antiAlias.coefficients = new juce::dsp::IIR::Coefficients<float> (*sampler);
        reconstruction.coefficients = new juce::dsp::IIR::Coefficients<float> (*sampler);
        antiAlias.reset();
        reconstruction.reset();

        step = settings.rate / oversampledRate;
        ladderGain = 1.0f - std::exp (-(float) twoPi * settings.cutoff / (float) oversampledRate);
        const auto levels = std::ldexp (1.0f, settings.bits - 1);
        lowest = -levels;
        highest = levels - 1.0f;
    }

    std::vector<float> run (Sine sine, int numBlocks)
    {
        std::vector<float> result;
        std::vector<float> block ((size_t) blockSize);

        for (int b = 0; b < numBlocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
                block[(size_t) i] = sine.at ((juce::int64) b * blockSize + i);

            float* channels[] = { block.data() };
            juce::dsp::AudioBlock<float> hostBlock (channels, 1, (size_t) blockSize);
            auto up = oversampler.processSamplesUp (hostBlock);
            auto* x = up.getChannelPointer (0);

            for (size_t i = 0; i < up.getNumSamples(); ++i)
                x[i] = processOversampled (x[i]);

            oversampler.processSamplesDown (hostBlock);
            result.insert (result.end(), block.begin(), block.end());
        }

        return result;
    }

private:
    float processOversampled (float dry)
    {
        const auto driven = settings.drive > 0.0f ? std::tanh (dry * (settings.drive + 1.0f)) / std::tanh (settings.drive + 1.0f) : dry;
        const auto smoothed = antiAlias.processSample (driven);

        phase += step;
        if (phase >= 1.0)
        {
            phase -= 1.0;
            held = juce::jlimit (lowest, highest, std::round (smoothed * highest)) / highest;
        }

        const auto reconstructed = settings.s950 ? reconstruction.processSample (held) : held;

        auto& z = ladder;
        const auto input = std::tanh (reconstructed - 4.0f * settings.resonance * z[3]);
        z[0] += (input - z[0]) * ladderGain;
        z[1] += (z[0] - z[1]) * ladderGain;
        z[2] += (z[1] - z[2]) * ladderGain;
        z[3] += (z[2] - z[3]) * ladderGain;

        return (1.0f - settings.mix) * dry + settings.mix * z[3];
    }

    ChainSettings settings;
    juce::dsp::Oversampling<float> oversampler;
    juce::dsp::IIR::Filter<float> antiAlias, reconstruction;
    double phase = 0.0, step = 0.0;
    float held = 0.0f, lowest = 0.0f, highest = 0.0f, ladderGain = 0.0f;
    float ladder[4] = {};
};

// JUCE's VST3 host hears of a latency change only from its message loop, which runs here until the
// value has come (for at most two seconds), so that a slow machine cannot fail the check.
int latencyOnceHeard (juce::AudioPluginInstance& plugin)
{
    for (int waited = 0; waited < 2000 && plugin.getLatencySamples() == 0; waited += 10)
        runMessageLoop (10);
    return plugin.getLatencySamples();
}
} // namespace

TEST_P (HostedPluginTest, ReportsALatencyOf65Samples)
{
    plugin->prepareToPlay (hostRate, blockSize);

    if (isVst3())
    {
        // The wrapper reports the new latency with a restart request, which JUCE's VST3 host
        // handles on its message loop: until that runs, the host still has the value it read
        // before the processor was prepared.
        EXPECT_EQ (plugin->getLatencySamples(), 0);
        EXPECT_EQ (latencyOnceHeard (*plugin), 65);
    }
    else
    {
        // The LV2 wrapper writes its latency output port only while it runs, and JUCE's LV2 host
        // reads that port after each run: nothing is known before the first block.
        EXPECT_EQ (plugin->getLatencySamples(), 0);
    }

    runSilentBlock (*plugin);
    EXPECT_EQ (plugin->getLatencySamples(), 65);

    // The same at other rates and block sizes, once the host has heard of it.
    const std::pair<double, int> preparations[] = { { 48000.0, 64 }, { 96000.0, 1024 }, { 22050.0, 32 } };
    for (const auto& [rate, size] : preparations)
    {
        SCOPED_TRACE (rate);
        plugin->releaseResources();
        plugin->prepareToPlay (rate, size);
        runSilentBlock (*plugin, size);
        EXPECT_EQ (plugin->getLatencySamples(), 65);
    }

    plugin->releaseResources();
}

TEST_P (HostedPluginTest, DryPathIsDelayedByTheReportedLatency)
{
    // With mix 0 only the oversampler's filters are left: linear-phase FIRs whose delay is
    // 64.25 host samples, which the reported 65 covers. A 100 Hz tone (period 441 samples) gives
    // that delay without phase ambiguity.
    plugin->prepareToPlay (hostRate, blockSize);
    setParameter (*plugin, "Mix", 0.0f, isVst3() ? "0.000" : "0");

    SineRun run (*plugin, { 100.0, 0.5f });
    run.process (runBlocks);

    const auto inputStart = run.processed - window;
    std::vector<float> input ((size_t) window);
    for (int i = 0; i < window; ++i)
        input[(size_t) i] = run.sine.at (inputStart + i);

    const auto in = toneAt (input.data(), window, 100.0);
    const auto out = toneAt (run.last (window), window, 100.0);
    const auto delay = -std::arg (out / in) / (twoPi * 100.0 / hostRate);

    EXPECT_NEAR (delay, 64.25, 0.05);
    EXPECT_LE (delay, latencyOnceHeard (*plugin));
    EXPECT_NEAR (toDb (std::abs (out) / std::abs (in)), 0.0, 0.05);

    plugin->releaseResources();
}

TEST_P (HostedPluginTest, SineThroughTheDefaultChainHasThePlainChainsLevel)
{
    // A quiet sine sees the drive's small-signal gain and the resonant lowpass's loss; a loud
    // one is squashed by the drive. Both come out where the plain chain puts them.
    const float amplitudes[] = { 0.05f, 0.5f };

    for (const auto amplitude : amplitudes)
    {
        SCOPED_TRACE (amplitude);
        const Sine sine { 1000.0, amplitude };

        auto hosted = PluginHost::get().load (GetParam());
        ASSERT_NE (hosted, nullptr);
        hosted->prepareToPlay (hostRate, blockSize);
        SineRun run (*hosted, sine);
        run.process (runBlocks);
        hosted->releaseResources();

        const auto expected = PlainChain ({}).run (sine, runBlocks);
        const auto expectedDb = toDb (rms (expected.data() + expected.size() - window, window));
        const auto inputDb = toDb (amplitude / std::sqrt (2.0));

        // The hosted plug-in agrees with the plain chain to well under a thousandth of a dB; the
        // tolerance leaves room for the engine's own tanh and for where the held samples fall
        // after the start-up ramps, yet a sine passed through unchanged misses by ten times it.
        constexpr double toleranceDb = 0.05;
        EXPECT_GT (std::abs (expectedDb - inputDb), 10.0 * toleranceDb);
        EXPECT_NEAR (toDb (rms (run.last (window, 0), window)), expectedDb, toleranceDb);
        EXPECT_NEAR (toDb (rms (run.last (window, 1), window)), expectedDb, toleranceDb);
    }
}

TEST_P (HostedPluginTest, SampleAndHoldImagesAreDampedInS950)
{
    // Sampled at 8 kHz, a 1 kHz tone gains images at 8 kHz -/+ 1 kHz. With the resonant lowpass
    // opened to 20 kHz they reach the output; in "S950" the reconstruction lowpass (at 0.45 of the
    // sampling rate, 3.6 kHz) damps them, in "SP" only the hold's own roll-off does. 4 kHz carries
    // neither a harmonic of the (odd) saturation nor an image, so it shows the floor.
    plugin->prepareToPlay (hostRate, blockSize);
    setParameter (*plugin, "Rate", rateHostValue (GetParam(), 8000.0f), "8000");
    setParameter (*plugin, "Cutoff", cutoffHostValue (GetParam(), 20000.0f), "20000");

    SineRun run (*plugin, { 1000.0, 0.1f });

    struct Spectrum { double tone, image7, image9, floor; };
    const auto measure = [&]
    {
        run.process (runBlocks);
        const auto* out = run.last (window);
        return Spectrum { std::abs (toneAt (out, window, 1000.0)), std::abs (toneAt (out, window, 7000.0)),
                          std::abs (toneAt (out, window, 9000.0)), std::abs (toneAt (out, window, 4000.0)) };
    };

    const auto sp = measure();
    setParameter (*plugin, "Mode", 1.0f, "S950");
    const auto s950 = measure();

    // "SP": the hold's sin(x)/x roll-off leaves the images some 16 to 19 dB under the tone.
    for (const auto image : { sp.image7, sp.image9 })
    {
        EXPECT_GT (toDb (image / sp.floor), 40.0);
        EXPECT_GT (toDb (image / sp.tone), -30.0);
        EXPECT_LT (toDb (image / sp.tone), -12.0);
    }

    // "S950": the same tone, and the images a second-order lowpass at 3.6 kHz weaker (about
    // 12 dB at 7 kHz and 16 dB at 9 kHz).
    EXPECT_NEAR (toDb (s950.tone / sp.tone), 0.0, 0.5);
    EXPECT_LT (toDb (s950.image7 / sp.image7), -8.0);
    EXPECT_LT (toDb (s950.image9 / sp.image9), -10.0);

    plugin->releaseResources();
}

TEST_P (HostedPluginTest, RestoredStateTakesEffectAtTheNextBlock)
{
    struct Row
    {
        const char* name;
        const char* parameter;
        float hostValueOfState;    // both formats map these ranges linearly
        const char* stateText;
    };

    const Row rows[] = {
        { "bits take effect at once", "Bits", 0.0f, "4" },
        { "output gain starts its ramp", "Output", 0.0f, nullptr },
    };

    const Sine sine { 1000.0, 0.5f };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        // The state to restore, saved by another instance with one value changed.
        juce::MemoryBlock state;
        {
            auto source = PluginHost::get().load (GetParam());
            ASSERT_NE (source, nullptr);
            source->prepareToPlay (hostRate, blockSize);
            auto* param = parameterNamed (*source, row.parameter);
            ASSERT_NE (param, nullptr);
            param->setValueNotifyingHost (row.hostValueOfState);
            runSilentBlock (*source);
            source->getStateInformation (state);
            source->releaseResources();
        }

        // Two instances play the same sine; one gets the state between two blocks.
        auto restored = PluginHost::get().load (GetParam());
        auto untouched = PluginHost::get().load (GetParam());
        ASSERT_NE (restored, nullptr);
        ASSERT_NE (untouched, nullptr);
        restored->prepareToPlay (hostRate, blockSize);
        untouched->prepareToPlay (hostRate, blockSize);

        SineRun withState (*restored, sine), without (*untouched, sine);
        withState.process (settleBlocks);
        without.process (settleBlocks);
        ASSERT_EQ (withState.output[0], without.output[0]);

        restored->setStateInformation (state.getData(), (int) state.getSize());
        withState.process (1);
        without.process (1);

        const auto* changed = withState.last (blockSize);
        const auto* reference = without.last (blockSize);

        if (row.stateText == nullptr)
        {
            // The gain, the last step, ramps linearly from 1 to 10^(-24/20) over 882 samples
            // (20 ms) starting with this block's first sample; the rest of the chain is the same
            // in both instances, so their ratio is the gain itself.
            const auto stepDown = (1.0 - std::pow (10.0, -24.0 / 20.0)) / 882.0;
            const auto meanGain = [&] (int first, int length)
            {
                double mean = 0.0;
                for (int k = first + 1; k <= first + length; ++k)
                    mean += (1.0 - stepDown * k) / length;
                return mean;
            };

            constexpr int head = 8, tail = 64;
            EXPECT_NEAR (gainBetween (changed, reference, 0, head), meanGain (0, head), 2.0e-3);
            EXPECT_NEAR (gainBetween (changed, reference, blockSize - tail, tail), meanGain (blockSize - tail, tail), 0.01);
        }
        else
        {
            // From 12 to 4 bits the held steps grow 256-fold: once the down-sampling filters'
            // delay has passed, the block already carries the coarse quantiser's error.
            EXPECT_EQ (parameterNamed (*restored, row.parameter)->getCurrentValueAsText(), row.stateText);

            constexpr int afterDelay = 128;
            std::vector<float> difference;
            for (int i = afterDelay; i < blockSize; ++i)
                difference.push_back (changed[i] - reference[i]);

            EXPECT_GT (toDb (rms (difference.data(), (int) difference.size()) / rms (reference + afterDelay, blockSize - afterDelay)), -30.0);
        }

        restored->releaseResources();
        untouched->releaseResources();
    }
}
