// The piano engine that plays one loaded piano on one piano layer.
#pragma once

#include "files/PianoData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Plays one loaded piano on one piano layer: 160 voices, keys, sustain (with half
// pedal), sostenuto and soft pedals, dampers, re-strikes, release strokes, unison,
// pedal noise and the sympathetic resonance of undamped strings.
//
// Audio thread only: every operation works on fixed arrays and never allocates,
// locks or waits. The settings (touch .. pedalNoise) are plain members that the
// processor writes on the audio thread between blocks. The piano is not owned: the
// scene keeps it alive while it is attached, and setPiano clears every voice before
// a piano is exchanged.
class PianoEngine
{
public:
    static constexpr int kVoices = 160;
    static constexpr int kMaxBlock = 512;      // samples per render call
    static constexpr int kFirstStringKey = 21; // keys with a resonating string model
    static constexpr int kLastStringKey = 108;

    enum State : std::int32_t
    {
        Held = 0,     // its key is down
        Released = 1, // key up, kept by the sustain pedal or the sostenuto
        Damping = 2   // fading out
    };

    // Note-on tables, indexed by the dynamic compression (compress) or the unison
    // amount (detune in cents, width as the pan cut of the far side).
    static constexpr double kNoteOnCompress[4] = { 0.0, 0.3, 0.5, 0.7 };
    static constexpr double kNoteOnDetune[4] = { 0.0, 3.0, 6.0, 12.0 };
    static constexpr float kNoteOnWidth[4] = { 0.0f, 0.45f, 0.65f, 0.85f };

    // One two-pole resonator tuned to a partial of a string.
    struct Partial
    {
        double b = 0.0;    // input coefficient 2 (1 - r) sin w
        double a1 = 0.0;   // feedback 2 r cos w
        double a2 = 0.0;   // feedback -r^2
        double y1 = 0.0;   // last two outputs
        double y2 = 0.0;
        double gain = 0.0; // output weight; 0 = silent partial
    };

    struct StringRecord
    {
        Partial partials[8];          // partial 1 first
        std::int32_t partialCount = 0;
        float level = 0.0f;           // 0 damped .. 1 free; ramps over 30 ms
        float gainLeft = 1.0f;
        float gainRight = 1.0f;
    };

    struct PedalNoise
    {
        bool down = false;            // hysteresis flag: the pedal counts as down
        std::uint32_t seed = 625341585u; // generator state; never reset
        double bandLevel = 0.0;
        double bandDecay = 0.0;
        double bandEnv = 0.0;
        double bandAttack = 0.0;
        double thumpLevel = 0.0;
        double thumpDecay = 0.0;
        double thumpPhase = 0.0;      // radians
        double thumpStep = 0.0;       // radians per sample
        double thumpGlide = 1.0;      // per-sample factor of thumpStep
        double upLevel = 0.0;
        double upDecay = 0.0;
        float bandGain = 0.0f;
        float thumpGain = 0.0f;
        float upGain = 0.0f;
        float low180[2] {};
        float low1400[2] {};
        float low350 = 0.0f;
        float coef180 = 0.0f;
        float coef1400 = 0.0f;
        float coef350 = 0.0f;
    };

    struct Voice
    {
        bool active = false;
        std::int32_t key = -1;
        bool release = false;          // plays a release stroke
        std::int32_t state = Held;
        const PianoStroke* stroke = nullptr;
        double position = 0.0;         // source frames
        double rate = 1.0;             // source frames per output sample
        float gain = 0.0f;
        double level = 1.0;
        double decay = 1.0;            // per-sample factor of level
        double loopLevel = 1.0;        // applied only inside the stroke's loop
        double loopDecay = 1.0;
        double attenuation = 0.0;      // note-on attenuation, kept for the release stroke
        float panLeft = 1.0f;
        float panRight = 1.0f;
        bool sostenutoHeld = false;
        bool damped = false;           // its damper fell; the sustain pedal may catch it
        bool restruck = false;         // struck again under pedal or sostenuto; rings out
        bool looped = false;           // has wrapped inside the loop at least once
        const float* row = nullptr;    // row of the interpolation table
        std::uint64_t serial = 0;      // start order
    };

    PianoEngine();

    void prepare (double newSampleRate);
    void setPiano (const PianoData* newPiano);
    void handleMidi (const juce::MidiMessage& message);
    void allSoundOff();

    void setPedal (float position, bool quiet);
    void setSostenuto (bool down);
    void applyPedal (Voice& voice);
    void damp (Voice& voice, bool withRelease);
    void startVoice (Voice& voice, int key, const PianoStroke& stroke, float gain, double attenuation,
                     bool release, double detuneCents, float left, float right);
    void noteOn (int key, int velocity);
    void noteOff (int key);

    // The voice a new note takes: a free one, else the oldest Damping, Released, then
    // Held voice. `keep` is never chosen, so a release stroke cannot take the voice it
    // is damping.
    Voice& findVoice (const Voice* keep = nullptr);

    // Adds n samples of output to both buffers (which the caller has cleared).
    void render (float* left, float* right, int n);
    // No voice, no pedal noise and no string ringing: render would add silence.
    bool atRest() const;

    // The voices read with the widest vectors the processor offers; false keeps
    // them to four lanes (for tests that compare the two). Not for the audio thread.
    static void allowWideVectors (bool allowed);
    // Whether this build on this processor has the eight-lane form at all.
    static bool hasWideVectors();

    // Decay factor that brings a level down by 60 dB in `seconds`.
    double decayFor (double seconds) const;
    // Damper time of a voice's stroke in seconds.
    double damperTime (const Voice& voice) const;

    // --- string resonance (StringResonance.cpp) ---
    StringRecord strings[128];
    float keyOutput[128][kMaxBlock];   // a key's own voice output in the current block
    bool stringOpen[128] {};           // the key's voices write keyOutput this block
    bool keyVoiced[128] {};            // a voice plays the key this block (keyOutput is cleared)
    bool anyVoice = true;              // a voice sounds this block (else keyOutput is not written)
    // Every string rested in silence in the last block, under these pedal settings.
    bool stringsResting = false;
    float restingPedal = 0.0f;
    bool restingSostenuto = false;
    int restingUndamped = 128;
    double stringsTune = 1.0e9;        // tune the resonators were built for; 1e9 = never
    // Samples rendered since prepare. The strings open and close a step at a time on this
    // clock (every kStringStep samples), so how far a string is open at a sample does not
    // depend on how the calls that render it are cut.
    static constexpr int kStringStep = 32;
    std::int64_t sampleClock = 0;
    // Room for the strings of one block that ring on the wide path, so the audio thread
    // neither allocates them nor puts them on its stack (StringResonance.cpp).
    alignas (32) unsigned char wideStringRoom[88 * 576];

    PedalNoise noise;

    const PianoData* piano = nullptr;

    // --- settings, written by the processor on the audio thread between blocks ---
    int touch = 1;                     // 0 light, 1 normal, 2 heavy
    float dynamics = 1.0f;
    float keyoff = 0.5f;               // release stroke level; 0 disables them
    bool softrel = false;              // use a stroke's second damper value
    float tune = 0.0f;                 // cents
    int dynComp = 0;                   // 0..3
    int unison = 0;                    // 0..3
    bool stringRes = false;            // string resonance and pedal-down strokes
    float stringResLvl = 0.5f;
    bool pedalNoise = false;
    double sampleRate = 44100.0;

    Voice voices[kVoices];
    bool keyDown[128] {};
    float pedal = 0.0f;                // sustain 0..1
    bool sostenuto = false;
    bool soft = false;
    bool hasPedalDownSet = false;      // the piano has strokes of the pedal-down kind
    std::uint64_t voiceCounter = 0;

private:
    void renderBlock (float* left, float* right, int n);
    void renderVoice (Voice& voice, float* left, float* right, int n, bool withStrings);
    void renderPedalNoise (float* left, float* right, int n);
    void startPedalDownNoise();
    void startPedalUpNoise();
    void resetNoise();
    float drawNoiseScale();
    float whiteNoise();

    void stringPrePass (int n);
    void configureStrings();
    void resonateStrings (float* left, float* right, int n);
    void resonateStretch (float* left, float* right, int offset, int n, bool stepLevels, const bool (&held)[128]);
    float stringTarget (int key, const bool (&held)[128]) const;
    void clearStrings();
    void keysHeldBySostenuto (bool (&held)[128]) const;
};
