// Rendering of organ::OrganCore: due contacts, key voicing, oscillator banks, scanner,
// percussion, click, chiff, normalisation and soft clip. Audio thread only.
#include "engines/organ/OrganCore.h"

#include "engines/dsp/CpuFeatures.h"
#include "engines/dsp/KernelDot.h"
#include "engines/dsp/Resample.h"
#include "engines/dsp/Shortcuts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define TAVOLIN_WIDE_OSCILLATORS 1
#endif

namespace organ
{
namespace
{
constexpr double kTwoPi = 6.283185307179586476925;

double drawbarLevel (float position)
{
    if (! (position > 0.0f))
        return 0.0;
    const double p = std::min ((double) position, 8.0);
    const int i = (int) p;
    const int j = std::min (i, 7);
    return (drawbarSteps[i] + (p - i) * (drawbarSteps[j + 1] - drawbarSteps[i])) / 127.0;
}

// Octaves down until x <= hi, then up until x >= lo.
int fold (int x, int lo, int hi)
{
    while (x > hi)
        x -= 12;
    while (x < lo)
        x += 12;
    return x;
}

double pipeHz (int note, double ratio) { return 440.0 * std::pow (2.0, (note - 69) / 12.0) * ratio; }

// floor for values well inside the int range, without a library call.
int floorToInt (double x)
{
    const int i = (int) x;
    return i - (x < (double) i ? 1 : 0);
}

// Within a sub-block the phase runs as a 32-bit fraction of a cycle: the top 11 bits
// index the table, the next 21 give the interpolation fraction.
constexpr int kFractionBits = 32 - 11;
constexpr uint32_t kFractionMask = (1u << kFractionBits) - 1u;
constexpr float kFractionScale = 1.0f / (float) (1u << kFractionBits);
static_assert ((1 << 11) == OrganCore::kTableSize);

inline float sampleTable (const float* t, uint32_t ph)
{
    const uint32_t idx = ph >> kFractionBits;
    const float fr = (float) (ph & kFractionMask) * kFractionScale;
    return t[idx] + fr * (t[idx + 1] - t[idx]);
}

#if TAVOLIN_WIDE_OSCILLATORS
// A steady oscillator added into the mix eight samples at a time; the same arithmetic
// as sampleTable, sample for sample (no fused multiply-adds). With percussion, also
// added into the percussion bus at its own steady level.
template <bool withPercussion>
__attribute__ ((target ("avx2"))) void addSteadyWide (const float* t, uint32_t ph, uint32_t inc, float level,
                                                      float* mix, float percLevel, float* perc, int len)
{
    const __m256 plv = _mm256_set1_ps (percLevel);
    const __m256i offsets = _mm256_mullo_epi32 (_mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32 ((int) inc));
    __m256i p = _mm256_add_epi32 (_mm256_set1_epi32 ((int) ph), offsets);
    const __m256i step = _mm256_set1_epi32 ((int) (inc * 8u));
    const __m256i mask = _mm256_set1_epi32 ((int) kFractionMask);
    const __m256 scale = _mm256_set1_ps (kFractionScale);
    const __m256 lv = _mm256_set1_ps (level);
    int s = 0;
    for (; s + 8 <= len; s += 8)
    {
        const __m256i idx = _mm256_srli_epi32 (p, kFractionBits);
        const __m256 fr = _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_and_si256 (p, mask)), scale);
        // Each sample's two neighbouring table values in one 8-byte load, then sorted
        // into the values and their successors: faster than gathers on many processors.
        // A pair need not lie on an 8-byte boundary, so it is copied as bytes rather
        // than read through a double pointer; the compiler still makes it one load.
        alignas (32) uint32_t at[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (at), idx);
        __m128 pairs[4];
        for (int k = 0; k < 4; ++k)
        {
            double low, high;
            std::memcpy (&low, t + at[2 * k], sizeof low);
            std::memcpy (&high, t + at[2 * k + 1], sizeof high);
            pairs[k] = _mm_castpd_ps (_mm_set_pd (high, low));
        }
        const __m256 a = _mm256_set_m128 (_mm_shuffle_ps (pairs[2], pairs[3], _MM_SHUFFLE (2, 0, 2, 0)),
                                          _mm_shuffle_ps (pairs[0], pairs[1], _MM_SHUFFLE (2, 0, 2, 0)));
        const __m256 b = _mm256_set_m128 (_mm_shuffle_ps (pairs[2], pairs[3], _MM_SHUFFLE (3, 1, 3, 1)),
                                          _mm_shuffle_ps (pairs[0], pairs[1], _MM_SHUFFLE (3, 1, 3, 1)));
        const __m256 w = _mm256_add_ps (a, _mm256_mul_ps (fr, _mm256_sub_ps (b, a)));
        _mm256_storeu_ps (mix + s, _mm256_add_ps (_mm256_loadu_ps (mix + s), _mm256_mul_ps (lv, w)));
        if constexpr (withPercussion)
            _mm256_storeu_ps (perc + s, _mm256_add_ps (_mm256_loadu_ps (perc + s), _mm256_mul_ps (plv, w)));
        p = _mm256_add_epi32 (p, step);
    }
    ph += inc * (uint32_t) s;
    for (; s < len; ++s)
    {
        const float w = sampleTable (t, ph);
        mix[s] += level * w;
        if constexpr (withPercussion)
            perc[s] += percLevel * w;
        ph += inc;
    }
}

// Chosen once at start-up, before any audio thread runs; read-only afterwards
// (except by tests through OrganCore::allowWideVectors).
bool wideOscillators = cpufeatures::hasAvx2Fma();
#endif

void moveToward (double& level, double target, double step)
{
    if (level < target)
        level = std::min (level + step, target);
    else if (level > target)
        level = std::max (level - step, target);
}
} // namespace

void OrganCore::applyDueContacts()
{
    const Voicing& v = voicing ((Model) appliedModel);
    size_t due = 0;
    while (due < queue.size() && queue[due].time <= clock)
    {
        const ContactEvent& e = queue[due++];
        KeyState& k = keys[e.key];
        if (k.active)
        {
            const uint32_t before = k.contacts;
            const uint32_t bit = 1u << e.bus;
            k.contacts = e.close ? (before | bit) : (before & ~bit);
            if (k.contacts != before && v.keyClick)
            {
                const double w = params.drawbars[e.bus] > 0.0f ? 1.0 : 0.25;
                click += params.click * 0.35 * w / v.buses;
            }
        }
        if (! k.down && k.contacts == 0)
            k = KeyState {};
        dirty = true;
    }
    // One erase for all due events: the front of a sorted queue.
    if (due > 0)
        queue.erase (queue.begin(), queue.begin() + (std::ptrdiff_t) due);
}

OrganCore::Oscillator* OrganCore::enlist (int index)
{
    Oscillator& o = oscillators[(size_t) (appliedModel * kBankSize + index)];
    if (! o.exists)
        return nullptr;
    if (! o.listed)
    {
        o.listed = true;
        o.sum = o.percSum = 0.0;
        active[(size_t) activeCount++] = &o;
    }
    o.stale = false;
    return &o;
}

void OrganCore::addContribution (int index, double value)
{
    if (Oscillator* o = enlist (index))
        o->sum += value;
}

void OrganCore::addPercussion (int index)
{
    if (Oscillator* o = enlist (index))
        o->percSum += 1.0;
}

void OrganCore::voiceKeys()
{
    const Voicing& v = voicing ((Model) appliedModel);
    const int base = 12 * params.octave;
    const float* bars = params.drawbars;

    for (int i = 0; i < activeCount; ++i)
        active[(size_t) i]->sum = active[(size_t) i]->percSum = 0.0;

    for (int key = 0; key < 128; ++key)
    {
        const KeyState& k = keys[key];
        if (! k.active)
            continue;
        const int note = key + base;

        for (int b = 0; b < v.buses; ++b)
        {
            if ((k.contacts & (1u << b)) == 0)
                continue;
            switch (appliedModel)
            {
                case B3:
                case B3Bass:
                {
                    // The 1' drawbar's contact carries the percussion on B3.
                    if (appliedModel == B3 && b == 8 && params.percOn)
                        break;
                    const double level = drawbarLevel (bars[b]);
                    if (level > 0.0)
                        addContribution (fold (note + footageSemis[b] - 23, v.lowestWheel, 91), level);
                    break;
                }
                case Vox:
                {
                    const double level = drawbarLevel (bars[b]);
                    if (level <= 0.0)
                        break;
                    const double fluteLevel = drawbarLevel (bars[4]);
                    const double reedLevel = 0.6 * drawbarLevel (bars[5]);
                    const auto& pitches = voxFootages[(size_t) b];
                    const double perPitch = 1.0 / std::sqrt ((double) pitches.size());
                    for (int s : pitches)
                    {
                        const int p = fold (note + s, 24, 120);
                        if (fluteLevel > 0.0)
                            addContribution (p, level * fluteLevel * perPitch);
                        if (reedLevel > 0.0)
                            addContribution (p + 128, level * reedLevel * perPitch);
                    }
                    break;
                }
                case Farfisa:
                {
                    if (! (bars[b] >= 4.0f))
                        break;
                    const FarfTab& tab = farfTabs[b];
                    addContribution (fold (note + tab.semitones, 24, 120) + 128 * tab.timbre, tab.level);
                    break;
                }
                case Pipe1:
                case Pipe2:
                {
                    const double level = drawbarLevel (bars[b]);
                    if (level <= 0.0)
                        break;
                    int p = note;
                    while (pipeHz (p, pipeRatio[b]) > 8000.0)
                        p -= 12;
                    while (pipeHz (p, pipeRatio[b]) < 30.0)
                        p += 12;
                    addContribution (128 * b + fold (p, 0, 127), level);
                    break;
                }
                default:
                    break;
            }
        }

        if (k.down && v.percussion && params.percOn)
            addPercussion (fold (note + footageSemis[params.perc3rd ? 4 : 3] - 23, v.lowestWheel, 91));
    }

    const double ms = sampleRate / 1000.0;
    for (int i = 0; i < activeCount; ++i)
    {
        Oscillator& o = *active[(size_t) i];
        if (o.stale)
        {
            if (o.target != 0.0 || o.percTarget != 0.0)
            {
                o.target = 0.0;
                o.step = o.level / (20.0 * ms);
                o.percTarget = 0.0;
                o.percStep = o.percLevel / (20.0 * ms);
            }
            continue;
        }
        if (o.sum != o.target)
        {
            const double t = o.level < o.sum ? v.attackMs : (params.sustain ? v.sustainReleaseMs : v.releaseMs);
            const double samples = std::max (1.0, t * ms);
            o.step = std::abs (o.sum - o.level) / samples;
            o.target = o.sum;
        }
        if (o.percSum != o.percTarget)
        {
            const double t = o.percLevel < o.percSum ? v.attackMs : v.releaseMs;
            const double samples = std::max (1.0, t * ms);
            o.percStep = std::abs (o.percSum - o.percLevel) / samples;
            o.percTarget = o.percSum;
        }
    }

    dirty = false;
    gainDirty = true;
}

void OrganCore::updateGain()
{
    const Voicing& v = voicing ((Model) appliedModel);
    double mainLoad = 0.0, percLoad = 0.0;
    for (int i = 0; i < activeCount; ++i)
    {
        const Oscillator& o = *active[(size_t) i];
        mainLoad += std::max (o.level, o.target);
        percLoad += std::max (o.percLevel, o.percTarget);
    }
    const double load = mainLoad * organLevel + percLevel * percLoad * percEnv * percEnv;
    const double gt = load > 6.0 ? levelMakeup / std::sqrt (load / 6.0) : levelMakeup;
    // Falls within a quarter of the attack time; rises with its own time constant.
    if (gt < gain)
        gainStep = (gain - gt) / std::max (1.0, v.attackMs * sampleRate / 4000.0);
    gainTarget = gt;
    gainDirty = false;
}

void OrganCore::renderOscillators (int len)
{
    // The phase is derived again from the clock at every sub-block, so the rounding of
    // the step never accumulates.
    constexpr double kCycle = 4294967296.0;

    float* mix = mixBuffer;
    auto sample = sampleTable;

    // Steady oscillators (the usual case) go through the mix two at a time, so the mix
    // buffer is read and written once per pair; one may be left waiting at the end.
    const float* waitingTable = nullptr;
    uint32_t waitingPhase = 0, waitingInc = 0;
    float waitingLevel = 0.0f;

    for (int i = 0; i < activeCount; ++i)
    {
        Oscillator& o = *active[(size_t) i];
        const float* t = o.table;
        // Free running from clock 0, sounding or not, like a tonewheel.
        double start = o.increment * (double) clock + o.phaseOffset;
        start -= std::floor (start);
        double cycles = o.increment - std::floor (o.increment);
        uint32_t ph = (uint32_t) (int64_t) (start * kCycle);
        const uint32_t inc = (uint32_t) (int64_t) std::llround (cycles * kCycle);
        const bool percPath = o.percLevel > 0.0 || o.percTarget > 0.0;

#if TAVOLIN_WIDE_OSCILLATORS
        if (wideOscillators && o.level == o.target && percPath && o.percLevel == o.percTarget)
        {
            addSteadyWide<true> (t, ph, inc, (float) o.level, mix, (float) o.percLevel, percBuffer, len);
            continue;
        }
#endif
        if (o.level == o.target && ! percPath)
        {
#if TAVOLIN_WIDE_OSCILLATORS
            if (wideOscillators)
            {
                addSteadyWide<false> (t, ph, inc, (float) o.level, mix, 0.0f, nullptr, len);
                continue;
            }
#endif
            if (waitingTable == nullptr)
            {
                waitingTable = t;
                waitingPhase = ph;
                waitingInc = inc;
                waitingLevel = (float) o.level;
                continue;
            }
            const float lv = (float) o.level;
            const float* t2 = waitingTable;
            uint32_t ph2 = waitingPhase;
            const uint32_t inc2 = waitingInc;
            const float lv2 = waitingLevel;
            for (int s = 0; s < len; ++s)
            {
                mix[s] += lv * sample (t, ph) + lv2 * sample (t2, ph2);
                ph += inc;
                ph2 += inc2;
            }
            waitingTable = nullptr;
            continue;
        }

        for (int s = 0; s < len; ++s)
        {
            const float w = sample (t, ph);
            moveToward (o.level, o.target, o.step);
            mix[s] += (float) (o.level * w);
            if (percPath)
            {
                moveToward (o.percLevel, o.percTarget, o.percStep);
                percBuffer[s] += (float) (o.percLevel * w);
            }
            ph += inc;
        }
    }

    if (waitingTable != nullptr)
        for (int s = 0; s < len; ++s)
        {
            mix[s] += waitingLevel * sample (waitingTable, waitingPhase);
            waitingPhase += waitingInc;
        }

    int kept = 0;
    for (int i = 0; i < activeCount; ++i)
    {
        Oscillator* o = active[(size_t) i];
        if (o->level <= 0.0 && o->target <= 0.0 && o->percLevel <= 0.0 && o->percTarget <= 0.0)
        {
            o->listed = false;
            o->stale = false;
        }
        else
            active[(size_t) kept++] = o;
    }
    activeCount = kept;
}

void OrganCore::allowWideVectors (bool allowed)
{
#if TAVOLIN_WIDE_OSCILLATORS
    wideOscillators = allowed && cpufeatures::hasAvx2Fma();
#else
    (void) allowed;
#endif
}

bool OrganCore::hasWideVectors()
{
#if TAVOLIN_WIDE_OSCILLATORS
    return cpufeatures::hasAvx2Fma();
#else
    return false;
#endif
}

void OrganCore::renderOutput (float* out, int len)
{
    const float* kernel = resample::tables().row (0);
    constexpr int mask = 1023; // the line is a power of two: & is a non-negative modulo
    float* line = scanner.line;

    // The sine scanner's position as a cosine and sine, exact at the start of every
    // call (at most a sub-block) and turned by the constant step in between.
    const bool sineScan = scanner.on && ! scanner.triangle;
    double scanCos = 1.0, scanSin = 0.0, stepCos = 1.0, stepSin = 0.0;
    if (sineScan)
    {
        scanCos = std::cos (kTwoPi * scanner.phase);
        scanSin = std::sin (kTwoPi * scanner.phase);
        stepCos = std::cos (kTwoPi * scanner.increment);
        stepSin = std::sin (kTwoPi * scanner.increment);
    }

    for (int s = 0; s < len; ++s)
    {
        line[scanner.writePos] = (float) (mixBuffer[s] * organLevel);
        const float dry = line[(scanner.writePos - 8) & mask];
        double y;
        if (! scanner.on)
        {
            scanner.writePos = (scanner.writePos + 1) & mask;
            y = dry;
        }
        else
        {
            const double ph = scanner.phase;
            const double lfo = scanner.triangle ? (ph < 0.5 ? 2.0 * ph : 2.0 - 2.0 * ph)
                                                : 0.5 - 0.5 * scanCos;
            const double delay = 8.0 + scanner.baseDelay + lfo * scanner.depth;
            const double pos = scanner.writePos - delay;
            const int ip = floorToInt (pos);
            const double q = (pos - ip) * 256.0;
            const int r = std::min (255, (int) q);
            const float fr = (float) (q - r);
            const float* a = kernel + r * resample::kTaps;
            const int first = (ip - 7) & mask;
            double wet;
            if (first <= mask + 1 - resample::kTaps)
                wet = kerneldot::apply (a, fr, line + first); // the usual case: one contiguous window
            else
            {
                float window[resample::kTaps];
                for (int k = 0; k < resample::kTaps; ++k)
                    window[k] = line[(first + k) & mask];
                wet = kerneldot::apply (a, fr, window);
            }
            scanner.writePos = (scanner.writePos + 1) & mask;
            scanner.phase += scanner.increment;
            if (scanner.phase >= 1.0)
                scanner.phase -= 1.0;
            if (sineScan)
            {
                const double c = scanCos * stepCos - scanSin * stepSin;
                scanSin = scanSin * stepCos + scanCos * stepSin;
                scanCos = c;
            }
            y = scanner.chorus ? (dry + wet) * 0.6 : wet;
        }

        // Single trigger: decays while any key is held, recharges only when none is.
        if (keysDown > 0)
            percEnv = std::max (0.0, percEnv * percDecay - percDrain);
        else
            percEnv = std::min (1.0, (percEnv - 1.0112) * percRecharge + 1.0112);

        double z = y;
        if (percLevel > 0.0)
            z += percBuffer[s] * percEnv * percEnv * percLevel;

        if (click > 0.00001)
        {
            const double noise = nextRandom() * (1.0 / 4294967296.0) * 2.0 - 1.0;
            z += (noise - clickPrev) * click; // differentiated white noise
            clickPrev = noise;
            click *= clickDecay;
        }

        if (chiff > 0.00001)
        {
            const double noise = nextRandom() * (1.0 / 4294967296.0) * 2.0 - 1.0;
            chiffState += (noise - chiffState) * 0.25; // low-passed noise
            z += chiffState * chiff;
            chiff *= chiffDecay;
        }

        if (gain > gainTarget)
            gain = std::max (gain - gainStep, gainTarget);
        else if (gainTarget > gain)
            gain += (gainTarget - gain) * gainRise;

        float o = (float) (z * outputLevel * gain);
        const float mag = std::abs (o);
        if (mag > 0.6f)
            o = std::copysign (0.6f + 0.4f * std::tanh ((mag - 0.6f) / 0.4f), o);
        out[s] = o;
    }
}

bool OrganCore::atRest() const
{
    if (activeCount != 0 || ! queue.empty() || keysDown != 0 || dirty || silentMix < 1024)
        return false;
    if (! (click <= 0.00001) || ! (chiff <= 0.00001) || percEnv != 1.0)
        return false;
    for (const auto& k : keys)
        if (k.active)
            return false;
    return true;
}

// No key, no oscillator, no click, an empty scanner line: what render would leave
// behind is silence out, the clock, the scanner and the gain ramp running on.
void OrganCore::runAtRest (float* out, int n)
{
    std::fill (out, out + n, 0.0f);
    // The normalisation ramp's steps of the block at once (it rises toward its target
    // for seconds after the last key), within a few units in the last place of a
    // double of the steps one by one.
    if (gain > gainTarget)
        gain = std::max (gain - n * gainStep, gainTarget);
    else if (gainTarget > gain)
        gain = gainTarget - (gainTarget - gain) * std::pow (1.0 - gainRise, n);
    clock += n;
    if (scanner.on)
    {
        // The scan's turns of the block at once, within a few units in the last place
        // of a double of the steps one by one.
        scanner.phase += n * scanner.increment;
        scanner.phase -= std::floor (scanner.phase);
    }
    scanner.writePos = (scanner.writePos + n) & 1023;
}

void OrganCore::clearTails()
{
    std::fill (std::begin (scanner.line), std::end (scanner.line), 0.0f);
    silentMix = 1024;
}

void OrganCore::render (float* out, int n)
{
    if (shortcuts::enabled() && atRest())
    {
        runAtRest (out, n);
        return;
    }
    int offset = 0;
    while (offset < n)
    {
        applyDueContacts();
        if (dirty)
            voiceKeys();
        if (gainDirty || clock % kSubBlock == 0)
            updateGain();

        // Sub-blocks end on multiples of 64 of the organ clock and at every contact event.
        int64_t len = kSubBlock - clock % kSubBlock;
        len = std::min<int64_t> (len, n - offset);
        if (! queue.empty())
            len = std::min<int64_t> (len, std::max<int64_t> (1, queue.front().time - clock));
        const int count = (int) len;

        std::fill (mixBuffer, mixBuffer + count, 0.0f);
        std::fill (percBuffer, percBuffer + count, 0.0f);
        // With no oscillator the sub-block writes only zeros into the scanner line.
        silentMix = activeCount == 0 ? std::min (silentMix + count, 1024) : 0;
        renderOscillators (count);
        renderOutput (out + offset, count);

        clock += count;
        offset += count;
    }
}
} // namespace organ
