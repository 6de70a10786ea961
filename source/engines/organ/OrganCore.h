// The organ of one layer: six models of tone generator, percussion, vibrato and click.
#pragma once

#include "engines/organ/OrganTables.h"

#include <cstdint>
#include <vector>

namespace organ
{
enum Model : int32_t
{
    B3 = 0,
    B3Bass = 1,
    Vox = 2,
    Farfisa = 3,
    Pipe1 = 4,
    Pipe2 = 5
};

constexpr int kModels = 6;

// 0..2 vibrato, 3..5 chorus; the depth is the value modulo 3.
enum VibType : int32_t
{
    V1 = 0,
    V2 = 1,
    V3 = 2,
    C1 = 3,
    C2 = 4,
    C3 = 5
};

// Settings of one organ layer, written by the processor's parameter push.
struct Params
{
    int32_t model = B3;
    float drawbars[9] = { 8, 8, 8, 0, 0, 0, 0, 0, 0 }; // 0..8; a combo-organ tab is on at >= 4
    bool percOn = false;
    bool perc3rd = false;  // third harmonic (2 2/3') instead of the second (4')
    bool percFast = true;
    bool percSoft = false;
    bool vibOn = false;
    int32_t vibType = C3;
    float levelDb = 0.0f;  // -120 or less, or not finite, silences
    int32_t octave = 0;    // octaves added to every key before voicing
    bool sustain = false;  // oscillators fall with sustainReleaseMs
    float click = 0.5f;    // key click level 0..1
};

// The vibrato/chorus delay line. Audio thread only.
struct Scanner
{
    float line[1024] {}; // circular
    int32_t writePos = 0;
    double phase = 0.0;         // 0..1
    double increment = 0.0;     // scan rate / sample rate
    double depth = 0.0;         // modulation depth, samples
    double baseDelay = 0.0;     // 0.05 ms in samples
    double sampleRate = 48000.0;
    bool on = false;
    bool chorus = false;
    bool triangle = true;

    void set (bool vibOn, int32_t vibType, double scannerHz, bool triangleScanner);
};

// The tone generator of one organ layer: free-running oscillator banks for six models,
// nine drawbar buses keyed through randomly timed contacts, percussion, key click,
// pipe chiff, the scanner and a normalised, softly clipped mono output.
// Everything but construction, destruction and prepare runs on the audio thread and
// never allocates or locks; members are public for the processor and for inspection.
class OrganCore
{
public:
    struct KeyState
    {
        bool active = false;   // at least one closed contact, or held
        bool down = false;     // held
        uint32_t contacts = 0; // bit b: contact of drawbar bus b closed
    };

    struct ContactEvent
    {
        int64_t time; // samples of the organ clock
        int32_t key;
        int32_t bus;  // 0..8
        bool close;
    };

    struct Oscillator
    {
        double increment = 0.0;   // cycles per sample
        double phaseOffset = 0.0; // phase at clock 0
        const float* table = nullptr; // kTableSize + 1 floats
        double level = 0.0;       // main bus
        double target = 0.0;
        double step = 0.0;        // per sample
        double percLevel = 0.0;   // percussion bus
        double percTarget = 0.0;
        double percStep = 0.0;
        double sum = 0.0;         // main-bus level collected while voicing
        double percSum = 0.0;
        bool listed = false;      // in the active list
        bool stale = false;       // belongs to a model no longer played: fades out
        bool exists = false;      // used by its model's bank
    };

    static constexpr int kBankSize = 1152;
    static constexpr int kOscillators = kModels * kBankSize;
    static constexpr int kQueueCapacity = 4608;
    static constexpr int kTableSize = 2048;
    static constexpr int kSubBlock = 64;
    static constexpr int kMixSize = 256;

    OrganCore();

    // Message thread, never while this organ renders: builds the banks and wavetables
    // for the rate and silences everything.
    void prepare (double sampleRate);

    void setParams (const Params& p);
    void noteOn (int key);
    void noteOff (int key);
    void allKeysOff();
    void scheduleContacts (int key, bool close);

    // Writes exactly n samples (does not add).
    void render (float* out, int n);

    // For an instance at rest: empties the scanner line (what is left in it lies far
    // below hearing by then), so that render, with no key sounding, only runs the
    // clock and the scanner on.
    void clearTails();
    // No key, oscillator, click or chiff, and an empty scanner line: render would
    // produce silence.
    bool atRest() const;

    // Steady oscillators render with the widest vectors the processor offers; false
    // keeps them to the portable loop (for tests that compare the two). Not for the
    // audio thread.
    static void allowWideVectors (bool allowed);
    // Whether this build on this processor has the wide loop at all.
    static bool hasWideVectors();

    static const Voicing& voicing (Model model);

    double sampleRate = 48000.0;
    Params params;
    int32_t appliedModel = B3;
    std::vector<std::vector<float>> tables;
    std::vector<Oscillator> oscillators;
    std::vector<Oscillator*> active; // fixed capacity; activeCount entries in use
    int32_t activeCount = 0;
    KeyState keys[128];
    std::vector<ContactEvent> queue; // sorted by time; capacity kQueueCapacity, never grows
    bool dirty = true;
    bool gainDirty = true;
    int64_t clock = 0;
    uint32_t rng = 0x9E3779B9u;
    Scanner scanner;
    double percEnv = 1.0;
    double percDecay = 1.0;
    double percDrain = 0.0;
    double percRecharge = 0.0;
    int32_t keysDown = 0; // read by the processor: the organ still plays
    double click = 0.0;
    double clickDecay = 0.0;
    double clickPrev = 0.0;
    double chiff = 0.0;
    double chiffDecay = 0.0;
    double chiffState = 0.0;
    double organLevel = 1.0;  // main bus, lowered under normal-volume percussion
    double percLevel = 0.0;   // percussion bus
    double outputLevel = 0.0; // linear level x the model's outputGain
    double gain = 0.0;        // normalisation
    double gainTarget = 0.0;
    double gainStep = 0.0;    // per-sample fall
    double gainRise = 0.0;    // per-sample rise coefficient
    float mixBuffer[kMixSize] {};
    float percBuffer[kMixSize] {};

private:
    void runAtRest (float* out, int n);
    // Samples since anything but zero last went into the scanner line, up to its length.
    int silentMix = 1024;

    uint32_t nextRandom();
    void removeQueuedEvents (int key);
    void applyDueContacts();
    void voiceKeys();
    void updateGain();
    // The oscillator of bank index `index` of the applied model, entered in the active
    // list if it is not there yet; null when the bank does not use the index.
    Oscillator* enlist (int index);
    void addContribution (int index, double value);
    void addPercussion (int index);
    void renderOscillators (int len);
    void renderOutput (float* out, int len);
};

// Model indices enter the engine through here, so nothing can address past the banks.
inline int32_t clampModel (int32_t model) { return model < 0 ? 0 : (model >= kModels ? kModels - 1 : model); }
} // namespace organ
