#include "engines/PianoEngine.h"

#include "engines/Resample.h"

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

// The 16 coefficients of a row for a fraction, interpolated between the two nearest
// phases exactly as resample::coefficientsFor does, four lanes at a time.
struct Kernel
{
    F4 c[4];

    Kernel (const float* row, float f)
    {
        const float q = f * 256.0f;
        int p = (int) q;
        if (p > 255)
            p = 255;
        const float t = q - (float) p;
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
} // namespace

void PianoEngine::render (float* left, float* right, int n)
{
    if (piano == nullptr)
        return;
    // keyOutput holds one block; longer requests are split rather than overrun it.
    do
    {
        const int chunk = std::clamp (n, 0, kMaxBlock);
        renderBlock (left, right, chunk);
        left += chunk;
        right += chunk;
        n -= chunk;
    } while (n > 0);
}

void PianoEngine::renderBlock (float* left, float* right, int n)
{
    const bool withStrings = stringRes && hasPedalDownSet;
    if (withStrings)
        stringPrePass (n);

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

    const bool stereo = piano->header.channels == 2 && ! stroke.pcm[1].empty();
    std::int64_t usable = std::min<std::int64_t> (info.frames, (std::int64_t) stroke.pcm[0].size());
    if (stereo)
        usable = std::min<std::int64_t> (usable, (std::int64_t) stroke.pcm[1].size());

    const bool looping = info.loopValid && info.loopLength != 0;
    const std::int64_t loopStart = info.loopStart;
    const std::int64_t loopLength = info.loopLength;
    const std::int64_t loopEnd = loopStart + loopLength;
    const double frames = (double) info.frames;
    const std::int64_t directEnd = looping ? std::min (usable, loopEnd) : usable; // last tap + 1

    if (v.row == nullptr)
        v.row = resample::tables().row (resample::rowForRate (v.rate));

    float* own = nullptr;
    if (withStrings && v.key >= 0 && v.key < 128 && stringOpen[v.key])
        own = keyOutput[v.key];

    // The voice's state lives in locals for the block: the output buffers cannot
    // alias them, so nothing is reloaded after each store.
    const float* row = v.row;
    const std::int16_t* pcm0 = stroke.pcm[0].data();
    const std::int16_t* pcm1 = stereo ? stroke.pcm[1].data() : pcm0;
    const float panL = v.panLeft;
    const float panR = v.panRight;
    const float gain = v.gain;
    const double rate = v.rate;
    const double decay = v.decay;
    const double loopDecay = v.loopDecay;
    const bool fades = v.state == Damping || (v.state == Released && decay < 1.0);
    const bool checksLevel = v.state == Damping || v.state == Released;
    const bool loopEnvelope = info.loopValid && loopDecay < 1.0;
    double position = v.position;
    double level = v.level;
    double loopLevel = v.loopLevel;
    bool looped = v.looped;
    bool ended = false;

    TapFolder folder { looping, looped, loopStart, loopEnd, loopLength, (std::int64_t) info.frames };
    float x0[resample::kTaps];
    float x1[resample::kTaps];

    for (int i = 0; i < n; ++i)
    {
        if (looping)
        {
            if (position >= (double) loopEnd)
            {
                // One remainder, whatever the rate: the position lands in [loopStart, loopEnd).
                const double over = position - (double) loopStart;
                position -= std::floor (over / (double) loopLength) * (double) loopLength;
                if (position >= (double) loopEnd)
                    position -= (double) loopLength;
                if (position < (double) loopStart)
                    position += (double) loopLength;
                looped = true;
                folder.looped = true;
            }
        }
        else if (position >= frames)
        {
            ended = true;
            break;
        }

        const auto whole = (std::int64_t) position; // position is never negative
        const Kernel kernel (row, (float) (position - (double) whole));

        const std::int64_t first = whole - 7;
        float xl, xr;
        if (first >= (looped ? loopStart : 0) && whole + 9 <= directEnd)
        {
            xl = kernel.apply (pcm0 + first);
            xr = stereo ? kernel.apply (pcm1 + first) : xl;
        }
        else
        {
            folder.read (stroke.pcm[0], first, x0);
            xl = kernel.apply (x0);
            if (stereo)
            {
                folder.read (stroke.pcm[1], first, x1);
                xr = kernel.apply (x1);
            }
            else
                xr = xl;
        }

        const float g = (float) (level * loopLevel) * gain;
        left[i] += xl * g * panL;
        right[i] += xr * g * panR;
        if (own != nullptr)
            own[i] += (xl * panL + xr * panR) * 0.5f * g;

        if (checksLevel)
        {
            if (fades)
                level *= decay;
            if (level < kVoiceEnd)
            {
                ended = true;
                break;
            }
        }

        if (loopEnvelope && position >= (double) loopStart)
        {
            loopLevel *= loopDecay;
            if (loopLevel < kVoiceEnd)
            {
                ended = true;
                break;
            }
        }

        position += rate;
    }

    v.position = position;
    v.level = level;
    v.loopLevel = loopLevel;
    v.looped = looped;
    if (ended)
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
