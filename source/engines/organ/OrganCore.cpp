// The organ's settings, key contacts and wavetables of one layer.
#include "engines/organ/OrganCore.h"

#include "engines/dsp/Resample.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace organ
{
namespace
{
// Builds the oscillator banks and wavetables of all models, turns settings into per-sample
// coefficients, and turns key presses into timed contact events. prepare comes first, because the
// later calls work with its sample rate, tables and cleared state. noteOn and noteOff mark the key
// and queue one event per bus. The render code applies those events when the clock reaches them
// and revoices whenever dirty is set. Queue, clock, random state and active list are shared by
// both halves.
constexpr double kTwoPi = 6.283185307179586476925;

// Tone source of bank index j of model m: frequency, harmonic vector and the slot
// that, with the model and the harmonic count, keys the shared wavetable.
struct Source
{
    double hz = 0.0;
    // Null marks an index the model does not use; prepare then leaves exists false and enlist
    // refuses the oscillator.
    const std::vector<double>* harmonics = nullptr;
    int slot = 0;
};

double keyHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

Source sourceFor (int model, int j)
{
    Source s;
    switch (model)
    {
        case B3:
        case B3Bass:
            if (j < 1 || j > 91)
                return s;
            s.hz = tonewheelHz (j);
            if (j <= 12)
                s = { s.hz, &complexWheel, 0 };
            else if (j <= 16)
                s = { s.hz, &lowWheel, 1 };
            else if (j <= 24)
                s = { s.hz, &lowMidWheel, 2 };
            else
                s = { s.hz, &upperWheel, 3 };
            return s;
        case Vox:
            // Two timbres of 128 notes each: index 197 is note 69 (440 Hz) of timbre 1.
            if (j < 256)
                s = { keyHz (j % 128), voxTimbres[j / 128], j / 128 };
            return s;
        case Farfisa:
            if (j < 512)
                s = { keyHz (j % 128), farfTimbres[j / 128], j / 128 };
            return s;
        case Pipe1:
        case Pipe2:
        {
            // The bank size of 1152 is 9 x 128, so the rank stays within 0..8 for the indices
            // prepare passes.
            const int rank = j / 128;
            s = { keyHz (j % 128) * pipeRatio[rank], model == Pipe1 ? pipe1Ranks[rank] : pipe2Ranks[rank], rank };
            return s;
        }
        default:
            return s;
    }
}

// Largest n whose amplitude is not zero and whose partial stays below 0.45 x rate.
int harmonicCount (const std::vector<double>& harmonics, double hz, double sampleRate)
{
    // At 48000 Hz the limit is 21600 Hz, so a 440 Hz tone keeps partials up to 49 (21560 Hz). Zero
    // means nothing fits, and the table becomes silent.
    int g = 0;
    for (int n = 1; n <= (int) harmonics.size(); ++n)
        if (harmonics[(size_t) n - 1] != 0.0 && n * hz < 0.45 * sampleRate)
            g = n;
    return g;
}

std::vector<float> buildTable (const std::vector<double>& harmonics, int count, const std::vector<double>& sine)
{
    constexpr int size = OrganCore::kTableSize;
    std::vector<double> t ((size_t) size, 0.0);
    for (int n = 1; n <= count; ++n)
    {
        const double a = harmonics[(size_t) n - 1];
        if (a == 0.0)
            continue;
        // sin(2 pi n k / size) from one cycle of sine, indexed modulo the table size.
        for (int k = 0; k < size; ++k)
            t[(size_t) k] += a * sine[(size_t) ((n * k) & (size - 1))];
    }

    // With no partials the energy is zero; the scale then becomes 0 instead of dividing by zero.
    double energy = 0.0;
    for (double v : t)
        energy += v * v;
    // Every table gets the RMS of a unit sine, whatever its harmonics.
    const double scale = energy > 0.0 ? 0.7071067811865476 / std::sqrt (energy / size) : 0.0;

    std::vector<float> table ((size_t) size + 1);
    for (int k = 0; k < size; ++k)
        table[(size_t) k] = (float) (t[(size_t) k] * scale);
    // Guard point: interpolation at the last index reads one entry further and must find the start
    // of the cycle there.
    table[(size_t) size] = table[0];
    return table;
}

// A fixed, well-spread start phase per bank index, so oscillators do not start aligned.
double phaseOffsetFor (int j)
{
    uint32_t h = (uint32_t) (j + 1) * 0x85EBCA6Bu;
    h ^= 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    // Dividing by 2^32 keeps the phase at or above 0 and below 1. It depends on j alone, so every
    // prepare gives the same phases.
    return h * (1.0 / 4294967296.0);
}
} // namespace

void Scanner::set (bool vibOn, int32_t vibType, double scannerHz, bool triangleScanner)
{
    static constexpr double depthMs[3] = { 0.35, 0.65, 1.0 }; // settings 1, 2, 3
    // The setting is a choice 0..5; anything else must not index past depthMs.
    const int32_t type = std::clamp (vibType, (int32_t) V1, (int32_t) C3);
    on = vibOn;
    chorus = type > 2;
    increment = scannerHz / sampleRate;
    // Example: C2 is 4, so chorus is on and 4 % 3 picks 0.65 ms, which is 31.2 samples at 48000
    // Hz.
    depth = depthMs[type % 3] * sampleRate / 1000.0;
    triangle = triangleScanner;
}

OrganCore::OrganCore()
    : oscillators ((size_t) kOscillators), active ((size_t) kOscillators, nullptr)
{
    queue.reserve ((size_t) kQueueCapacity);
}

void OrganCore::prepare (double sr)
{
    sampleRate = sr;
    // The generator needs a non-zero state, as zero would only produce zeros. The fixed seed makes
    // runs repeatable.
    rng = 1;
    clock = 0;
    activeCount = 0;
    queue.clear();
    for (auto& k : keys)
        k = KeyState {};
    keysDown = 0;
    tables.clear();

    std::vector<double> sine ((size_t) kTableSize);
    for (int k = 0; k < kTableSize; ++k)
        sine[(size_t) k] = std::sin (kTwoPi * k / kTableSize);

    // Table index per oscillator until the table storage has stopped moving.
    std::map<std::tuple<int, int, int>, int> shared;
    std::vector<int> tableOf ((size_t) kOscillators, -1);

    for (int m = 0; m < kModels; ++m)
        for (int j = 0; j < kBankSize; ++j)
        {
            Oscillator& o = oscillators[(size_t) (m * kBankSize + j)];
            o = Oscillator {};
            const Source s = sourceFor (m, j);
            if (s.harmonics == nullptr)
                continue;

            const int g = harmonicCount (*s.harmonics, s.hz, sr);
            // Only the harmonic count ties a table to pitch: with full harmonics at 48000 Hz, 5000
            // Hz and 5300 Hz both keep four partials and share one table.
            const auto key = std::make_tuple (m, s.slot, g);
            auto found = shared.find (key);
            if (found == shared.end())
            {
                // The size is taken before the push, so it is the index of the table about to be
                // added.
                found = shared.emplace (key, (int) tables.size()).first;
                tables.push_back (buildTable (*s.harmonics, g, sine));
            }
            tableOf[(size_t) (m * kBankSize + j)] = found->second;
            o.increment = s.hz / sr;
            o.phaseOffset = phaseOffsetFor (j);
            o.exists = true;
        }

    for (int i = 0; i < kOscillators; ++i)
        if (tableOf[(size_t) i] >= 0)
            oscillators[(size_t) i].table = tables[(size_t) tableOf[(size_t) i]].data();
    std::fill (active.begin(), active.end(), nullptr);

    scanner.sampleRate = sr;
    scanner.baseDelay = 0.05 * sr / 1000.0;
    resample::tables();
    scanner.phase = 0.0;
    std::fill (std::begin (scanner.line), std::end (scanner.line), 0.0f);
    scanner.writePos = 0;

    // One-pole decay with a 1.2 ms time constant: the click falls to 1/e in about 58 samples at
    // 48000 Hz.
    clickDecay = std::exp (-1.0 / (0.0012 * sr));
    chiffDecay = std::exp (-1.0 / (0.03 * sr));
    gainRise = 1.0 - std::exp (-1.0 / (sr * 150.0 / 1000.0));
    gain = gainTarget = levelMakeup;
    gainStep = 0.0;
    percEnv = 1.0;
    chiffState = click = clickPrev = chiff = 0.0;

    // Set before setParams so that it sees no model change. The scanner's rate must also be in
    // place by then, because its increment and depth derive from it.
    appliedModel = clampModel (params.model);
    setParams (params);
    dirty = true;
    gainDirty = true;
}

void OrganCore::setParams (const Params& p)
{
    params = p;
    params.model = clampModel (p.model);

    if (params.model != appliedModel)
    {
        appliedModel = params.model;
        // Stale oscillators are faded out over 20 ms by voiceKeys instead of being cut off.
        for (int i = 0; i < activeCount; ++i)
            active[(size_t) i]->stale = true;
        // Held keys sound on the new model at once; keys in release are dropped.
        const uint32_t all = (1u << voicing ((Model) appliedModel).buses) - 1u;
        for (auto& k : keys)
        {
            if (k.active && k.down)
                k.contacts = all;
            else if (k.active)
                k = KeyState {};
        }
        // Waiting events carry bus numbers of the former model, and the held keys already have all
        // contacts closed.
        queue.clear();
    }

    const Voicing& v = voicing ((Model) appliedModel);
    const double decaySeconds = params.percFast ? 0.252 : 0.869;
    percDecay = std::exp (-1.0 / (decaySeconds * sampleRate));
    // The linear drain takes the envelope to exactly zero, from full in about 0.22 s fast or 0.68
    // s slow; the exponential alone would only approach it.
    percDrain = (params.percFast ? 2.865 : 0.967) / sampleRate;
    percRecharge = std::exp (-1.0 / (sampleRate * 0.0258));

    scanner.set (params.vibOn, params.vibType, v.scannerHz, v.triangleScanner);

    if (v.percussion && params.percOn)
    {
        organLevel = params.percSoft ? 1.0 : 0.7;
        percLevel = (params.percFast ? 1.0 : 0.69) * (params.percSoft ? 0.231 : 1.0);
    }
    else
    {
        organLevel = 1.0;
        // Zero makes renderOutput skip the percussion bus.
        percLevel = 0.0;
    }

    const double db = params.levelDb;
    // -20 dB gives 0.1 times the model's gain. The finite test keeps a NaN level from reaching the
    // output samples.
    outputLevel = (std::isfinite (db) && db > -120.0) ? std::pow (10.0, db / 20.0) * v.outputGain : 0.0;
    dirty = true;
}

uint32_t OrganCore::nextRandom()
{
    uint32_t x = rng;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rng = x;
    return x;
}

void OrganCore::removeQueuedEvents (int key)
{
    // Stable, and in place: the queue keeps its reserved capacity.
    queue.erase (std::remove_if (queue.begin(), queue.end(), [key] (const ContactEvent& e) { return e.key == key; }),
                 queue.end());
}

void OrganCore::noteOn (int key)
{
    if (key < 0 || key > 127)
        return;
    KeyState& k = keys[key];
    // A repeated press is ignored, so keysDown counts each held key once.
    if (k.active && k.down)
        return;
    if (! k.active)
    {
        k.active = true;
        k.contacts = 0;
    }
    k.down = true;
    ++keysDown;
    // Must precede scheduling, or it would erase the new events. It also stops openings left from
    // an earlier release from cutting the new note.
    removeQueuedEvents (key);
    scheduleContacts (key, true);
    const Voicing& v = voicing ((Model) appliedModel);
    if (v.chiff > 0.0)
        chiff += v.chiff;
    dirty = true;
}

void OrganCore::noteOff (int key)
{
    if (key < 0 || key > 127)
        return;
    KeyState& k = keys[key];
    if (! (k.active && k.down))
        return;
    // The key stays active until applyDueContacts finds no contact closed; only then is it reset.
    k.down = false;
    --keysDown;
    removeQueuedEvents (key);
    scheduleContacts (key, false);
    dirty = true;
}

void OrganCore::allKeysOff()
{
    // No openings are queued: the next voicing finds no contacts, and the oscillators fall at
    // their release rate.
    for (auto& k : keys)
        k = KeyState {};
    keysDown = 0;
    queue.clear();
    dirty = true;
}

void OrganCore::scheduleContacts (int key, bool close)
{
    const Voicing& v = voicing ((Model) appliedModel);
    const double spread = v.contactSpreadMs * sampleRate / 1000.0; // samples
    for (int b = 0; b < v.buses; ++b)
    {
        const uint32_t r = nextRandom();
        // With a 2 ms spread at 48000 Hz, a draw halfway through the range lands 48 samples after
        // the clock.
        const int64_t time = clock + (int64_t) std::llround (r * (1.0 / 4294967296.0) * spread);
        // Growing the queue would allocate on the audio thread. Since noteOn and noteOff first
        // remove the key's old events, 128 keys with nine buses hold at most 1152.
        if (queue.size() >= (size_t) kQueueCapacity)
            return;
        // After every event due at or before this time: equal times keep queue order.
        const auto at = std::upper_bound (queue.begin(), queue.end(), time,
                                          [] (int64_t t, const ContactEvent& e) { return t < e.time; });
        queue.insert (at, ContactEvent { time, key, b, close });
    }
}
} // namespace organ
