// The synth's notes, voice choice, pedal and reset of one layer.
#include "engines/synth/SynthEngine.h"

#include "engines/dsp/Resample.h"
#include "files/SampleData.h"

#include <algorithm>
#include <cmath>

namespace synth
{
const char* waveName (int wave)
{
    static const char* const names[] = { "Saw", "Square", "Pulse", "Triangle", "Sine", "Noise", "Sample" };
    return wave >= 0 && wave < 7 ? names[wave] : "";
}

// Labels the shape control for each wave, in the same order as waveName. For wave 6, triggerVoice
// uses shape to move the start position in the sample.
const char* shapeName (int wave)
{
    static const char* const names[] = { "Detune", "Sub Osc", "Width", "Fold", "FM", "Colour", "Start" };
    return wave >= 0 && wave < 7 ? names[wave] : "Shape";
}

namespace
{
constexpr float kTailFloor = 0.001f;     // a tail starts at least this loud, so its fade has a length
constexpr double kCrossfadeSeconds = 0.006;

// Stage 0 marks an idle envelope and has to stay 0, or a free voice would count as sounding again.
void toRelease (SynthEngine::Voice& v)
{
    if (v.ampVavov != 0)
        v.ampVavov = 4;
    if (v.filtVavov != 0)
        v.filtVavov = 4;
}

// A voice whose key comes up: the pedal holds it, or it is released.
void letKeyGo (SynthEngine::Voice& v, bool pedalHolds)
{
    v.held = false;
    if (pedalHolds)
        v.sustained = true;
    else
        toRelease (v);
}

// Only the amplitude stage decides whether a voice is free; the rest is cleared so that no old
// level or note is left behind. Zone and fade are untouched.
void makeFree (SynthEngine::Voice& v)
{
    v.ampVavov = 0;
    v.filtVavov = 0;
    v.ampLevel = 0.0f;
    v.filtLevel = 0.0f;
    v.note = -1;
}

bool isFree (const SynthEngine::Voice& v)
{
    return v.ampVavov == 0;
}

// The first voice of a group that fits, else null.
template <size_t N, typename Fits>
SynthEngine::Voice* firstThat (SynthEngine::Voice (&group)[N], Fits&& fits)
{
    for (auto& v : group)
        if (fits (v))
            return &v;
    return nullptr;
}

// Of the voices of a group that may be taken, the first one that no other comes
// before; null when none may.
template <size_t N, typename May, typename Before>
SynthEngine::Voice* firstOfBest (SynthEngine::Voice (&group)[N], May&& may, Before&& before)
{
    SynthEngine::Voice* best = nullptr;
    for (auto& v : group)
        if (may (v) && (best == nullptr || before (v, *best)))
            best = &v;
    return best;
}

void clearFilters (SynthEngine::Voice& v)
{
    for (int c = 0; c < 2; ++c)
    {
        v.svf1[c][0] = v.svf1[c][1] = 0.0f;
        v.svf2[c][0] = v.svf2[c][1] = 0.0f;
        for (auto& s : v.ladder[c])
            s = 0.0f;
    }
}
} // namespace

SynthEngine::SynthEngine()
{
    setRateCoefficients();
}

// One-pole smoothing factors with time constants of 5 ms per sample step and 15 ms per control
// period. Both depend on sampleRate, so they have to be formed again whenever it changes; at 48000
// Hz the first is 1 - exp(-1/240), about 0.0042.
void SynthEngine::setRateCoefficients()
{
    velSmoothCoef = (float) (1.0 - std::exp (-1.0 / (0.005 * sampleRate)));
    periodSmoothCoef = (float) (1.0 - std::exp (-kControlPeriod / (0.015 * sampleRate)));
}

// The rate is stored first because the coefficients are derived from it. A rate that is not above
// zero falls back to 48000.
void SynthEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    resample::tables();
    setRateCoefficients();
    periodLeft = 0;
    commonNotesOff();
    // The arrays decay to pointers in this list and lose their lengths, so the loop bound is
    // picked by comparing the pointer.
    for (auto* group : { voices, tails })
        for (int i = 0; i < (group == voices ? kVoices : kTails); ++i)
        {
            makeFree (group[i]);
            group[i].lastCutoff = -1.0; // its tangent belongs to the old rate
        }
    arpCountdown = 0.0;
    arpGate = 0.0;
}

void SynthEngine::setSample (const SampleData* data)
{
    if (data == sample)
        return;

    // Main voices stop at once without a fade. With wave 6 selected this includes voices that
    // found no zone.
    for (auto& v : voices)
        if (params.wave == 6 || v.zone >= 0)
        {
            makeFree (v);
            v.zone = -1;
        }

    // A tail of the previous instrument must not read the new one through its old zone
    // (another stroke, other lengths), and the previous data may be freed once the
    // processor has retired it: it stops reading and fades out within 6 ms.
    const float maxStep = (float) (1.0 / (kCrossfadeSeconds * sampleRate));
    for (auto& t : tails)
        if (t.ampVavov != 0 && t.zone >= 0 && ! t.detached)
        {
            t.detached = true;
            // Scaled by the current fade so that the tail reaches zero in the same time from any
            // level: at 48000 Hz a fade of 0.5 falls by 0.5/288 per sample. The floor keeps the
            // step above zero for a tail that is almost silent.
            const float step = std::max (t.fade * maxStep, kTailFloor * maxStep);
            // A tail already falling at least this fast keeps its slope, so the change can only
            // shorten a fade.
            if (! (t.fadeStep < 0.0f && -t.fadeStep >= step))
                t.fadeStep = -step;
        }

    sample = data;
}

// Velocity 0 is a key up. While the arpeggiator is active, keys only edit its sequence, and its
// steps call startNote and releaseNote instead.
void SynthEngine::noteOn (int key, int velocity)
{
    if (arpActive)
    {
        arpKey (key, velocity);
        return;
    }
    if (velocity > 0)
        startNote (key, velocity);
    else
        releaseNote (key, false);
}

// Takes a key out of the mono/legato stack, keeping the order of the others.
void SynthEngine::removeHeldKey (int key)
{
    for (int i = 0; i < heldCount; ++i)
        if (heldNotes[i] == key)
        {
            for (int j = i + 1; j < heldCount; ++j)
            {
                heldNotes[j - 1] = heldNotes[j];
                heldVelocities[j - 1] = heldVelocities[j];
            }
            --heldCount;
            return;
        }
}

void SynthEngine::startNote (int key, int velocity)
{
    if (params.voiceMode == 0)
    {
        // The voice still sounding this key, else a free one, else the oldest released
        // one, else the oldest of all.
        const auto older = [] (const Voice& a, const Voice& b) { return a.serial < b.serial; };
        // A voice of this key that is already in release doesn't match, so it rings on while
        // another voice is available.
        Voice* chosen = firstThat (voices, [key] (const Voice& v) { return ! isFree (v) && v.note == key && (v.held || v.sustained); });
        if (chosen == nullptr)
            chosen = firstThat (voices, isFree);
        if (chosen == nullptr)
            chosen = firstOfBest (voices, [] (const Voice& v) { return ! v.held && ! v.sustained; }, older);
        if (chosen == nullptr)
            chosen = firstOfBest (voices, [] (const Voice&) { return true; }, older);
        triggerVoice (*chosen, key, velocity, true);
        return;
    }

    // Removing the key before adding it moves a repeated key to the top and keeps each key in the
    // stack once, so 128 entries are enough for keys 0 to 127.
    removeHeldKey (key);
    if (heldCount < 128)
    {
        heldNotes[heldCount] = key;
        heldVelocities[heldCount] = velocity;
        ++heldCount;
    }

    Voice& v = voices[0];
    // Legato needs a voice whose key is down or held by the pedal; one that is already in release
    // gets a fresh attack.
    const bool legatoChange = params.voiceMode == 2 && v.ampVavov != 0 && (v.held || v.sustained);
    triggerVoice (v, key, velocity, ! legatoChange);
}

void SynthEngine::triggerVoice (Voice& v, int key, int velocity, bool retrigger)
{
    // Copied before anything changes, because the tail has to continue the old sound from exactly
    // this state.
    const Voice previous = v;
    const bool wasSounding = v.ampVavov != 0;
    v.controlCell = 0; // its pitch changes here: its control values are formed again
    const bool poly = params.voiceMode == 0;

    v.note = key;
    v.velocity = velocity;
    v.held = true;
    v.sustained = false;
    v.serial = ++triggerSerial;
    v.targetNote = (float) key;

    // A sounding mono voice keeps its glide position, so a new key bends from the pitch reached so
    // far. Other starts glide from the last key played, which is why lastNote is updated only
    // afterwards.
    if (! wasSounding || poly)
        v.glideNote = params.glide > 0.0005f ? lastNote : (float) key;
    lastNote = (float) key;

    // A legato change ends here: envelopes, velocity gain, phases and sample position run on, and
    // only the pitch target and key data are new.
    if (wasSounding && ! retrigger)
        return;

    const double vel = std::clamp (velocity / 127.0, 0.0, 1.0);
    // aVel blends between no velocity response at 0 and the full curve at 1. Velocity 64 gives
    // about 0.33 on the curve, so with aVel at 0.5 the gain is about 0.67.
    v.velGain = (float) (1.0 - (1.0 - std::pow (vel, 1.6)) * params.aVel);
    v.ampVavov = 1;
    v.filtVavov = 1;

    if (! wasSounding)
    {
        v.fade = 1.0f;
        v.fadeStep = 0.0f;
    }
    else
    {
        // A free tail, else the quietest.
        Voice* slot = firstThat (tails, isFree);
        if (slot == nullptr)
            slot = firstOfBest (tails, [] (const Voice&) { return true; },
                                [] (const Voice& a, const Voice& b) { return a.ampLevel * a.fade < b.ampLevel * b.fade; });

        Voice& tail = *slot;
        // The old sound moves to the tail as a whole and fades there, leaving the voice free to
        // start over without a jump.
        tail = previous;
        tail.held = false;
        tail.sustained = false;
        tail.fade = std::max (tail.fade, kTailFloor);

        double seconds = kCrossfadeSeconds;
        // Repeating a key in poly mode lets the old stroke ring out in release for three times aR,
        // held to 0.2..4 s (aR 0.5 gives 1.5 s), under a new one that starts at full level.
        if (previous.note == key && poly)
        {
            toRelease (tail);
            seconds = std::clamp (3.0 * (double) params.aR, 0.2, 4.0);
            v.fade = 1.0f;
            v.fadeStep = 0.0f;
        }
        else
        {
            // Any other takeover is a crossfade: the voice rises over 6 ms, 288 samples at 48000
            // Hz, while its tail falls over the same time.
            v.fade = 0.0f;
            v.fadeStep = (float) (1.0 / (kCrossfadeSeconds * sampleRate));
        }
        tail.fadeStep = (float) (-tail.fade / (seconds * sampleRate));
    }

    // A mono voice retriggered while sounding skips this and carries its levels, smoothed velocity
    // and filter memory into the new note.
    if (! wasSounding || poly)
    {
        v.ampLevel = 0.0f;
        v.filtLevel = 0.0f;
        v.velSmooth = v.velGain;
        clearFilters (v);
    }

    // With unison on, each copy gets its own phase in 0 up to but not including 1, shared by its
    // two oscillators. Without it each note starts at phase 0.
    const bool randomPhases = std::clamp (params.unison, 0, 3) > 0;
    for (int j = 0; j < kCopies; ++j)
    {
        double p = 0.0;
        if (randomPhases)
            p = xorshift32 (rng) * (1.0 / 4294967296.0);
        v.phase[j] = p;
        v.phase2[j] = p;
        v.samplePos[j] = 0.0;
        v.loopGain[j] = 1.0f;
        v.ended[j] = false;
        v.wrapped[j] = false;
        v.noiseState[j] = 0.0f;
    }
    v.detached = false;

    // The zone stays -1 unless both the zone and its stroke index are in range.
    v.zone = -1;
    if (params.wave == 6 && sample != nullptr)
    {
        const int z = sample->zoneTable[key & 127][velocity & 127];
        if (z >= 0 && z < (int) sample->zones.size())
        {
            const int strokeIndex = sample->zones[(size_t) z].stroke;
            if (strokeIndex >= 0 && strokeIndex < (int) sample->strokes.size())
            {
                v.zone = z;
                const SampleStroke& s = sample->strokes[(size_t) strokeIndex];
                // Shape moves the start through at most the first half of the span, so a looped
                // stroke begins no later than halfway to its loop: loopStart 10000 with shape 0.5
                // starts at 2500.
                const double startSpan = s.loop ? (double) s.loopStart : (double) s.frames;
                const double start = startSpan * std::clamp ((double) params.shape, 0.0, 1.0) * 0.5;
                for (auto& pos : v.samplePos)
                    pos = start;
                const int k = std::clamp (key, 0, 127);
                // The two levels add in dB before conversion to a linear factor; a sum of -20 dB
                // gives 0.1, which the stroke's own gain then scales.
                v.sampleGain = (float) (std::pow (10.0, (sample->noteLevelDb[k] + sample->levelDb) / 20.0) * s.gain);
            }
        }
    }
}

// With force set the pedal is ignored, as the arpeggiator needs to end its notes while the pedal
// is down.
void SynthEngine::releaseNote (int key, bool force)
{
    const bool pedalHolds = sustainDown && ! force;

    if (params.voiceMode == 0)
    {
        for (auto& v : voices)
            if (v.ampVavov != 0 && v.note == key && v.held)
                letKeyGo (v, pedalHolds);
        return;
    }

    // The key leaves the stack even when it isn't the one sounding, so that a later release can't
    // fall back to it.
    removeHeldKey (key);

    Voice& v = voices[0];
    if (v.ampVavov == 0 || v.note != key)
        return;

    if (heldCount == 0)
    {
        letKeyGo (v, pedalHolds);
        return;
    }
    // Falls back to the most recent key still down: hold 60, press 64, release 64, and 60 returns.
    // Mode 1 restarts the envelopes; mode 2 only changes the pitch.
    triggerVoice (v, heldNotes[heldCount - 1], heldVelocities[heldCount - 1], params.voiceMode == 1);
}

// Pressing the pedal only sets the flag that later key releases consult; the work happens when it
// comes up.
void SynthEngine::setSustain (bool down)
{
    if (down == sustainDown)
        return;
    sustainDown = down;
    if (down)
        return;

    if (arpActive)
    {
        // All pedal-held keys are dropped before the single rebuild, which also releases the
        // sounding note if the sequence becomes empty.
        for (int k = 0; k < 128; ++k)
            if (arpPedalHeld[k])
            {
                arpPedalHeld[k] = false;
                arpVelocity[k] = 0;
            }
        rebuildArpSequence();
        return;
    }

    if (params.voiceMode != 0)
    {
        Voice& v = voices[0];
        // A key still in the stack keeps the voice sounding after the pedal comes up.
        if (heldCount == 0 && v.sustained)
        {
            v.sustained = false;
            toRelease (v);
        }
        return;
    }
    for (auto& v : voices)
        if (v.sustained)
        {
            v.sustained = false;
            toRelease (v);
        }
}

// Voices go into release and fade by their envelopes, while tails and the pedal state are left
// alone. arpNote can be forgotten without a releaseNote because its voice is among those released
// here.
void SynthEngine::commonNotesOff()
{
    for (auto& v : voices)
    {
        v.held = false;
        v.sustained = false;
        toRelease (v);
    }
    heldCount = 0;
    for (int k = 0; k < 128; ++k)
    {
        arpVelocity[k] = 0;
        arpPedalHeld[k] = false;
    }
    arpLength = 0;
    arpNote = -1;
    arpGate = 0.0;
}

// Unlike commonNotesOff, this cuts voices and tails at once and also lifts the pedal.
void SynthEngine::silenceAll()
{
    commonNotesOff();
    for (auto& v : voices)
        makeFree (v);
    for (auto& t : tails)
        makeFree (t);
    sustainDown = false;
    arpCountdown = 0.0;
    arpGate = 0.0;
}

void SynthEngine::allNotesOff() { commonNotesOff(); }

void SynthEngine::allSoundOff() { silenceAll(); }

// The wheel and aftertouch values are cleared together with their targets, so neither has an old
// value left to move away from.
void SynthEngine::reset()
{
    silenceAll();
    bend = 0.0f;
    wheelTarget = 0.0f;
    atTarget = 0.0f;
    wheel = 0.0f;
    aftertouch = 0.0f;
    for (auto& t : tails)
    {
        t.held = false;
        t.sustained = false;
    }
}

// Voices in release still count; tails don't.
int SynthEngine::activeVoices() const
{
    int count = 0;
    for (const auto& v : voices)
        if (v.ampVavov != 0)
            ++count;
    return count;
}
} // namespace synth
