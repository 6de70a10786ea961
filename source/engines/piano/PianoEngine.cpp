// The piano engine's keys, pedals, dampers and voice allocation.
#include "engines/piano/PianoEngine.h"

#include "engines/dsp/Resample.h"

#include <algorithm>
#include <cmath>

namespace
{
// The recordings are taken as 44.1 kHz whatever the file says.
constexpr double kSourceRate = 44100.0;

// Damping times in seconds.
constexpr double kUndampedFade = 9.0;   // keys without a damper
constexpr double kRestrikeRing = 1.0;   // an earlier strike ringing on under the pedal
constexpr double kRestrikeCut = 0.05;   // an earlier strike cut by a new one
constexpr int kMaxRingingStrikes = 4;

// Sustain pedal thresholds (position 0..1).
constexpr float kPedalDamps = 0.15f;    // at or below: the dampers fall
// As a controller 64 value, 77 is the first to reach full sustain (77/127 = 0.606), and 19 is the
// last at which the dampers fall (19/127 = 0.1496).
constexpr float kPedalHolds = 0.6f;     // at or above: full sustain
constexpr float kPedalDownSet = 0.5f;   // at or above: pedal-down strokes
constexpr float kNoiseDown = 0.5f;
constexpr float kNoiseUp = 0.2f;

// Every stroke is played at this level below its normalised peak.
constexpr double kVoiceLevel = 0.35;
constexpr double kUnisonLevel = 0.75;
constexpr double kReleaseLevel = 0.3;

void clearVoice (PianoEngine::Voice& v)
{
    v = PianoEngine::Voice {};
}
} // namespace

PianoEngine::PianoEngine()
{
    for (auto& k : keyOutput)
        std::fill (std::begin (k), std::end (k), 0.0f);
}

// Gives a factor that, multiplied in once per sample, falls to 0.001 (-60 dB) after the given
// time: 1 s at 48 kHz is 48000 multiplications. The time must be above zero.
double PianoEngine::decayFor (double seconds) const
{
    return std::pow (10.0, -3.0 / (seconds * sampleRate));
}

// Seconds for a damped string to fall 60 dB. A stroke without a positive damper value gets 44 or,
// with softrel, 50: 0.0015 * 10^(44/20) is about 0.24 s, and 50 gives about 0.47 s.
double PianoEngine::damperTime (const Voice& voice) const
{
    int d = 0;
    if (voice.stroke != nullptr)
        d = voice.stroke->info.damper[softrel ? 1 : 0];
    if (d <= 0)
        d = softrel ? 50 : 44;
    return 0.0015 * std::pow (10.0, d / 20.0);
}

void PianoEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    resample::tables();
    // Sounding voices carry rates and decays worked out for the old sample rate, so they are
    // dropped rather than converted.
    allSoundOff();
    stringsTune = 1.0e9;
    stringsResting = false;
    sampleClock = 0;
}

// The piano is kept as a plain pointer and each voice points at a stroke inside it, so the caller
// must keep the data alive while it is set. The voices are cleared before the pointer changes, so
// that none is left on the old strokes.
void PianoEngine::setPiano (const PianoData* newPiano)
{
    allSoundOff();
    piano = newPiano;
    stringsTune = 1.0e9;
    stringsResting = false;

    hasPedalDownSet = false;
    if (piano != nullptr)
        for (const auto& s : piano->strokes)
            if (s.info.kind == 1)
            {
                hasPedalDownSet = true;
                break;
            }
}

void PianoEngine::allSoundOff()
{
    for (auto& v : voices)
        clearVoice (v);
    std::fill (std::begin (keyDown), std::end (keyDown), false);
    // Written directly, not through setPedal, so no pedal noise starts and no voice is
    // re-evaluated.
    pedal = 0.0f;
    sostenuto = false;
    resetNoise();
    clearStrings();
}

void PianoEngine::handleMidi (const juce::MidiMessage& message)
{
    if (message.isNoteOn())
    {
        noteOn (message.getNoteNumber(), message.getVelocity());
        return;
    }
    // A note-on with velocity 0 fails isNoteOn and is accepted here as a note-off, so noteOn gets
    // velocities of 1 and up from this path.
    if (message.isNoteOff (true))
    {
        noteOff (message.getNoteNumber());
        return;
    }
    if (! message.isController())
        return;

    const int value = message.getControllerValue();
    switch (message.getControllerNumber())
    {
        case 64: setPedal ((float) value / 127.0f, false); break;
        case 66: setSostenuto (value >= 64); break;
        case 67: soft = value >= 64; break;
        case 120: allSoundOff(); break;
        // Keys go up first, while the pedals still hold, so held notes become Released; dropping
        // the sostenuto and then the pedal damps them through applyPedal. With no pedal in use,
        // noteOff has already damped them. The quiet flag keeps the pedal noise out.
        case 123:
            for (int k = 0; k < 128; ++k)
                if (keyDown[k])
                    noteOff (k);
            setSostenuto (false);
            setPedal (0.0f, true);
            break;
        default: break;
    }
}

void PianoEngine::noteOn (int key, int velocity)
{
    if (piano == nullptr)
        return;
    const auto& header = piano->header;
    const int zone = header.zoneForKey (key);
    if (zone < 0)
        return;

    // The touch curves bend the middle and leave 127 in place: velocity 64 becomes about 79 with
    // touch 0 and about 49 with touch 2. Other settings pass it unchanged.
    double shaped = velocity;
    if (touch == 0)
        shaped = 127.0 * std::pow (velocity / 127.0, 0.7);
    else if (touch == 2)
        shaped = 127.0 * std::pow (velocity / 127.0, 1.4);

    double a = npno::touchAttenuation (shaped);
    // The soft pedal raises the attenuation itself, so it affects both which stroke is picked and
    // the gain computed from it below.
    if (soft)
        a += 20.0;

    const bool pedalDownSet = stringRes && hasPedalDownSet && pedal >= kPedalDownSet;
    // Prefers a pedal-down stroke when that set applies and falls back to the normal set when the
    // zone has none. An index beyond the loaded strokes counts as no stroke.
    const auto pick = [&] (int z)
    {
        int s = pedalDownSet ? npno::strokeForAttenuation (header, z, a, 1) : -1;
        if (s < 0)
            s = npno::strokeForAttenuation (header, z, a, 0);
        if (s >= (int) piano->strokes.size())
            s = -1;
        return s;
    };

    const int main = pick (zone);
    // Leaving before the loop below means a key with nothing to play neither cuts its earlier
    // strikes nor gets marked as down.
    if (main < 0)
        return;

    // Earlier strikes of this key: under the pedal or the sostenuto they ring on
    // (at most four of them), otherwise they are cut short.
    int ringing = 0;
    for (auto& v : voices)
    {
        if (! v.active || v.key != key || v.release)
            continue;
        if (v.state == Damping)
        {
            if (v.restruck)
                ++ringing;
        }
        else if (pedal >= kPedalHolds || v.sostenutoHeld)
        {
            v.state = Damping;
            // Clearing damped keeps setPedal from catching this voice again as a note under a
            // falling damper; restruck marks it for the limit below and for the pedal's release.
            v.damped = false;
            v.restruck = true;
            v.decay = decayFor (kRestrikeRing);
            ++ringing;
        }
        else
        {
            v.state = Damping;
            v.damped = false;
            v.restruck = false;
            v.decay = decayFor (kRestrikeCut);
        }
    }
    // The new strike is not counted yet, so up to four older ones ring beside it. With five
    // ringing, the one with the lowest serial is switched to the 0.05 s cut; clearing its restruck
    // flag takes it out of the next search.
    while (ringing > kMaxRingingStrikes)
    {
        Voice* oldest = nullptr;
        for (auto& v : voices)
            if (v.active && v.key == key && v.restruck && (oldest == nullptr || v.serial < oldest->serial))
                oldest = &v;
        if (oldest == nullptr)
            break;
        oldest->state = Damping;
        oldest->damped = false;
        oldest->restruck = false;
        oldest->decay = decayFor (kRestrikeCut);
        --ringing;
    }

    const int c = std::clamp (dynComp, 0, 3);
    // With dynamics at 0 the exponent is 0 and the gain is 1 at every velocity; the attenuation
    // then acts only through the choice of stroke.
    const float g = (float) std::pow (10.0, -(double) dynamics * (1.0 - kNoteOnCompress[c]) * a / 100.0);
    const PianoStroke& mainStroke = piano->strokes[(size_t) main];

    if (unison <= 0)
    {
        startVoice (findVoice(), key, mainStroke, (float) (g * mainStroke.gain * kVoiceLevel), a, false, 0.0, 1.0f, 1.0f);
    }
    else
    {
        const int u = std::clamp (unison, 1, 3);
        // The second unison voice borrows the stroke of the key above, or below if that has no
        // zone, so that the pair need not be two copies of one recording. startVoice works out the
        // rate from the stroke's own zone, so the borrowed stroke still sounds at this key's
        // pitch. Without a usable neighbour the main stroke is doubled.
        const int neighbour = header.zoneForKey (key + 1) >= 0 ? key + 1 : key - 1;
        const PianoStroke* second = &mainStroke;
        if (neighbour >= 0)
        {
            const int z2 = header.zoneForKey (neighbour);
            if (z2 >= 0)
            {
                const int s = pick (z2);
                if (s >= 0)
                    second = &piano->strokes[(size_t) s];
            }
        }

        const double level = g * kUnisonLevel * kVoiceLevel;
        const float far = 1.0f - kNoteOnWidth[u];
        // The detuning is split evenly about the pitch: 10 cents would put one voice at -5 and the
        // other at +5. Each is full on its own side and reduced on the other.
        startVoice (findVoice(), key, mainStroke, (float) (level * mainStroke.gain), a, false,
                    -kNoteOnDetune[u] / 2.0, 1.0f, far);
        startVoice (findVoice(), key, *second, (float) (level * second->gain), a, false,
                    kNoteOnDetune[u] / 2.0, far, 1.0f);
    }

    keyDown[key] = true;
}

// Only Held voices react, so earlier strikes already fading keep their own decay. A release voice
// that damp starts during the loop may be met later in it and is passed over by its release flag.
void PianoEngine::noteOff (int key)
{
    if (key < 0 || key >= 128)
        return;
    keyDown[key] = false;

    bool releaseStarted = false;
    for (auto& v : voices)
    {
        if (! v.active || v.key != key || v.release || v.state != Held)
            continue;
        if (v.sostenutoHeld || pedal > kPedalDamps)
        {
            v.state = Released;
            applyPedal (v);
        }
        else
        {
            // A unison note has two voices on one key; only the first asks for a release stroke,
            // so it is not doubled.
            damp (v, ! releaseStarted);
            releaseStarted = true;
        }
    }
}

// Takes an idle voice if there is one, otherwise steals the oldest by serial, from fading voices
// first, then pedal-held ones, and held keys last. The result may still be sounding; startVoice
// clears it. The voice passed as keep is not chosen.
PianoEngine::Voice& PianoEngine::findVoice (const Voice* keep)
{
    for (auto& v : voices)
        if (! v.active && &v != keep)
            return v;

    for (const int state : { (int) Damping, (int) Released, (int) Held })
    {
        Voice* best = nullptr;
        for (auto& v : voices)
            if (v.state == state && &v != keep && (best == nullptr || v.serial < best->serial))
                best = &v;
        if (best != nullptr)
            return *best;
    }
    // Unreachable with more than one voice; keeps the signature total.
    return voices[&voices[0] == keep ? 1 : 0];
}

void PianoEngine::startVoice (Voice& voice, int key, const PianoStroke& stroke, float gain, double attenuation,
                              bool release, double detuneCents, float left, float right)
{
    // Fields not set below fall back to their defaults, so nothing of a stolen voice's fade or
    // flags carries over.
    clearVoice (voice);
    voice.active = true;
    voice.key = key;
    voice.release = release;
    voice.state = release ? Damping : Held;
    voice.stroke = &stroke;
    voice.position = 0.0;
    voice.gain = gain;
    voice.attenuation = attenuation;
    voice.panLeft = left;
    voice.panRight = right;

    int root = key;
    const int group = stroke.info.group;
    if (piano != nullptr && group >= 0 && group < (int) piano->header.zones.size())
        root = piano->header.zones[(size_t) group].id + 4;

    // Tuning is in cents, key and root in semitones. An octave above the root with no detuning at
    // 48 kHz gives 2 * 44100 / 48000 = 1.8375 source frames per output sample. A group without a
    // zone leaves root equal to key, so only the tuning shifts the pitch.
    voice.rate = std::pow (2.0, (((double) tune + detuneCents) / 100.0 + key - root) / 12.0) * kSourceRate / sampleRate;
    voice.row = resample::tables().row (resample::rowForRate (voice.rate));

    const double lg = stroke.info.loopGain;
    // The exponent ties the loop's loss to time, not to sample count: at 44.1 kHz it is 0.5, so a
    // loop gain of 0.81 becomes 0.9. A gain outside 0..1 or an invalid loop gives 1.0, no loss.
    voice.loopDecay = (stroke.info.loopValid && lg > 0.0 && lg < 1.0) ? std::pow (lg, 22050.0 / sampleRate) : 1.0;

    // Serials rise with each start, which is how voice stealing and the restrike limit tell the
    // oldest voice.
    voice.serial = ++voiceCounter;
}

void PianoEngine::damp (Voice& voice, bool withRelease)
{
    if (piano == nullptr)
        return;

    if (voice.key >= piano->header.firstUndampedKey)
    {
        voice.state = Damping;
        // No damper acts on this key, so a pedal pressed later must not catch the voice again; it
        // also gets no release stroke.
        voice.damped = false;
        voice.restruck = false;
        voice.decay = decayFor (kUndampedFade);
        return;
    }

    voice.state = Damping;
    voice.restruck = false;
    voice.decay = decayFor (std::max (0.001, damperTime (voice)));
    voice.damped = true;

    if (! withRelease || keyoff <= 0.0f || voice.stroke == nullptr)
        return;

    const int s = npno::releaseStrokeFor (piano->header, voice.stroke->info.group);
    if (s < 0 || s >= (int) piano->strokes.size())
        return;

    const double a = voice.attenuation;
    // Unlike the gain in noteOn, this one leaves out the compression factor, so the release
    // follows the strike's attenuation at the full dynamics setting.
    const float g = (float) std::pow (10.0, (double) dynamics * a / -100.0);
    const PianoStroke& stroke = piano->strokes[(size_t) s];
    // The voice being damped has just become Damping, the first state to be stolen from, so it is
    // passed as keep to stop its own release stroke from replacing it.
    Voice& target = findVoice (&voice);
    startVoice (target, voice.key, stroke, (float) (g * stroke.gain * kVoiceLevel * kReleaseLevel * keyoff), a,
                true, 0.0, 1.0f, 1.0f);
}

// Sets the decay of a voice whose key is up from the current pedal position. Unlike damp, it
// starts no release stroke, so a note let go by the pedal fades without one.
void PianoEngine::applyPedal (Voice& voice)
{
    if (voice.sostenutoHeld || pedal >= kPedalHolds)
    {
        voice.decay = 1.0;
        return;
    }

    const double td = damperTime (voice);
    if (pedal <= kPedalDamps)
    {
        if (piano != nullptr && voice.key >= piano->header.firstUndampedKey)
        {
            voice.state = Damping;
            voice.damped = false;
            voice.restruck = false;
            voice.decay = decayFor (kUndampedFade);
        }
        else
        {
            voice.state = Damping;
            voice.restruck = false;
            voice.decay = decayFor (std::max (0.001, td));
            voice.damped = true;
        }
        return;
    }

    // Half pedal: the dampers only touch the strings; at the top of the range they
    // take 41 times the damper time.
    const float h = (pedal - kPedalDamps) / 0.45f;
    // Halfway through the range, at pedal 0.375, h is 0.5 and the factor is 40 * 0.25 + 1 = 11, so
    // a damper time of 0.24 s stretches to about 2.6 s.
    voice.decay = decayFor (std::max (0.001, td * (40.0 * h * h + 1.0)));
}

void PianoEngine::setPedal (float position, bool quiet)
{
    const float x = std::clamp (position, 0.0f, 1.0f);
    if (x == pedal)
        return;
    const float old = pedal;
    // Stored before the loop because applyPedal reads the member, not an argument.
    pedal = x;

    for (auto& v : voices)
    {
        if (! v.active || v.release)
            continue;
        const bool keyUp = v.key < 0 || v.key >= 128 || ! keyDown[v.key];
        if (v.state == Released && keyUp)
        {
            applyPedal (v);
        }
        else if (x > old && pedal > kPedalDamps && v.state == Damping && v.damped && keyUp && v.level > 0.03)
        {
            // Pressing the pedal while a damped note is still audible lifts the damper off it: the
            // note returns to Released and takes the slower decay of the new position.
            v.state = Released;
            v.damped = false;
            applyPedal (v);
        }
        else if (pedal <= kPedalDamps && v.restruck && ! v.sostenutoHeld)
        {
            v.state = Damping;
            v.damped = false;
            v.restruck = false;
            // Restruck voices were fading over 1 s already; the upper limit keeps a long damper
            // time from making them ring longer once the dampers fall.
            v.decay = decayFor (std::max (0.001, std::min (1.0, damperTime (v))));
        }
    }

    const bool audible = ! quiet && pedalNoise && piano != nullptr;
    if (noise.down && pedal <= kNoiseUp)
    {
        // The state is updated even when no noise may sound, so a later audible move starts from
        // the true pedal position.
        noise.down = false;
        if (audible)
            startPedalUpNoise();
    }
    else if (! noise.down && pedal >= kNoiseDown)
    {
        noise.down = true;
        if (audible)
            startPedalDownNoise();
    }
}

void PianoEngine::setSostenuto (bool down)
{
    // Repeated messages must stop here: a second down would also capture notes struck since the
    // first.
    if (down == sostenuto)
        return;
    sostenuto = down;

    for (auto& v : voices)
    {
        if (! v.active || v.release)
            continue;
        if (down)
        {
            // Only keys held at the moment of pressing are captured; later notes play as usual.
            if (v.state == Held)
                v.sostenutoHeld = true;
        }
        else if (v.sostenutoHeld)
        {
            v.sostenutoHeld = false;
            const bool keyUp = v.key < 0 || v.key >= 128 || ! keyDown[v.key];
            // A key still down simply stays Held. One already up has been kept by the sostenuto
            // alone or with the pedal, and now follows the sustain pedal's position.
            if (v.state == Released && keyUp)
                applyPedal (v);
        }
    }
}
