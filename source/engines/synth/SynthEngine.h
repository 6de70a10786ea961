// The synth of one layer: voices, tails, LFO, glide, voice modes and arpeggiator.
#pragma once

#include <cstdint>

struct SampleData;

// The synth of one layer: 64 voices of a virtual-analog or sample oscillator with
// unison, filter and two envelopes, 32 tail voices that let a re-used voice's
// previous sound fade, a global LFO, glide, poly/mono/legato, sustain and an
// arpeggiator. Everything but construction and prepare() runs on the audio thread
// and works on fixed arrays: nothing here locks or allocates.
namespace synth
{
// The settings block the processor writes before each block; every field is read at
// its next use. Four bytes per field (arpOn is padded by the following int).
struct Params
{
    std::int32_t wave = 0;      // 0 Saw, 1 Square, 2 Pulse, 3 Triangle, 4 Sine, 5 Noise, 6 Sample
    float shape = 0.0f;         // 0..1, the wave's own control
    std::int32_t unison = 0;    // extra unison copies 0..3
    std::int32_t voiceMode = 0; // 0 Poly, 1 Mono, 2 Legato
    float glide = 0.0f;         // seconds; 0.0005 or less is off
    float bendRange = 2.0f;     // semitones
    std::int32_t filtType = 1;  // 0 LP12, 1 LP24, 2 Ladder, 3 Band, 4 HP, 5 Off
    float cutoff = 2000.0f;     // Hz
    float reso = 0.2f;          // 0..1
    float fEnv = 0.3f;          // filter envelope amount, x 6 octaves
    float fTrack = 0.5f;        // 1 = one octave of cutoff per octave from key 60
    float fVel = 0.3f;          // velocity to cutoff, x 3 octaves
    float fA = 0.0005f, fD = 0.6f, fS = 0.2f, fR = 0.4f; // seconds, sustain 0..1
    float aA = 0.0005f, aD = 1.0f, aS = 0.8f, aR = 0.3f; // seconds, sustain 0..1
    float aVel = 0.5f;          // velocity sensitivity of the level, 0..1
    std::int32_t lfoWave = 0;   // 0 Triangle, 1 Saw, 2 Square, 3 Random
    float lfoRate = 5.0f;       // Hz
    float lfoPitch = 0.0f;      // cents
    float lfoFilter = 0.0f;     // octaves
    float wheelVib = 0.0f;      // cents at full mod wheel, added to the LFO pitch depth
    float wheelFilter = 0.0f;   // octaves
    float atVib = 0.0f;         // cents at full aftertouch
    float atFilter = 0.0f;      // octaves
    bool arpOn = false;         // as set; the engine follows arpActive
    std::int32_t arpMode = 0;   // 0 Up, 1 Down, 2 Up/Down, 3 Random, 4 As Played
    std::int32_t arpRange = 1;  // octaves 1..4
    std::int32_t arpRate = 3;   // index into SynthEngine::arpStepSeconds
    float tempo = 120.0f;       // beats per minute, used while masterTempo is not above 1
};
static_assert (sizeof (Params) == 34 * 4, "the settings block is 34 four-byte fields");

// Captions of the wave selector and of the shape control ("" / "Shape" out of range).
const char* waveName (int wave);
const char* shapeName (int wave);

// 32-bit xorshift (13, 17, 5); every random source of the synth advances with it.
inline std::uint32_t xorshift32 (std::uint32_t& x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

class SynthEngine
{
public:
    static constexpr int kVoices = 64;
    static constexpr int kTails = 32;
    static constexpr int kCopies = 4;       // unison copies per voice at most
    static constexpr int kArpCapacity = 512;

    // Beats per arpeggiator step, by arpRate: quarters, eighths, eighth triplets,
    // sixteenths, sixteenth triplets, thirty-seconds.
    static constexpr double arpStepSeconds[6] = { 1.0, 1.0 / 2.0, 1.0 / 3.0, 1.0 / 4.0, 1.0 / 6.0, 1.0 / 8.0 };

    // One record serves as a playing voice or as a tail voice.
    struct Voice
    {
        std::int32_t note = -1;      // -1 when free
        std::int32_t velocity = 0;
        bool held = false;           // its key is down
        bool sustained = false;      // released while the pedal was down
        std::uint64_t serial = 0;    // trigger order, for stealing the oldest
        float glideNote = 60.0f;     // semitones, moves toward targetNote
        float targetNote = 60.0f;
        std::int32_t ampVavov = 0;   // 0 idle, 1 attack, 2 decay, 3 sustain, 4 release
        float ampLevel = 0.0f;
        std::int32_t filtVavov = 0;
        float filtLevel = 0.0f;
        double phase[kCopies] {};    // 0..1 per unison copy
        double phase2[kCopies] {};   // detuned saw / sub-oscillator
        double samplePos[kCopies] {};// frames into the stroke
        float loopGain[kCopies] { 1.0f, 1.0f, 1.0f, 1.0f };
        bool ended[kCopies] {};      // played past the end of an unlooped stroke
        bool wrapped[kCopies] {};    // passed the loop end at least once
        std::int32_t rowGuess[kCopies] {}; // interpolation row of the last period, checked before reuse
        float noiseState[kCopies] {};
        float sampleGain = 0.0f;     // zone level x stroke gain
        float velGain = 0.0f;
        float velSmooth = 0.0f;      // velGain smoothed over 5 ms
        float fade = 1.0f;           // crossfade gain 0..1
        float fadeStep = 0.0f;       // per sample; 0 = none
        std::int32_t zone = -1;      // sample zone, -1 none
        float svf1[2][2] {};         // per channel {band, low}
        float svf2[2][2] {};
        float ladder[2][4] {};
        // A tail whose sample instrument was replaced: the data it read may be freed,
        // so it reads nothing more and only fades out.
        bool detached = false;
        // The filter's cut-off of the last period and its tan(pi fc / rate), reused
        // while the cut-off holds still.
        double lastCutoff = -1.0;
        float lastG = 0.0f;
        // The control values of the engine's current period (see cellSerial), formed by
        // the first piece of the voice rendered in it; 0: none formed yet.
        std::uint64_t controlCell = 0;
        std::uint64_t glideCell = 0; // the period whose glide step has been taken
        double cellPitch = 0.0;      // semitones
        double cellFreq = 0.0;       // Hz; negative: not formed (the sample wave needs none)
    };

    SynthEngine();

    // Message thread, before playing: stores the rate and silences everything.
    void prepare (double newSampleRate);

    void setSample (const SampleData* data);

    // Velocity 0 is a note-off. Goes to the arpeggiator while it runs.
    void noteOn (int key, int velocity);
    void startNote (int key, int velocity);
    // force ignores the sustain pedal (the arpeggiator releases its own notes so).
    void releaseNote (int key, bool force);
    void triggerVoice (Voice& v, int key, int velocity, bool retrigger);
    void setSustain (bool down);

    void allNotesOff();
    void allSoundOff();
    void reset();

    // Voices (not tails) whose amplitude envelope is running.
    int activeVoices() const;

    // Clears left/right[0..n) and renders the engine into them.
    void render (float* left, float* right, int n);
    // Adds m (at most 16) samples of one voice.
    void renderVoice (Voice& v, float* left, float* right, int m);

    void rebuildArpSequence();

    // No voice or tail sounds and no arpeggio runs: render would produce silence.
    bool atRest() const;
    // What render does to the engine over n samples at rest (its controllers and LFO
    // move on), without producing the silence.
    void advanceIdle (int n);

    // Members in this order; the processor writes bend, wheelTarget, atTarget,
    // masterTempo, arpActive and params between render calls, on the audio thread.
    double sampleRate = 48000.0;
    Params params;
    const SampleData* sample = nullptr; // owned by the processor's scene, outlives the engine's use
    Voice voices[kVoices];
    Voice tails[kTails];
    std::uint64_t triggerSerial = 0;
    bool sustainDown = false;
    float bend = 0.0f;        // semitones
    float wheelTarget = 0.0f; // 0..1
    float atTarget = 0.0f;    // 0..1
    float wheel = 0.0f;       // smoothed over 15 ms
    float aftertouch = 0.0f;  // smoothed over 15 ms
    double masterTempo = 0.0; // bpm of the current block; the arpeggiator follows it above 1
    std::int32_t heldNotes[128] {};      // mono/legato key stack, oldest first
    std::int32_t heldVelocities[128] {};
    std::int32_t heldCount = 0;
    double lfoPhase = 0.0;
    float lfoHold = 0.0f;
    float lfoValue = 0.0f;
    std::uint32_t lfoRng = 0x2545F491u;
    bool arpActive = false;
    std::int32_t arpVelocity[128] {};    // 0 = key not held
    std::uint64_t arpOrder[128] {};
    bool arpPedalHeld[128] {};
    std::uint64_t arpSerial = 0;
    std::int32_t arpSequence[kArpCapacity] {};
    std::int32_t arpLength = 0;
    std::int32_t arpStep = 0;
    std::int32_t arpNote = -1;
    double arpCountdown = 0.0; // samples until the next step
    double arpGate = 0.0;      // samples until the sounding step is released
    std::uint32_t arpRng = 0x9E3779B9u;
    float lastNote = 60.0f;
    std::uint32_t rng = 0x12345678u;
    // The control clock. Control values (controllers, LFO, and each voice's pitch and
    // cut-off) are formed once per period of kControlPeriod samples of the engine's own,
    // and by a voice that starts within one, whatever lengths render is called with:
    // how a host cuts its blocks (or an event cuts them) changes nothing that is heard.
    static constexpr int kControlPeriod = 16;
    int periodLeft = 0;           // samples left in the current period; 0: the next starts one
    std::uint64_t cellSerial = 1; // raised at the start of every period (a voice's 0 is none)

private:
    // The smoothing coefficients that follow from the sample rate.
    void setRateCoefficients();
    void removeHeldKey (int key);
    // The period's start (controllers smoothed) and the LFO: its phase moves on with
    // every rendered piece, its value at the end of each period.
    void startPeriod();
    void advanceLfo (int m);
    void updateLfoValue();
    // Runs the control clock over n samples; piece (offset, m) renders each stretch that
    // lies within one period.
    template <typename Piece>
    void runPeriods (int n, Piece&& piece);

    void arpKey (int key, int velocity);
    void fireArpStep();
    double arpStepSamples() const;
    void commonNotesOff();
    // The plain saw of all unison copies in one vector pass, where the CPU allows it.
    bool sawCopiesTogether (Voice& v, double freq, float* oscL, float* oscR, int m);
    // The steps of renderVoice, in their order.
    struct VoiceControls
    {
        double pitch; // semitones
        double freq;  // Hz
        float g;      // the filter's tan(pi fc / rate)
    };
    // One voice's oscillator output for a call, before its filter.
    struct VoiceSound
    {
        float oscL[16], oscR[16];
        float g;      // the filter's tan(pi fc / rate)
        int stopAt;   // sample at which a sample voice has ended, else the count
        int filtered; // samples the filter runs over
        bool oscMono; // left and right are one signal
    };
    VoiceControls controlValues (Voice& v);
    bool voiceOscillators (Voice& v, int m, VoiceSound& out);
    void renderVoicesTogether (float* left, float* right, int m);
    bool lp24Pairs (Voice& va, VoiceSound& sa, Voice& vb, VoiceSound& sb);
    int ladderGroup (int first, int count);
    bool renderSampleWave (Voice& v, double pitch, float* oscL, float* oscR, int m, int& stopAt, bool& oscMono);
    void renderNoise (Voice& v, double freq, float* oscL, float* oscR, int m);
    void renderAnalogWaves (Voice& v, double freq, float* oscL, float* oscR, int m);
    void filterVoice (Voice& v, float g, float* oscL, float* oscR, int filtered, bool oscMono);
    void finishVoice (Voice& v, const float* oscL, const float* oscR, float* left, float* right, int m, int stopAt);
    // Advances an envelope over n samples (levels after each, when asked); returns the
    // sample at which a release ended, else -1.
    static int runEnvelope (std::int32_t& stage, float& level, float sustain, float attack, float decay, float release,
                            float* levels, int n);
    void silenceAll();

    // Coefficients that depend only on the settings and the rate, recomputed when
    // one of those changes rather than once per voice and sub-block.
    struct Derived
    {
        float aA = -1.0f, aD = -1.0f, aR = -1.0f, fA = -1.0f, fD = -1.0f, fR = -1.0f;
        double rate = 0.0;
        float ampAttack = 0.0f, ampDecay = 0.0f, ampRelease = 0.0f;
        float filtAttack = 0.0f, filtDecay = 0.0f, filtRelease = 0.0f;
        std::int32_t unison = -1;
        float reso = -1.0f;
        int copies = 1;
        float detune[kCopies] {};    // frequency factors
        float panLeft[kCopies] {};
        float panRight[kCopies] {};
        float norm = 1.0f;
    };
    void updateDerived();

    Derived derived;
    float velSmoothCoef = 0.0f; // 1 - exp(-1 / (5 ms x rate))
    float periodSmoothCoef = 0.0f; // 1 - exp(-period / (15 ms x rate)), the controllers' step
    // renderVoicesTogether's work: the sounding voices of one call and their sound.
    VoiceSound sounds[kVoices + kTails];
    Voice* sounding[kVoices + kTails] {};
};
namespace detail
{
// True where the CPU's AVX2 forms of the hottest loops run (set when the library loads);
// tests switch it off to check the portable forms against them.
extern bool vectorPaths;
} // namespace detail
} // namespace synth
