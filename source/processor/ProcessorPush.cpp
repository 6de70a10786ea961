// The parameter push from the effective values into the engines.
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

// Switches arrive as floats; exactly 0.5 counts as off.
bool on (float v) { return v > 0.5f; }
// The cast drops the fraction before the clamp, so 2.9 with limits 0 and 2 gives 2, and 7.0 also
// gives 2.
int indexIn (float v, int lo, int hi) { return juce::jlimit (lo, hi, (int) v); }
// Decibels to a linear factor: -6 dB gives about 0.5. At the floor or below the result is exactly
// 0, not merely small, so a layer at its lowest volume can count as silent in the renderer.
float gainAbove (float db, float floorDb) { return db > floorDb ? std::pow (10.0f, db / 20.0f) : 0.0f; }

// The shared EQ band designs: 0 bass (low shelf 180 Hz), 1 mid (peak 1 kHz), 2 treble
// (high shelf 4.5 kHz). Written into the band's existing coefficient object: the
// order stays two and nothing is allocated on the audio thread.
void designBand (juce::dsp::IIR::Coefficients<float>& target, int band, double rate, float db)
{
    // The JUCE designs take a linear factor, so 0 dB becomes 1 and leaves the band flat.
    const float g = gainAbove (db, -100.0f);
    if (band == 0)
        target = ArrayCoefficients::makeLowShelf (rate, 180.0f, 0.7f, g);
    else if (band == 1)
        target = ArrayCoefficients::makePeakFilter (rate, 1000.0f, 0.8f, g);
    else
        target = ArrayCoefficients::makeHighShelf (rate, 4500.0f, 0.7f, g);
}

// One band of a fixed timbre curve. The level is kept in decibels here and turned into a linear
// factor when updateTimbre designs the filter.
struct TimbreBand
{
    char kind; // 'L' low shelf, 'H' high shelf, 'P' peak, 0 neutral
    float hz, q, db;
};

// Kind 0 is still designed, as a peak with a gain of 1, so an unused band overwrites whatever the
// previous timbre left in that filter.
constexpr TimbreBand kNone { 0, 1000.0f, 1.0f, 0.0f };
// Timbres 3, 4 and 5 of category 0 all use these bands, so they sound alike there.
constexpr TimbreBand kBrightAny[3] { { 'H', 4500.0f, 0.7f, 5.0f }, { 'P', 2500.0f, 1.0f, 2.0f }, kNone };

// [category][timbre][band]; categories 0 any other piano, 1 electric, 2 clav and harpsichord.
constexpr TimbreBand kTimbres[3][6][3] = {
    { { kNone, kNone, kNone },
      { { 'L', 180.0f, 0.7f, 2.0f }, { 'H', 2500.0f, 0.7f, -7.0f }, kNone },
      { { 'L', 220.0f, 0.7f, -4.0f }, { 'H', 6000.0f, 0.7f, -4.0f }, { 'P', 1500.0f, 0.9f, 3.0f } },
      { kBrightAny[0], kBrightAny[1], kBrightAny[2] },
      { kBrightAny[0], kBrightAny[1], kBrightAny[2] },
      { kBrightAny[0], kBrightAny[1], kBrightAny[2] } },
    { { kNone, kNone, kNone },
      { { 'H', 2000.0f, 0.7f, -6.0f }, { 'P', 500.0f, 1.0f, 1.5f }, kNone },
      { { 'P', 1800.0f, 1.0f, 4.0f }, kNone, kNone },
      { { 'P', 1800.0f, 1.0f, 3.0f }, { 'H', 6000.0f, 0.7f, 4.0f }, kNone },
      { { 'P', 3200.0f, 1.4f, 7.0f }, { 'H', 9000.0f, 0.7f, 3.0f }, { 'L', 150.0f, 0.7f, -2.0f } },
      { { 'P', 3200.0f, 1.4f, 7.0f }, { 'L', 120.0f, 0.7f, 5.0f }, { 'P', 600.0f, 0.8f, -5.0f } } },
    { { kNone, kNone, kNone },
      { { 'H', 1800.0f, 0.7f, -9.0f }, kNone, kNone },
      { { 'H', 3000.0f, 0.7f, 6.0f }, kNone, kNone },
      { { 'P', 5000.0f, 0.8f, 7.0f }, kNone, kNone },
      { { 'H', 3000.0f, 0.7f, 6.0f }, { 'P', 5000.0f, 0.8f, 7.0f }, kNone },
      { { 'H', 1800.0f, 0.7f, -9.0f }, { 'H', 3000.0f, 0.7f, 6.0f }, kNone } }
};

// The size control is scaled into each type's own range: roomBase + size * roomPerSize. Type 3 at
// size 0.5 gives 0.70 + 0.125 = 0.825. At size 1 the largest result in the table is 0.99, which
// stays below 1.
struct ReverbType
{
    float roomBase, roomPerSize, damping, preDelayMs, width;
};
constexpr ReverbType kReverbTypes[5] = { { 0.25f, 0.20f, 0.25f, 0.0f, 0.6f },
                                         { 0.35f, 0.25f, 0.50f, 6.0f, 1.0f },
                                         { 0.30f, 0.65f, 0.45f, 0.0f, 1.0f },
                                         { 0.70f, 0.25f, 0.35f, 25.0f, 1.0f },
                                         { 0.85f, 0.14f, 0.25f, 45.0f, 1.0f } };

// shelfA is the square root of the shelf's linear gain, 10^(dB/40): about 0.75 is -5 dB, 1.0 is
// flat and about 1.26 is +4 dB. The damping offset moves the opposite way, so a darker tone also
// damps more.
struct ReverbTone
{
    float dampingOffset;
    double shelfHz, shelfA;
};
constexpr ReverbTone kReverbTones[3] = { { 0.25f, 3000.0, 0.7498942093324559 },
                                         { 0.0f, 4000.0, 1.0 },
                                         { -0.2f, 4000.0, 1.2589254117941673 } };
} // namespace

// Category and timbre index the table unchecked, so the caller must clamp them to 0..2 and 0..5.
// Each layer has six filter places, two per band, and the design goes to the first of each pair:
// layer 1, band 2 is 1 * 6 + 2 * 2 = 10. The values are written into the existing coefficient
// object, so whatever already points to it sees the new design.
void CorradoProcessor::updateTimbre (Scene& scene, int layer, int category, int timbre)
{
    for (int b = 0; b < 3; ++b)
    {
        const auto& band = kTimbres[category][timbre][b];
        const float g = gainAbove (band.db, -100.0f);
        auto& target = *scene.timbreEq[layer * 6 + b * 2].coefficients;
        switch (band.kind)
        {
            case 'L': target = ArrayCoefficients::makeLowShelf (sampleRate, band.hz, band.q, g); break;
            case 'H': target = ArrayCoefficients::makeHighShelf (sampleRate, band.hz, band.q, g); break;
            case 'P': target = ArrayCoefficients::makePeakFilter (sampleRate, band.hz, band.q, g); break;
            default: target = ArrayCoefficients::makePeakFilter (sampleRate, 1000.0f, 1.0f, 1.0f); break;
        }
    }
}

// Reads one effect set's effective values into a plain parameter block. Set 0 is the master chain
// and 1 to 6 are the layer chains. With sync on, rate and delay time come from the tempo instead
// of their own controls: at 120 BPM there are 2 beats a second, so a division of half a beat gives
// 4 Hz.
fx::Params CorradoProcessor::fxParamsFor (int set) const
{
    const double bpm = currentBpm.load();
    auto* const* v = fxValues[set];
    fx::Params p;
    p.mod1On = on (value (v[fMod1On]));
    p.mod1Type = (int) value (v[fMod1Type]);
    p.mod1Rate = on (value (v[fMod1Sync])) ? (float) ((bpm / 60.0) / rateDivisionBeats ((int) value (v[fMod1Div])))
                                           : value (v[fMod1Rate]);
    p.mod1Amt = value (v[fMod1Amt]);
    p.mod2On = on (value (v[fMod2On]));
    p.mod2Type = (int) value (v[fMod2Type]);
    p.mod2Rate = value (v[fMod2Rate]);
    p.mod2Amt = value (v[fMod2Amt]);
    p.dlyOn = on (value (v[fDlyOn]));
    // The synced time is the length of the division in seconds, capped at 1.49: two beats at 60
    // BPM would be 2 s and become 1.49.
    p.dlyTime = on (value (v[fDlySync]))
                    ? (float) juce::jmin (1.49, (60.0 / bpm) * delayDivisionBeats ((int) value (v[fDlyDiv])))
                    : value (v[fDlyTime]);
    p.dlyFb = value (v[fDlyFb]);
    p.dlyMix = value (v[fDlyMix]);
    p.dlyPing = on (value (v[fDlyPing]));
    p.ampType = juce::jlimit (0, 3, (int) value (v[fAmpType]));
    p.ampDrive = value (v[fAmpDrive]);
    p.compOn = on (value (v[fCompOn]));
    p.compAmt = value (v[fCompAmt]);
    p.compFast = on (value (v[fCompFast]));
    return p;
}

// Pushes the current values into the master effects and the active scene. The layer pushes only
// set gain targets, and they read justPrepared to decide whether switched-off layers must be
// silenced, so that flag may be cleared only after all of them have run.
void CorradoProcessor::updateDsp()
{
    Scene& scene = scenes[activeScene];
    pushMasterEq();
    pushMasterReverb();
    pushPianos (scene);
    pushSynths (scene);
    pushOrgans (scene);

    scene.rotary.on = on (global (gRotOn));
    // Either source is enough for the fast speed; the slow speed needs both to be off.
    scene.rotary.fast = on (global (gRotFast)) || wheelRotaryFast;
    scene.rotary.drive.store (global (gRotDrive));
    // A full move of the mix from 0 to 1 takes 30 ms: at 48000 Hz the step is 1/1440 per sample.
    scene.rotary.mixStep = 1.0 / (0.03 * scene.rotary.sampleRate);

    volumeRamp.setTargetValue (gainAbove (global (gVolume), -40.0f));

    masterFx.params = fxParamsFor (0);
    pushLayerEffects (scene);

    // A freshly prepared or switched scene starts at its gains, without a ramp.
    if (scene.justPrepared)
    {
        for (auto& g : scene.layerGains)
            g.setCurrentAndTargetValue (g.getTargetValue());
        scene.justPrepared = false;
    }
}

void CorradoProcessor::pushMasterEq()
{
    // The order bass, mid, treble must match the band numbers of designBand, as one index serves
    // both arrays and the design.
    StereoIir* const master[3] = { &eqLow, &eqMid, &eqHigh };
    const Global masterBands[3] = { gBass, gMid, gTreble };
    for (int b = 0; b < 3; ++b)
    {
        const float db = global (masterBands[b]);
        // A band is designed again only when its level differs from the last one pushed. The
        // sample rate is not compared, so code that changes it must also make lastEqDb differ.
        if (db != lastEqDb[b])
        {
            designBand (*master[b]->state, b, sampleRate, db);
            lastEqDb[b] = db;
        }
    }
}

void CorradoProcessor::pushMasterReverb()
{
    const double r = sampleRate;
    const float m = global (gRevMix);
    const float s = global (gRevSize);
    const int t = indexIn (global (gRevType), 0, 4);
    const int o = indexIn (global (gRevTone), 0, 2);
    // Nothing is recomputed while all four settings stand still. As with the EQ, the sample rate
    // is not part of this test.
    if (m == lastReverbMix && s == lastReverbSize && t == lastReverbType && o == lastReverbTone)
        return;

    const auto& type = kReverbTypes[t];
    const auto& tone = kReverbTones[o];
    juce::Reverb::Parameters rp;
    rp.roomSize = type.roomBase + s * type.roomPerSize;
    // The present tables give 0.05 to 0.75, so the limits matter only when a table entry is
    // changed.
    rp.damping = juce::jlimit (0.0f, 1.0f, type.damping + tone.dampingOffset);
    rp.wetLevel = 0.6f * m;
    // The reverb puts out its wet signal alone. reverbGain below falls from 1 at mix 0 to 0.65 at
    // mix 1.
    rp.dryLevel = 0.0f;
    rp.width = type.width;
    rp.freezeMode = 0.0f;
    reverb.setParameters (rp);
    reverbGain = 1.0f - 0.35f * m;
    // Milliseconds to whole samples: 25 ms at 48000 Hz is 1200.
    preDelaySamples.store ((int) std::nearbyint (type.preDelayMs * 0.001 * r));

    // A second-order high shelf in the well-known audio cookbook form, with a Q of 0.7. With A at
    // 1 the numerator equals the denominator, so the neutral tone passes the signal unchanged.
    const double A = tone.shelfA;
    // The corner stays below half the sample rate, where the design would break down: at 8000 Hz,
    // 4000 becomes 3600.
    const double f = juce::jmin (tone.shelfHz, 0.45 * r);
    const double w = juce::MathConstants<double>::twoPi * f / r;
    const double cw = std::cos (w);
    const double alpha = std::sin (w) / (2.0 * 0.7);
    const double sa = 2.0 * std::sqrt (A) * alpha;
    const double b0 = A * ((A + 1) + (A - 1) * cw + sa);
    const double b1 = -2.0 * A * ((A - 1) + (A + 1) * cw);
    const double b2 = A * ((A + 1) + (A - 1) * cw - sa);
    const double a0 = (A + 1) - (A - 1) * cw + sa;
    const double a1 = 2.0 * ((A - 1) - (A + 1) * cw);
    const double a2 = (A + 1) - (A - 1) * cw - sa;
    // Sections 4 and 5 receive the same shelf. Dividing by a0 makes the leading denominator
    // coefficient 1, which is why it is not stored.
    for (int c = 4; c < 6; ++c)
    {
        auto& sec = toneFilters[c];
        sec.b0 = (float) (b0 / a0);
        sec.b1 = (float) (b1 / a0);
        sec.b2 = (float) (b2 / a0);
        sec.a1 = (float) (a1 / a0);
        sec.a2 = (float) (a2 / a0);
    }
    lastReverbMix = m;
    lastReverbSize = s;
    lastReverbType = t;
    lastReverbTone = o;
}

// A layer switched off since the last push ends its notes at once (not after a fresh
// prepare or switch, when nothing was playing); its gain ramps to the target.
template <typename Silence>
void CorradoProcessor::switchLayer (Scene& scene, int slot, bool layerOn, float gain, Silence&& silence)
{
    // The comparison with the stored state makes this run once, on the change from on to off, and
    // not on each later push. It must therefore come before layerOn is overwritten.
    if (scene.layerOn[slot] && ! layerOn && ! scene.justPrepared)
    {
        silence();
        clearHeldNotes (scene, slot);
    }
    scene.layerOn[slot] = layerOn;
    scene.layerGains[slot].setTargetValue (layerOn ? gain : 0.0f);
}

void CorradoProcessor::clearHeldNotes (Scene& scene, int slot)
{
    // -1 marks an entry that holds no note; 0 could not, being a valid MIDI note.
    std::fill (std::begin (scene.heldNotes[slot]), std::end (scene.heldNotes[slot]), -1);
}

void CorradoProcessor::pushPianos (Scene& scene)
{
    for (int l = 0; l < 2; ++l)
    {
        auto* const* v = pianoValues[l];
        auto& e = scene.pianos[l];
        // Read once, so that the pedal noise and the timbre below work from the same category even
        // if another thread changes it meanwhile.
        const int category = pianoTimbreCategory[l].load (std::memory_order_relaxed);
        e.touch = indexIn (value (v[pTouch]), 0, 2);
        e.dynamics = value (v[pDynamics]);
        e.keyoff = value (v[pKeyoff]);
        e.softrel = on (value (v[pSoftrel]));
        e.tune = value (v[pTune]);
        e.dynComp = indexIn (value (v[pDynComp]), 0, 3);
        e.unison = indexIn (value (v[pUnison]), 0, 3);
        e.stringRes = on (value (v[pStringRes]));
        e.stringResLvl = value (v[pStringResLvl]);
        e.pedalNoise = on (value (v[pPedalNoise])) && category == 0;

        const int timbre = (int) value (v[pTimbre]);
        // The category counts as well as the setting: the same timbre number selects another curve
        // when a piano of another category is loaded.
        if (timbre != scene.timbreSetting[l] || category != scene.timbreCategory[l])
        {
            const int t = juce::jlimit (0, 5, timbre);
            const int c = juce::jlimit (0, 2, category);
            scene.timbreSetting[l] = t;
            scene.timbreCategory[l] = c;
            updateTimbre (scene, l, c, t);
        }

        // The section switch and the layer's own switch must both be on.
        const bool layerOn = on (global (gPianoOn)) && on (value (v[pLayer]));
        // Controller 123 is MIDI's All Notes Off. Fading alone would not end the notes, since
        // pianos go on rendering while their layer is off.
        switchLayer (scene, l, layerOn, gainAbove (value (v[pVol]), -40.0f),
                     [&e] { e.handleMidi (juce::MidiMessage::controllerEvent (1, 123, 0)); });
    }
}

void CorradoProcessor::pushSynths (Scene& scene)
{
    const double bpm = currentBpm.load();
    for (int l = 0; l < 3; ++l)
    {
        auto* const* v = synthValues[l];
        auto& e = scene.synths[l];
        // The layer slots are shared by all sections: 0 and 1 are pianos, 2 and 3 organs, 4 to 6
        // synths.
        const int slot = 4 + l;
        const bool layerOn = on (global (gSynthOn)) && on (value (v[sLayer]));
        switchLayer (scene, slot, layerOn, gainAbove (value (v[sVol]), -40.0f), [&e] { e.allNotesOff(); });

        synth::Params p;
        p.wave = (int) value (v[sWave]);
        p.shape = value (v[sShape]);
        p.unison = (int) value (v[sUnison]);
        p.voiceMode = (int) value (v[sVoiceMode]);
        p.glide = value (v[sGlide]);
        p.bendRange = 2.0f;
        p.filtType = (int) value (v[sFiltType]);
        p.cutoff = value (v[sCutoff]);
        p.reso = value (v[sReso]);
        p.fEnv = value (v[sFEnv]);
        p.fTrack = value (v[sFTrack]);
        p.fVel = value (v[sFVel]);
        p.fA = value (v[sFA]);
        p.fD = value (v[sFD]);
        p.fS = value (v[sFS]);
        p.fR = value (v[sFR]);
        p.aA = value (v[sAA]);
        p.aD = value (v[sAD]);
        p.aS = value (v[sAS]);
        p.aR = value (v[sAR]);
        p.aVel = value (v[sAVel]);
        p.lfoWave = (int) value (v[sLfoWave]);
        p.lfoRate = on (value (v[sLfoSync])) ? (float) ((bpm / 60.0) / rateDivisionBeats ((int) value (v[sLfoDiv])))
                                             : value (v[sLfoRate]);
        p.lfoPitch = value (v[sLfoPitch]);
        p.lfoFilter = value (v[sLfoFilter]);
        p.wheelVib = value (v[sWheelVib]);
        p.wheelFilter = value (v[sWheelFilter]);
        p.atVib = value (v[sAtVib]);
        p.atFilter = value (v[sAtFilter]);
        p.arpOn = on (value (v[sArpOn]));
        p.arpMode = (int) value (v[sArpMode]);
        // The choice starts at 0 but the engine's range at 1, so choice 0 becomes 1.
        p.arpRange = (int) value (v[sArpRange]) + 1;
        p.arpRate = (int) value (v[sArpRate]);
        p.tempo = global (gArpTempo);

        // The stored parameters are compared before they are replaced. A change of arpeggiator
        // switch or voice mode drops the slot's record of held notes.
        auto& last = scene.synthParams[l];
        if (p.arpOn != last.arpOn || p.voiceMode != last.voiceMode)
            clearHeldNotes (scene, slot);
        last = p;

        // These are kept before e.params is overwritten, as the changes could not be detected
        // afterwards.
        const bool wasArpOn = e.params.arpOn;
        const int wasMode = e.params.arpMode;
        const int wasRange = e.params.arpRange;
        e.params = p;
        if (p.arpOn != wasArpOn)
        {
            // Switching the arpeggiator either way lets go of every voice, from key and pedal
            // alike. An envelope state of 0 is left alone, so voices at 0 are not set going by the
            // change.
            for (auto& voice : e.voices)
            {
                voice.held = voice.sustained = false;
                if (voice.ampVavov != 0)
                    voice.ampVavov = 4;
                if (voice.filtVavov != 0)
                    voice.filtVavov = 4;
            }
            // The arpeggiator's keys, pedal notes and sequence are emptied too, so nothing played
            // before the switch carries over.
            e.heldCount = 0;
            std::fill (std::begin (e.arpVelocity), std::end (e.arpVelocity), 0);
            std::fill (std::begin (e.arpPedalHeld), std::end (e.arpPedalHeld), false);
            e.arpLength = 0;
            e.arpNote = -1;
            e.arpGate = 0;
            e.arpActive = p.arpOn;
        }
        else if ((p.arpMode != wasMode || p.arpRange != wasRange) && e.arpActive)
            e.rebuildArpSequence();
    }
}

void CorradoProcessor::pushOrgans (Scene& scene)
{
    for (int l = 0; l < 2; ++l)
    {
        auto* const* v = organValues[l];
        auto& e = scene.organs[l];
        const int slot = 2 + l;
        const bool layerOn = on (global (gOrganOn)) && on (value (v[oLayer]));
        // The expression gain is multiplied into the target, so its moves pass through the same
        // ramp as the volume. The -40 dB floor applies to the volume alone, before expression.
        switchLayer (scene, slot, layerOn, gainAbove (value (v[oVol]), -40.0f) * expressionGain, [&e] { e.allKeysOff(); });

        organ::Params p;
        p.model = indexIn (value (v[oModel]), 0, 5);
        // This relies on the nine drawbar parameters following oDb1 without a gap.
        for (int d = 0; d < 9; ++d)
            p.drawbars[d] = value (v[oDb1 + d]);
        p.percOn = on (value (v[oPercOn]));
        p.perc3rd = on (value (v[oPerc3rd]));
        p.percFast = on (value (v[oPercFast]));
        p.percSoft = on (value (v[oPercSoft]));
        p.vibOn = on (value (v[oVibOn]));
        p.vibType = indexIn (value (v[oVibType]), 0, 5);
        p.levelDb = 0.0f;
        p.octave = 0;
        p.sustain = on (value (v[oSus]));
        p.click = value (v[oClick]);

        auto& last = scene.organParams[l];
        // setParams is called only on a real difference. A field that starts to vary must be added
        // to this comparison, or its changes will not reach the engine; levelDb and octave are
        // left out because they are constant here.
        bool same = p.model == last.model && p.percOn == last.percOn && p.perc3rd == last.perc3rd
                    && p.percFast == last.percFast && p.percSoft == last.percSoft && p.vibOn == last.vibOn
                    && p.vibType == last.vibType && p.sustain == last.sustain && p.click == last.click;
        for (int d = 0; d < 9 && same; ++d)
            same = p.drawbars[d] == last.drawbars[d];
        if (! same)
        {
            last = p;
            e.setParams (p);
        }
    }
}

// Effect sets 1..6 into the scene's layer chains, each with its EQ.
void CorradoProcessor::pushLayerEffects (Scene& scene)
{
    const Fx bands[3] = { fBass, fMid, fTreble };
    // Set 0 is the master chain, which updateDsp has already filled.
    for (int set = 1; set < 7; ++set)
    {
        auto& chain = scene.layerFx[set];
        chain.effects.params = fxParamsFor (set);
        bool flat = true;
        for (int b = 0; b < 3; ++b)
        {
            const float db = value (fxValues[set][bands[b]]);
            if (db != chain.lastEqDb[b])
            {
                designBand (*chain.eq[b * 2].coefficients, b, sampleRate, db);
                chain.lastEqDb[b] = db;
            }
            // All three bands must lie within 0.05 dB of zero for the EQ to be bypassed: levels of
            // 0.04, 0 and 0 bypass it, one band at 0.5 does not. The test runs on each push, even
            // when no band was redesigned.
            flat = flat && std::abs (db) < 0.05f;
        }
        chain.eqBypass = flat;
    }
}
