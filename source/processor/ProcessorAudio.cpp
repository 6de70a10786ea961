// The audio callback and its steps.
#include "processor/PluginProcessor.h"

#include "engines/dsp/Shortcuts.h"

#include <cmath>
#include <tuple>

namespace
{
double fraction (double x)
{
    return x - std::floor (x);
}

int roundHalfEven (double x)
{
    return (int) std::nearbyint (x); // the default rounding mode rounds halves to even
}
} // namespace

double CorradoProcessor::rateDivisionBeats (int index)
{
    static constexpr double beats[11] = { 16.0, 8.0, 4.0, 2.0, 1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125 };
    return beats[juce::jlimit (0, 10, index)];
}

double CorradoProcessor::delayDivisionBeats (int index)
{
    static constexpr double beats[11] = { 2.0, 1.5, 1.0, 2.0 / 3.0, 0.75, 0.5, 1.0 / 3.0, 0.375, 0.25, 1.0 / 6.0, 0.125 };
    return beats[juce::jlimit (0, 10, index)];
}

void CorradoProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    buffer.clear();
    // Every stage below writes a stereo pair; a host that offers less gets silence, and
    // so does a block before the first prepare (nothing is sized for a rate yet).
    if (buffer.getNumChannels() < 2 || reverbIn[0].empty())
        return;

    // A host may deliver events in a block of no samples (a note-off, a pedal): they are
    // played like any others, nothing is rendered, and nothing that moves with time (the
    // morph smoothing among it) moves on. The on-screen requests wait for a block that
    // has samples to place them in.
    if (n > 0)
        mergeUserInterfaceEvents (midi, n);
    if (learnMode.load (std::memory_order_relaxed) || ccMapCount.load (std::memory_order_relaxed) != 0)
        filterLearnedControllers (midi);
    if (idle && ! stayIdle (midi))
    {
        idle = false;
        quietSamples = 0;
    }
    captureMorphSourcesAndProgramChange (midi);
    takeEffectiveValuesAndSounds (n);
    updateTempo (n);
    const auto reverbBefore = std::make_tuple (lastReverbMix, lastReverbSize, lastReverbType, lastReverbTone);
    PushInputs inputs { effectivePasses, currentBpm.load (std::memory_order_relaxed), wheelRotaryFast, expressionGain,
                        { pianoTimbreCategory[0].load (std::memory_order_relaxed), pianoTimbreCategory[1].load (std::memory_order_relaxed) },
                        activeScene };
    if (! (idle && shortcuts::enabled() && inputs == lastPush && ! scenes[activeScene].justPrepared))
        updateDsp();
    lastPush = inputs;
    if (idle && reverbBefore != std::make_tuple (lastReverbMix, lastReverbSize, lastReverbType, lastReverbTone))
        idle = false; // the reverb's own smoothing follows its new settings only while it runs
    lockClockPhases();
    if (idle)
        restSections (scenes[activeScene], n);
    else
    {
        hiddenPeak = 0.0f;
        renderScenes (buffer.getWritePointer (0), buffer.getWritePointer (1), n, midi);
    }
    updateOrganGainsAndRotary();

    const Scene& active = scenes[activeScene];
    hornAngle.store ((float) active.rotary.horn.phase);
    drumAngle.store ((float) active.rotary.drum.phase);

    if (n == 0)
        return;
    if (idle)
        restMasterChain (buffer, n);
    else
    {
        processMasterChain (buffer, n);
        noteQuiet (buffer, midi, n);
    }
}

// The on-screen keyboard's notes, a panic, and the on-screen pitch stick and
// modulation wheel, turned into MIDI of this block.
void CorradoProcessor::mergeUserInterfaceEvents (juce::MidiBuffer& midi, int n)
{
    keyboardState.processNextMidiBuffer (midi, 0, n, true);

    if (panicRequested.exchange (false))
    {
        handleMidi (juce::MidiMessage::controllerEvent (1, 120, 0));
        if (outgoingActive.load())
            outgoingFastFade = true;
    }

    const float stick = uiPitchWheel.exchange (-2.0f);
    if (stick > -1.5f)
    {
        const int w = juce::jlimit (0, 16383, roundHalfEven ((double) stick * 8191.0 + 8192.0));
        midi.addEvent (juce::MidiMessage::pitchWheel (1, w), 0);
    }
    const float wheel = uiModWheel.exchange (-1.0f);
    if (wheel >= 0.0f)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, roundHalfEven ((double) wheel * 127.0) & 127), 0);
}

void CorradoProcessor::captureMorphSourcesAndProgramChange (const juce::MidiBuffer& midi)
{
    for (const auto meta : midi)
    {
        const auto* d = meta.data;
        if (meta.numBytes < 2)
            continue;
        const int status = d[0] & 0xF0;
        if (status == 0xB0 && meta.numBytes >= 3)
        {
            if (d[1] == 1)
                morphSource[0].store (d[2] / 127.0f);
            else if (d[1] == 4)
                morphSource[2].store (d[2] / 127.0f);
        }
        else if (status == 0xA0 && meta.numBytes >= 3)
            morphSource[1].store (d[2] / 127.0f);
        else if (status == 0xD0)
            morphSource[1].store (d[1] / 127.0f);
        else if (status == 0xC0)
            pendingProgramChange.store (d[1] & 127);
    }
}

// The effective values, the sound hand-over or scene switch, and the publication of
// the values to the sound code.
void CorradoProcessor::takeEffectiveValuesAndSounds (int n)
{
    // bulkChange is read before the pass: an application raises applyCount before it
    // sets bulkChange, so a set flag with a consistent pass means the application had
    // finished before the pass began and the values switched to are the new ones. Read
    // after the pass, the flag of an application that began just after it would switch
    // scenes with the values from before.
    const bool bulk = bulkChange.load();
    const bool consistent = computeEffective (n > 0);
    bool publishValues = consistent;
    if (consistent && bulk)
    {
        if (outgoingActive.load())
        {
            outgoingFastFade = true;
            publishValues = false;
        }
        else if (! switchScenes())
            publishValues = false;
    }
    else if (! bulk && publishedCount.load() != 0)
        installPublished();

    if (publishValues)
        publishEffective();
}

void CorradoProcessor::updateTempo (int n)
{
    double hostBpm = 0.0, hostPpq = 0.0;
    bool hostPpqGiven = false, hostPlaying = false;
    if (auto* head = getPlayHead())
    {
        if (const auto pos = head->getPosition())
        {
            if (const auto bpm = pos->getBpm())
                hostBpm = *bpm;
            if (const auto ppq = pos->getPpqPosition())
            {
                hostPpq = *ppq;
                hostPpqGiven = true;
            }
            hostPlaying = pos->getIsPlaying();
        }
    }
    if (wrapperType == wrapperType_Standalone)
        hostBpm = 0.0;

    double bpm;
    bool following;
    if (global (gFollowHost) > 0.5f && hostBpm > 1.0)
    {
        bpm = hostBpm;
        following = true;
    }
    else
    {
        bpm = juce::jlimit (20.0, 300.0, (double) global (gArpTempo));
        following = false;
        hostPlaying = false;
    }
    currentBpm.store (bpm);
    followingHost.store (following);
    hostPositionValid = hostPlaying && hostPpqGiven;
    const double start = hostPositionValid ? hostPpq : beatPosition;
    blockBeat = start;
    beatPosition = start + n / sampleRate * bpm / 60.0;
    beatPhase.store ((float) fraction (start));
    for (auto& scene : scenes)
        for (auto& s : scene.synths)
            s.masterTempo = bpm;
}

// The synth LFOs and the modulation-1 oscillators locked to the host's beat.
void CorradoProcessor::lockClockPhases()
{
    if (! hostPositionValid)
        return;
    Scene& active = scenes[activeScene];
    for (int l = 0; l < 3; ++l)
        if (value (synthValues[l][sLfoSync]) > 0.5f)
            active.synths[l].lfoPhase = fraction (blockBeat / rateDivisionBeats ((int) value (synthValues[l][sLfoDiv])));
    if (value (fxValues[0][fMod1Sync]) > 0.5f)
        masterFx.mod1Phase = fraction (blockBeat / rateDivisionBeats ((int) value (fxValues[0][fMod1Div])));
    for (int set = 1; set < 7; ++set)
        if (value (fxValues[set][fMod1Sync]) > 0.5f)
            active.layerFx[set].effects.mod1Phase
                = fraction (blockBeat / rateDivisionBeats ((int) value (fxValues[set][fMod1Div])));
}

// The outgoing and the active scene in chunks cut at every MIDI event, each event
// handled at its place.
void CorradoProcessor::renderScenes (float* left, float* right, int n, const juce::MidiBuffer& midi)
{
    Scene& active = scenes[activeScene];
    Scene& other = scenes[1 - activeScene];
    int pos = 0;
    const auto renderUpTo = [&] (int t) {
        while (pos < t)
        {
            const int k = juce::jmin (t - pos, kRenderChunk);
            if (outgoingActive.load (std::memory_order_relaxed))
            {
                renderSections (other, left + pos, right + pos, k);
                finishOutgoing (left + pos, right + pos, k);
            }
            renderSections (active, left + pos, right + pos, k);
            pos += k;
        }
    };
    for (const auto meta : midi)
    {
        renderUpTo (juce::jlimit (0, n, meta.samplePosition));
        // Only short messages play the instrument; a long one (system exclusive) would
        // have to be copied to the heap to be handed on.
        if (meta.numBytes <= 3)
            handleMidi (meta.getMessage());
    }
    renderUpTo (n);
}

// Organ gains and rotary from the values in effect at the end of the block, so
// controller 11 and 1 of this block count.
void CorradoProcessor::updateOrganGainsAndRotary()
{
    Scene& active = scenes[activeScene];
    for (int l = 0; l < 2; ++l)
    {
        const bool on = global (gOrganOn) > 0.5f && value (organValues[l][oLayer]) > 0.5f;
        const float vol = value (organValues[l][oVol]);
        const float target = on ? (vol > -40.0f ? std::pow (10.0f, vol / 20.0f) : 0.0f) * expressionGain : 0.0f;
        active.layerGains[2 + l].setTargetValue (target);
    }
    active.rotary.on = global (gRotOn) > 0.5f;
    active.rotary.fast = global (gRotFast) > 0.5f || wheelRotaryFast;
    active.rotary.drive.store (global (gRotDrive));
    active.rotary.mixStep = 1.0 / (0.03 * active.rotary.sampleRate);
}
