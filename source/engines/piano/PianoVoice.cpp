// The rendering of piano voices: stroke reads, releases, unison and pedal noise.
#include "engines/piano/PianoEngine.h"

#include "engines/dsp/CpuFeatures.h"
#include "engines/dsp/Resample.h"
#include "engines/dsp/Shortcuts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#elif defined(__ARM_NEON)
 #include <arm_neon.h>
#endif

namespace
{
constexpr double kVoiceEnd = 1.0e-4;  // a voice ends 80 dB down
constexpr double kNoiseEnd = 1.0e-5;
constexpr double kTwoPi = 6.283185307179586476925286766559;

// Four lanes of single precision (a compiler vector type: SSE on x86, NEON on ARM).
typedef float F4 __attribute__ ((vector_size (16)));

inline F4 load4 (const float* p)
{
    F4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

// Eight int16 samples as two lanes of floats, with the widening instructions of the
// target (a generic conversion compiles to one scalar conversion per sample).
inline void load8 (const std::int16_t* p, F4& lo, F4& hi)
{
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
    lo = (F4) _mm_cvtepi32_ps (_mm_srai_epi32 (_mm_unpacklo_epi16 (v, v), 16));
    hi = (F4) _mm_cvtepi32_ps (_mm_srai_epi32 (_mm_unpackhi_epi16 (v, v), 16));
#elif defined(__ARM_NEON)
    const int16x8_t v = vld1q_s16 (p);
    lo = (F4) vcvtq_f32_s32 (vmovl_s16 (vget_low_s16 (v)));
    hi = (F4) vcvtq_f32_s32 (vmovl_s16 (vget_high_s16 (v)));
#else
    for (int k = 0; k < 4; ++k)
    {
        lo[k] = (float) p[k];
        hi[k] = (float) p[k + 4];
    }
#endif
}

// The 16 coefficients of a row between two neighbouring phases, interpolated as
// resample::coefficientsFor does, four lanes at a time.
struct Kernel4
{
    F4 c[4];

    // Phase p and weight t as resample::coefficientsFor derives them from a fraction.
    Kernel4 (const float* row, int p, float t)
    {
        const float* a = row + p * resample::kTaps;
        for (int k = 0; k < 4; ++k)
        {
            const F4 lo = load4 (a + 4 * k);
            const F4 hi = load4 (a + resample::kTaps + 4 * k);
            c[k] = lo + (hi - lo) * t;
        }
    }

    // One summation order for the direct and the folded read, so both give the
    // same sample bit for bit.
    float apply (F4 x0, F4 x1, F4 x2, F4 x3) const
    {
        F4 acc = c[0] * x0;
        acc += c[1] * x1;
        acc += c[2] * x2;
        acc += c[3] * x3;
        return (acc[0] + acc[1]) + (acc[2] + acc[3]);
    }

    float apply (const std::int16_t* src) const
    {
        F4 x0, x1, x2, x3;
        load8 (src, x0, x1);
        load8 (src + 8, x2, x3);
        return apply (x0, x1, x2, x3);
    }

    float apply (const float* x) const
    {
        return apply (load4 (x), load4 (x + 4), load4 (x + 8), load4 (x + 12));
    }

    // Both channels of a stereo read.
    template <typename T>
    void apply2 (const T* a, const T* b, float& l, float& r) const
    {
        l = apply (a);
        r = apply (b);
    }
};

// Taps near the ends of a recording or of its loop: indices folded into the loop
// (in 64-bit arithmetic, one remainder each), anything outside the samples reads 0.
struct TapFolder
{
    bool looping;
    bool looped;
    std::int64_t loopStart;
    std::int64_t loopEnd;
    std::int64_t loopLength;
    std::int64_t frames;

    std::int64_t fold (std::int64_t j) const
    {
        if (! looping)
            return j;
        if (j >= loopEnd)
            return loopStart + (j - loopEnd) % loopLength;
        if (j < loopStart && looped)
            return loopEnd - 1 - (loopStart - 1 - j) % loopLength;
        return j;
    }

    void read (const std::vector<std::int16_t>& pcm, std::int64_t first, float* x) const
    {
        const auto size = (std::int64_t) pcm.size();
        for (int k = 0; k < resample::kTaps; ++k)
        {
            const std::int64_t j = fold (first + k);
            x[k] = (j >= 0 && j < frames && j < size) ? (float) pcm[(size_t) j] : 0.0f;
        }
    }
};
// Everything one voice's block needs, copied out of the voice so that the output
// buffers cannot alias it; the loop writes position, levels and flags back.
struct VoiceRun
{
    const float* row;
    const std::vector<std::int16_t>* pcm[2];
    const std::int16_t* pcm0;
    const std::int16_t* pcm1;
    bool stereo;
    float panL, panR, gain;
    double rate, decay, loopDecay;
    bool fades;        // the level falls every sample
    bool checksLevel;  // the voice ends when its level falls below the floor
    bool loopEnvelope;
    bool looping;
    std::int64_t loopStart, loopEnd, loopLength;
    double frames;
    std::int64_t directEnd; // taps below this need no folding
    float* left;
    float* right;
    float* own;        // the key's own output for its string, or null
    int n;

    double position, level, loopLevel;
    bool looped;
    bool ended;
};

#define TAVOLIN_VOICE_LOOP voiceLoop4
#include "engines/piano/PianoVoiceLoop.inl"
#undef TAVOLIN_VOICE_LOOP
} // namespace

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define TAVOLIN_WIDE_VECTORS 1
 #if defined(__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx2,fma"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target("avx2,fma")
 #endif
namespace
{
// Eight lanes: the kernel in two halves, multiply-adds fused.
struct Kernel8
{
    __m256 c0, c1;

    Kernel8 (const float* row, int p, float weight)
    {
        const __m256 t = _mm256_set1_ps (weight);
        const float* a = row + p * resample::kTaps;
        const __m256 lo0 = _mm256_loadu_ps (a), lo1 = _mm256_loadu_ps (a + 8);
        const __m256 hi0 = _mm256_loadu_ps (a + 16), hi1 = _mm256_loadu_ps (a + 24);
        c0 = _mm256_fmadd_ps (_mm256_sub_ps (hi0, lo0), t, lo0);
        c1 = _mm256_fmadd_ps (_mm256_sub_ps (hi1, lo1), t, lo1);
    }

    float apply (__m256 x0, __m256 x1) const
    {
        const __m256 acc = _mm256_fmadd_ps (c1, x1, _mm256_mul_ps (c0, x0));
        __m128 s = _mm_add_ps (_mm256_castps256_ps128 (acc), _mm256_extractf128_ps (acc, 1));
        s = _mm_add_ps (s, _mm_movehl_ps (s, s));
        s = _mm_add_ss (s, _mm_shuffle_ps (s, s, 1));
        return _mm_cvtss_f32 (s);
    }

    float apply (const std::int16_t* src) const
    {
        return apply (widen (src), widen (src + 8));
    }

    float apply (const float* x) const
    {
        return apply (_mm256_loadu_ps (x), _mm256_loadu_ps (x + 8));
    }

    // Both channels of a stereo read, their sums folded together.
    void apply2 (__m256 a0, __m256 a1, __m256 b0, __m256 b1, float& l, float& r) const
    {
        const __m256 accA = _mm256_fmadd_ps (c1, a1, _mm256_mul_ps (c0, a0));
        const __m256 accB = _mm256_fmadd_ps (c1, b1, _mm256_mul_ps (c0, b0));
        const __m256 h = _mm256_hadd_ps (accA, accB); // a01 a23 b01 b23 | a45 a67 b45 b67
        __m128 s = _mm_add_ps (_mm256_castps256_ps128 (h), _mm256_extractf128_ps (h, 1));
        s = _mm_hadd_ps (s, s);                        // a b a b
        l = _mm_cvtss_f32 (s);
        r = _mm_cvtss_f32 (_mm_shuffle_ps (s, s, 1));
    }

    static __m256 widen (const std::int16_t* p)
    {
        return _mm256_cvtepi32_ps (_mm256_cvtepi16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (p))));
    }

    void apply2 (const std::int16_t* a, const std::int16_t* b, float& l, float& r) const
    {
        apply2 (widen (a), widen (a + 8), widen (b), widen (b + 8), l, r);
    }

    void apply2 (const float* a, const float* b, float& l, float& r) const
    {
        apply2 (_mm256_loadu_ps (a), _mm256_loadu_ps (a + 8), _mm256_loadu_ps (b), _mm256_loadu_ps (b + 8), l, r);
    }
};

 #define TAVOLIN_VOICE_LOOP voiceLoop8
 #include "engines/piano/PianoVoiceLoop.inl"
 #undef TAVOLIN_VOICE_LOOP
} // namespace
 #if defined(__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif
#endif

namespace
{
using VoiceLoop = void (*) (VoiceRun&);

void runVoice4 (VoiceRun& r)
{
    voiceLoop4<Kernel4> (r);
}

#if TAVOLIN_WIDE_VECTORS
void runVoice8 (VoiceRun& r)
{
    voiceLoop8<Kernel8> (r);
}

#endif

VoiceLoop bestVoiceLoop()
{
#if TAVOLIN_WIDE_VECTORS
    if (cpufeatures::hasAvx2Fma())
        return runVoice8;
#endif
    return runVoice4;
}

// Chosen once at start-up, before any audio thread runs; read-only afterwards
// (except by tests through allowWideVectors).
VoiceLoop voiceLoop = bestVoiceLoop();
} // namespace

void PianoEngine::allowWideVectors (bool allowed)
{
    voiceLoop = allowed ? bestVoiceLoop() : runVoice4;
}

bool PianoEngine::atRest() const
{
    for (const auto& v : voices)
        if (v.active)
            return false;
    if (noise.bandLevel > kNoiseEnd || noise.thumpLevel > kNoiseEnd || noise.upLevel > kNoiseEnd)
        return false;
    for (int m = kFirstStringKey; m <= kLastStringKey; ++m)
        for (const auto& p : strings[m].partials)
            if (p.y1 != 0.0 || p.y2 != 0.0)
                return false;
    return true;
}

bool PianoEngine::hasWideVectors()
{
    return bestVoiceLoop() != runVoice4;
}

void PianoEngine::render (float* left, float* right, int n)
{
    if (piano == nullptr)
    {
        sampleClock += std::max (n, 0);
        return;
    }
    // keyOutput holds one block; longer requests are split rather than overrun it.
    do
    {
        const int chunk = std::clamp (n, 0, kMaxBlock);
        renderBlock (left, right, chunk);
        sampleClock += chunk;
        left += chunk;
        right += chunk;
        n -= chunk;
    } while (n > 0);
}

void PianoEngine::renderBlock (float* left, float* right, int n)
{
    const bool withStrings = stringRes && hasPedalDownSet;
    if (withStrings)
    {
        // With no voice nothing writes a key's own output: the strings hear none.
        anyVoice = ! shortcuts::enabled();
        for (const auto& v : voices)
            anyVoice = anyVoice || v.active;
        if (anyVoice)
            stringPrePass (n);
    }

    for (auto& v : voices)
        if (v.active)
            renderVoice (v, left, right, n, withStrings);

    if (n > 0 && (noise.bandLevel > kNoiseEnd || noise.thumpLevel > kNoiseEnd || noise.upLevel > kNoiseEnd))
        renderPedalNoise (left, right, n);

    if (withStrings)
    {
        if (stringsTune != (double) tune)
            configureStrings();
        if (stringResLvl * 0.27f > 0.0f)
            resonateStrings (left, right, n);
    }
}

void PianoEngine::renderVoice (Voice& v, float* left, float* right, int n, bool withStrings)
{
    const PianoStroke& stroke = *v.stroke;
    const auto& info = stroke.info;

    if (v.row == nullptr)
        v.row = resample::tables().row (resample::rowForRate (v.rate));

    VoiceRun r;
    r.stereo = piano->header.channels == 2 && ! stroke.pcm[1].empty();
    std::int64_t usable = std::min<std::int64_t> (info.frames, (std::int64_t) stroke.pcm[0].size());
    if (r.stereo)
        usable = std::min<std::int64_t> (usable, (std::int64_t) stroke.pcm[1].size());

    r.looping = info.loopValid && info.loopLength != 0;
    r.loopStart = info.loopStart;
    r.loopLength = info.loopLength;
    r.loopEnd = r.loopStart + r.loopLength;
    r.frames = (double) info.frames;
    r.directEnd = r.looping ? std::min (usable, r.loopEnd) : usable;

    r.row = v.row;
    r.pcm[0] = &stroke.pcm[0];
    r.pcm[1] = &stroke.pcm[1];
    r.pcm0 = stroke.pcm[0].data();
    r.pcm1 = r.stereo ? stroke.pcm[1].data() : r.pcm0;
    r.panL = v.panLeft;
    r.panR = v.panRight;
    r.gain = v.gain;
    r.rate = v.rate;
    r.decay = v.decay;
    r.loopDecay = v.loopDecay;
    r.fades = v.state == Damping || (v.state == Released && v.decay < 1.0);
    r.checksLevel = v.state == Damping || v.state == Released;
    r.loopEnvelope = info.loopValid && v.loopDecay < 1.0;
    r.left = left;
    r.right = right;
    r.own = (withStrings && v.key >= 0 && v.key < 128 && stringOpen[v.key]) ? keyOutput[v.key] : nullptr;
    r.n = n;
    r.position = v.position;
    r.level = v.level;
    r.loopLevel = v.loopLevel;
    r.looped = v.looped;
    r.ended = false;

    // Ask for the block's stretch of the recording ahead of time: with many voices
    // each streams from its own place in memory, more streams than the hardware
    // prefetcher follows by itself.
    {
        const std::int64_t from = std::max<std::int64_t> (0, (std::int64_t) r.position - 8);
        const std::int64_t to = std::min<std::int64_t> (usable, (std::int64_t) (r.position + r.rate * n) + 9);
        for (std::int64_t j = from; j < to; j += 32)
        {
            __builtin_prefetch (r.pcm0 + j);
            if (r.stereo)
                __builtin_prefetch (r.pcm1 + j);
        }
    }

    voiceLoop (r);

    v.position = r.position;
    v.level = r.level;
    v.loopLevel = r.loopLevel;
    v.looped = r.looped;
    if (r.ended)
        v.active = false;
}

// ---------------------------------------------------------------------------
// Pedal noise

void PianoEngine::resetNoise()
{
    const auto seed = noise.seed;
    noise = PedalNoise {};
    noise.seed = seed;
}

float PianoEngine::whiteNoise()
{
    noise.seed = noise.seed * 1664525u + 1013904223u;
    return (float) ((double) (std::int32_t) noise.seed * (1.0 / 2147483648.0));
}

float PianoEngine::drawNoiseScale()
{
    noise.seed = noise.seed * 1664525u + 1013904223u;
    const float r = (float) (noise.seed >> 8) * 0.4f * (1.0f / 16777216.0f) + 0.8f;

    const double sr = sampleRate;
    noise.coef180 = (float) std::exp (-kTwoPi * 180.0 / sr);
    noise.coef1400 = (float) (1.0 - std::exp (-kTwoPi * 1400.0 / sr));
    noise.coef350 = (float) (1.0 - std::exp (-kTwoPi * 350.0 / sr));
    return r;
}

void PianoEngine::startPedalDownNoise()
{
    const float r = drawNoiseScale();
    noise.thumpPhase = 0.0;
    noise.bandLevel = 1.0;
    noise.bandDecay = decayFor (0.9);
    noise.bandEnv = 0.0;
    noise.bandAttack = 1.0 - std::exp (-1.0 / (0.02 * sampleRate));
    noise.thumpLevel = 1.0;
    noise.thumpDecay = decayFor (0.1);
    noise.thumpStep = kTwoPi * 72.0 / sampleRate;
    noise.thumpGlide = 1.0;
    noise.bandGain = 0.012f * r;
    noise.thumpGain = 0.007f * r;
}

void PianoEngine::startPedalUpNoise()
{
    const float r = drawNoiseScale();
    noise.thumpPhase = 0.0;
    noise.thumpLevel = 1.0;
    noise.thumpDecay = decayFor (0.14);
    noise.thumpStep = kTwoPi * 92.0 / sampleRate;
    noise.thumpGlide = std::pow (0.6, 1.0 / (0.1 * sampleRate));
    noise.upLevel = 1.0;
    noise.upDecay = decayFor (0.07);
    noise.thumpGain = 0.011f * r;
    noise.upGain = 0.03f * r;
    noise.bandDecay = decayFor (0.08); // a down noise still sounding dies away quickly
}

void PianoEngine::renderPedalNoise (float* left, float* right, int n)
{
    auto& s = noise;
    for (int i = 0; i < n; ++i)
    {
        float partL = 0.0f, partR = 0.0f, m = 0.0f;

        if (s.bandLevel > kNoiseEnd)
        {
            s.bandEnv += (1.0 - s.bandEnv) * s.bandAttack;
            const float a = (float) (s.bandEnv * s.bandLevel) * s.bandGain;
            const float nl = whiteNoise();
            const float nr = whiteNoise();
            const float in[2] = { nl, nr };
            float band[2];
            for (int c = 0; c < 2; ++c)
            {
                s.low1400[c] += (in[c] - s.low1400[c]) * s.coef1400;
                s.low180[c] = s.coef180 * s.low180[c] + (1.0f - s.coef180) * s.low1400[c];
                band[c] = s.low1400[c] - s.low180[c];
            }
            partL += a * band[0];
            partR += a * band[1];
            s.bandLevel *= s.bandDecay;
        }

        if (s.thumpLevel > kNoiseEnd)
        {
            m = (float) (std::sin (s.thumpPhase) * s.thumpLevel) * s.thumpGain;
            s.thumpPhase += s.thumpStep;
            s.thumpStep *= s.thumpGlide;
            s.thumpLevel *= s.thumpDecay;
        }

        if (s.upLevel > kNoiseEnd)
        {
            const float w = whiteNoise();
            s.low350 += (w - s.low350) * s.coef350;
            m += (float) s.upLevel * s.low350 * s.upGain;
            s.upLevel *= s.upDecay;
        }

        left[i] += m + partL;
        right[i] += m + partR;
    }
}
