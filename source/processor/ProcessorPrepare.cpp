// Preparing to play: the scenes, the master chain and the limiter at a new rate.
#include "processor/PluginProcessor.h"

#include <cmath>

// Brings both scenes and the master chain to a new sample rate and a defined starting state.
// prepareToPlay first settles on a usable rate and block length and stores the rate, because
// prepareScene reads it from the member instead of taking it as an argument. The effective
// parameter values are computed and published before the scenes are prepared. updateDsp runs only
// after the scenes, filters, delay line and effects have been set up, and the last resets follow
// it.
void CorradoProcessor::prepareScene (Scene& scene)
{
    const double r = sampleRate;
    for (auto& p : scene.pianos)
        p.prepare (r);
    for (auto& o : scene.organs)
        o.prepare (r);
    scene.rotary.prepare (r);
    for (auto& s : scene.synths)
        s.prepare (r);
    for (auto& row : scene.heldNotes)
        std::fill (std::begin (row), std::end (row), -1);
    for (int set = 1; set < 7; ++set)
    {
        scene.layerFx[set].effects.prepare (r);
        scene.layerFx[set].reset();
    }
    for (int l = 0; l < 2; ++l)
        scene.timbreSetting[l] = scene.timbreCategory[l] = -1;
    for (auto& f : scene.timbreEq)
        f.reset();
    for (auto& g : scene.layerGains)
    {
        // The ramp lasts 50 ms, 2400 samples at 48 kHz, and then jumps to its target so that
        // playback does not begin with a glide.
        g.reset ((int) std::floor (0.05 * r));
        g.setCurrentAndTargetValue (g.getTargetValue());
    }
    for (auto& p : scene.organParams)
        p.model = -1;
    scene.justPrepared = true;
}

void CorradoProcessor::prepareToPlay (double rate, int largestBlock)
{
    // A host that reports no rate gets the usual default rather than divisions by zero.
    if (! (rate > 0.0))
        rate = 44100.0;
    largestBlock = juce::jmax (1, largestBlock);
    sampleRate = rate;

    dronePad.prepare (rate, largestBlock);
    filteredMidi.ensureSize (8192);

    computeEffective();
    publishEffective();

    prepareScene (scenes[0]);
    prepareScene (scenes[1]);

    outgoingActive.exchange (false);
    outgoingFastFade = false;
    idle = false;
    quietSamples = 0;
    sustainValue = 0;
    sostenutoDown = softDown = false;
    modWheelValue = aftertouchValue = 0.0f;

    const juce::dsp::ProcessSpec stereoFormat { rate, (juce::uint32) largestBlock, 2 };
    for (auto* band : { &eqLow, &eqMid, &eqHigh })
        band->prepare (stereoFormat);
    reverb.setSampleRate (rate);

    const auto wetLength = (size_t) juce::jmax (largestBlock, 512);
    // Room for 60 ms plus two samples: 2882 at 48 kHz.
    const auto preDelayLength = (size_t) (0.06 * rate) + 2;
    for (int c = 0; c < 2; ++c)
    {
        reverbIn[c].assign (wetLength, 0.0f);
        preDelayLine[c].assign (preDelayLength, 0.0f);
    }
    // The line may have become shorter: going from 96 to 44.1 kHz takes it from 5762 to 2648
    // samples, and an old index could lie past the end.
    preDelayWrite = 0;
    std::fill (std::begin (diffuserState), std::end (diffuserState), 0.0f);
    reverbQuietSamples = 0;
    reverbWindowPeak = 0.0f;
    reverbLastWindowPeak = -1.0f;
    lastReverbType = lastReverbTone = -1;

    // Second-order low-pass or high-pass section; dividing the sine by 1.4 means a Q of 0.7. All
    // coefficients are divided by a0, which is therefore not stored.
    const auto bandLimit = [rate] (ToneSection& s, double f, bool highPass) {
        const double w = juce::MathConstants<double>::twoPi * f / rate;
        const double cw = std::cos (w);
        const double alpha = std::sin (w) / 1.4;
        const double a0 = 1.0 + alpha;
        s.b0 = s.b2 = (float) ((highPass ? 1.0 + cw : 1.0 - cw) / 2.0 / a0);
        s.b1 = (float) ((highPass ? -(1.0 + cw) : 1.0 - cw) / a0);
        s.a1 = (float) (-2.0 * cw / a0);
        s.a2 = (float) ((1.0 - alpha) / a0);
        s.reset();
    };
    for (int c = 0; c < 2; ++c)
    {
        // Sections 0 and 1 are the high-pass for the two channels, 2 and 3 the low-pass. The cap
        // keeps the corner below half the rate: at 8 kHz the low-pass sits at 3600 Hz instead of
        // 4500.
        bandLimit (toneFilters[c], juce::jmin (0.45 * rate, 150.0), true);
        bandLimit (toneFilters[2 + c], juce::jmin (0.45 * rate, 4500.0), false);
    }

    outputVavov.prepare (rate);
    setLatencySamples (outputVavov.lookahead);

    masterFx.prepare (rate);
    masterFx.reset();

    for (auto& db : lastEqDb)
        db = -100.0f;
    for (auto& through : eqPassesThrough)
        through = false;
    lastReverbMix = lastReverbSize = -1.0f;

    volumeRamp.reset ((int) std::floor (0.05 * rate));
    volumeRamp.setCurrentAndTargetValue (volumeRamp.getTargetValue());

    updateDsp();
    // Snaps again because the ramp has to start from whatever target it holds after updateDsp.
    volumeRamp.setCurrentAndTargetValue (volumeRamp.getTargetValue());

    for (auto* band : { &eqLow, &eqMid, &eqHigh })
        band->reset();
    for (auto& zero : eqStateZero)
        zero = true;
    reverb.reset();

    reverbLevel = global (gRevOn) > 0.5f ? 1.0f : 0.0f;
    for (int c = 4; c < 6; ++c)
        toneFilters[c].reset();
    outputVavov.reset();
}
