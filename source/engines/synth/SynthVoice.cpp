// The synth's block loop and the rendering of one voice.
#include "engines/synth/SynthEngine.h"

#include "engines/dsp/CpuFeatures.h"
#include "engines/dsp/Resample.h"
#include "engines/synth/SynthFilters.h"
#include "files/SampleData.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
#endif

namespace synth
{
namespace
{
constexpr int kSubBlock = 16;                    // control values are refreshed this often
constexpr double kLn100 = 4.605170185988091;     // decays cover 40 dB in their set time
constexpr float kUnisonSpread[4] = { 0.0f, 7.0f, 11.0f, 17.0f }; // cents, by copy count
constexpr double kPi = 3.14159265358979323846;

// Two-sample polynomial band-limited step, for a unit jump at phase 0.
inline double blep (double q, double t)
{
    if (q < t)
    {
        const double u = q / t;
        return 2.0 * u - u * u - 1.0;
    }
    if (q > 1.0 - t)
    {
        const double u = (q - 1.0) / t;
        return u * u + 2.0 * u + 1.0;
    }
    return 0.0;
}

inline double wrap01 (double x) { return x - std::floor (x); }

// The fractional part of a phase in 0..1 advanced by a step: the common case needs
// only one subtraction.
inline double advance (double phase, double step)
{
    double x = phase + step;
    if (x >= 1.0)
        x = x < 2.0 ? x - 1.0 : wrap01 (x);
    else if (x < 0.0)
        x = wrap01 (x);
    return x;
}

// The 16-tap kernel for a fractional position within a row (linear between the two
// nearest of the 257 phases, as resample::coefficientsFor), and its sum over 16 stored
// samples: the inner loop of sample playback, written for vector registers.
#if defined(__SSE2__)
struct Kernel
{
    __m128 c[4];

    Kernel (const float* row, float f)
    {
        const float q = f * 256.0f;
        int p = (int) q;
        if (p > 255)
            p = 255;
        const __m128 t = _mm_set1_ps (q - (float) p);
        const float* a = row + p * resample::kTaps;
        for (int k = 0; k < 4; ++k)
        {
            const __m128 lo = _mm_loadu_ps (a + 4 * k);
            const __m128 hi = _mm_loadu_ps (a + resample::kTaps + 4 * k);
            c[k] = _mm_add_ps (lo, _mm_mul_ps (_mm_sub_ps (hi, lo), t));
        }
    }

    void store (float* out) const
    {
        for (int k = 0; k < 4; ++k)
            _mm_storeu_ps (out + 4 * k, c[k]);
    }

    static __m128 widen (__m128i halves, bool high)
    {
        // 16-bit to 32-bit with sign: each value in the upper half of a lane, shifted down.
        const __m128i pairs = high ? _mm_unpackhi_epi16 (halves, halves) : _mm_unpacklo_epi16 (halves, halves);
        return _mm_cvtepi32_ps (_mm_srai_epi32 (pairs, 16));
    }

    // x points at the first of the 16 samples.
    float dot (const std::int16_t* x) const
    {
        const __m128i lo = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (x));
        const __m128i hi = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (x + 8));
        const __m128 a = _mm_add_ps (_mm_mul_ps (c[0], widen (lo, false)), _mm_mul_ps (c[1], widen (lo, true)));
        const __m128 b = _mm_add_ps (_mm_mul_ps (c[2], widen (hi, false)), _mm_mul_ps (c[3], widen (hi, true)));
        __m128 sum = _mm_add_ps (a, b);
        sum = _mm_add_ps (sum, _mm_movehl_ps (sum, sum));
        sum = _mm_add_ss (sum, _mm_shuffle_ps (sum, sum, 1));
        return _mm_cvtss_f32 (sum);
    }
};
#else
struct Kernel
{
    float c[resample::kTaps];

    Kernel (const float* row, float f) { resample::coefficientsFor (row, f, c); }

    void store (float* out) const
    {
        for (int k = 0; k < resample::kTaps; ++k)
            out[k] = c[k];
    }

    float dot (const std::int16_t* x) const
    {
        float acc[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        for (int t = 0; t < resample::kTaps; t += 4)
            for (int u = 0; u < 4; ++u)
                acc[u] += c[t + u] * (float) x[t + u];
        return (acc[0] + acc[2]) + (acc[1] + acc[3]);
    }
};
#endif

// One copy's period read where no tap needs mapping: the hot loop of sample playback.
struct SpanRead
{
    const float* row;
    const std::int16_t* left;
    const std::int16_t* right; // null for a mono stroke
    double step;
    bool decaying;             // loop decay applies from loopStart on
    double loopStart;
    float loopDecay;
    float panLeft, panRight;
};

inline void readSpanPortable (const SpanRead& s, double& position, float& loopGain, float* oscL, float* oscR, int m)
{
    // Locals: the output stores could alias the references as far as the compiler knows.
    double pos = position;
    float gain = loopGain;
    const double step = s.step;
    const bool decaying = s.decaying;
    const double loopStart = s.loopStart;
    const float loopDecay = s.loopDecay, panLeft = s.panLeft, panRight = s.panRight;
    const float* const row = s.row;
    const std::int16_t* const left = s.left;
    const std::int16_t* const right = s.right;
    for (int smp = 0; smp < m; ++smp)
    {
        const std::int64_t i = (std::int64_t) pos;
        const Kernel kernel (row, (float) (pos - (double) i));
        const float sumL = kernel.dot (left + (i - 7));
        const float sumR = right != nullptr ? kernel.dot (right + (i - 7)) : sumL;
        pos += step;
        if (decaying && pos >= loopStart)
            gain *= loopDecay;
        oscL[smp] += sumL * gain * panLeft;
        oscR[smp] += sumR * gain * panRight;
    }
    position = pos;
    loopGain = gain;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #define SYNTH_HAS_AVX2_PATH 1
// The same loop with 8-wide registers and fused multiply-adds, where the CPU has them
// (chosen at run time; the build itself targets plain x86-64).
__attribute__ ((target ("avx2,fma"))) inline float dotAvx2 (__m256 c0, __m256 c1, const std::int16_t* x)
{
    const __m256 x0 = _mm256_cvtepi32_ps (_mm256_cvtepi16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (x))));
    const __m256 x1 = _mm256_cvtepi32_ps (_mm256_cvtepi16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (x + 8))));
    const __m256 acc = _mm256_fmadd_ps (c1, x1, _mm256_mul_ps (c0, x0));
    __m128 sum = _mm_add_ps (_mm256_castps256_ps128 (acc), _mm256_extractf128_ps (acc, 1));
    sum = _mm_add_ps (sum, _mm_movehl_ps (sum, sum));
    sum = _mm_add_ss (sum, _mm_shuffle_ps (sum, sum, 1));
    return _mm_cvtss_f32 (sum);
}

__attribute__ ((target ("avx2,fma"))) void readSpanAvx2 (const SpanRead& s, double& position, float& loopGain, float* oscL, float* oscR, int m)
{
    // Locals: the output stores could alias the references as far as the compiler knows.
    double pos = position;
    float gain = loopGain;
    const double step = s.step;
    const bool decaying = s.decaying;
    const double loopStart = s.loopStart;
    const float loopDecay = s.loopDecay, panLeft = s.panLeft, panRight = s.panRight;
    const float* const row = s.row;
    const std::int16_t* const left = s.left;
    const std::int16_t* const right = s.right;
    for (int smp = 0; smp < m; ++smp)
    {
        const std::int64_t i = (std::int64_t) pos;
        const float q = (float) (pos - (double) i) * 256.0f;
        int p = (int) q;
        if (p > 255)
            p = 255;
        const __m256 t = _mm256_set1_ps (q - (float) p);
        const float* a = row + p * resample::kTaps;
        const __m256 a0 = _mm256_loadu_ps (a), a1 = _mm256_loadu_ps (a + 8);
        const __m256 c0 = _mm256_fmadd_ps (_mm256_sub_ps (_mm256_loadu_ps (a + 16), a0), t, a0);
        const __m256 c1 = _mm256_fmadd_ps (_mm256_sub_ps (_mm256_loadu_ps (a + 24), a1), t, a1);
        const float sumL = dotAvx2 (c0, c1, left + (i - 7));
        const float sumR = right != nullptr ? dotAvx2 (c0, c1, right + (i - 7)) : sumL;
        pos += step;
        if (decaying && pos >= loopStart)
            gain *= loopDecay;
        oscL[smp] += sumL * gain * panLeft;
        oscR[smp] += sumR * gain * panRight;
    }
    position = pos;
    loopGain = gain;
}

#endif
} // namespace

namespace detail
{
// Whether the AVX2 forms run: decided once when the library loads, never on the audio
// thread. Tests switch it off to hear the portable forms on the same machine.
#if SYNTH_HAS_AVX2_PATH
bool vectorPaths = cpufeatures::hasAvx2Fma();
#else
bool vectorPaths = false;
#endif
} // namespace detail

namespace
{
#if SYNTH_HAS_AVX2_PATH
inline bool hasAvx2() { return detail::vectorPaths; }
#endif

inline void readSpan (const SpanRead& s, double& pos, float& gain, float* oscL, float* oscR, int m)
{
#if SYNTH_HAS_AVX2_PATH
    if (hasAvx2())
    {
        readSpanAvx2 (s, pos, gain, oscL, oscR, m);
        return;
    }
#endif
    readSpanPortable (s, pos, gain, oscL, oscR, m);
}

#if SYNTH_HAS_AVX2_PATH
// The plain saw of every unison copy of a voice in one register of four phases. Near a
// copy's edge its band-limited step is worked out lane by lane.
__attribute__ ((target ("avx2,fma"))) void sawCopiesAvx2 (double* phases, const double* steps, const float* gl, const float* gr,
                                                          float* oscL, float* oscR, int m)
{
    const __m256d one = _mm256_set1_pd (1.0), two = _mm256_set1_pd (2.0);
    const __m256d dt = _mm256_loadu_pd (steps);
    const __m256d edge = _mm256_sub_pd (one, dt);
    const __m128 left = _mm_loadu_ps (gl), right = _mm_loadu_ps (gr);
    __m256d ph = _mm256_loadu_pd (phases);
    for (int smp = 0; smp < m; ++smp)
    {
        __m256d val = _mm256_sub_pd (_mm256_mul_pd (two, ph), one);
        const __m256d near = _mm256_or_pd (_mm256_cmp_pd (ph, dt, _CMP_LT_OQ), _mm256_cmp_pd (ph, edge, _CMP_GT_OQ));
        if (_mm256_movemask_pd (near) != 0)
        {
            alignas (32) double q[4], b[4];
            _mm256_store_pd (q, ph);
            for (int j = 0; j < 4; ++j)
                b[j] = blep (q[j], steps[j]);
            val = _mm256_sub_pd (val, _mm256_load_pd (b));
        }
        ph = _mm256_add_pd (ph, dt);
        ph = _mm256_sub_pd (ph, _mm256_and_pd (_mm256_cmp_pd (ph, one, _CMP_GE_OQ), one));
        const __m128 v = _mm256_cvtpd_ps (val);
        const __m128 sums = _mm_hadd_ps (_mm_mul_ps (v, left), _mm_mul_ps (v, right));
        const __m128 both = _mm_add_ps (sums, _mm_shuffle_ps (sums, sums, _MM_SHUFFLE (2, 3, 0, 1)));
        oscL[smp] += _mm_cvtss_f32 (both);
        oscR[smp] += _mm_cvtss_f32 (_mm_movehl_ps (both, both));
    }
    _mm256_storeu_pd (phases, ph);
}
#endif

#if SYNTH_HAS_AVX2_PATH
// LP24 on both channels with its two sections side by side in one register: lanes 0 and
// 1 run the first section on sample i while lanes 2 and 3 run the second section on
// sample i - 1 (the first section's output of the step before). The first and last
// steps of the period keep the idle half's states as they were.
__attribute__ ((target ("avx2,fma"))) void lp24Avx2 (const filters::VoiceFilter& f, float* l, float* r, int n,
                                                     filters::VoiceFilter::States& left,
                                                     filters::VoiceFilter::States& right)
{
    if (n <= 0)
        return;
    const __m128 a1 = _mm_setr_ps (f.first.a1, f.first.a1, f.second.a1, f.second.a1);
    const __m128 a2 = _mm_setr_ps (f.first.a2, f.first.a2, f.second.a2, f.second.a2);
    const __m128 a3 = _mm_setr_ps (f.first.a3, f.first.a3, f.second.a3, f.second.a3);
    const __m128 limit = _mm_set1_ps (4.0f);
    const __m128 sign = _mm_set1_ps (-0.0f);
    __m128 ic1 = _mm_setr_ps (left.svf1[0], right.svf1[0], left.svf2[0], right.svf2[0]);
    __m128 ic2 = _mm_setr_ps (left.svf1[1], right.svf1[1], left.svf2[1], right.svf2[1]);
    __m128 low = _mm_setzero_ps();
    for (int i = 0; i <= n; ++i)
    {
        const __m128 input = i < n ? _mm_unpacklo_ps (_mm_set_ss (l[i]), _mm_set_ss (r[i])) : _mm_setzero_ps();
        const __m128 x = _mm_movelh_ps (input, low);
        const __m128 old1 = ic1, old2 = ic2;
        const __m128 e = _mm_sub_ps (x, ic2);
        const __m128 band = _mm_add_ps (_mm_mul_ps (a1, ic1), _mm_mul_ps (a2, e));
        low = _mm_add_ps (_mm_add_ps (ic2, _mm_mul_ps (a2, ic1)), _mm_mul_ps (a3, e));
        ic1 = _mm_sub_ps (_mm_add_ps (band, band), ic1);
        ic2 = _mm_sub_ps (_mm_add_ps (low, low), ic2);
        if (_mm_movemask_ps (_mm_cmpgt_ps (_mm_andnot_ps (sign, ic1), limit)) != 0)
            ic1 = filters::limitLanes (ic1);
        if (i == 0)
        {
            ic1 = _mm_blend_ps (ic1, old1, 0xC);
            ic2 = _mm_blend_ps (ic2, old2, 0xC);
        }
        else
        {
            _mm_store_ss (l + i - 1, _mm_movehl_ps (low, low));
            _mm_store_ss (r + i - 1, _mm_shuffle_ps (low, low, _MM_SHUFFLE (3, 3, 3, 3)));
        }
        if (i == n)
        {
            ic1 = _mm_blend_ps (ic1, old1, 0x3);
            ic2 = _mm_blend_ps (ic2, old2, 0x3);
        }
    }
    alignas (16) float v[4];
    _mm_store_ps (v, ic1);
    left.svf1[0] = v[0]; right.svf1[0] = v[1]; left.svf2[0] = v[2]; right.svf2[0] = v[3];
    _mm_store_ps (v, ic2);
    left.svf1[1] = v[0]; right.svf1[1] = v[1]; left.svf2[1] = v[2]; right.svf2[1] = v[3];
}
#endif

inline bool sameChannelStates (const SynthEngine::Voice& v)
{
    return v.svf1[0][0] == v.svf1[1][0] && v.svf1[0][1] == v.svf1[1][1]
           && v.svf2[0][0] == v.svf2[1][0] && v.svf2[0][1] == v.svf2[1][1]
           && v.ladder[0][0] == v.ladder[1][0] && v.ladder[0][1] == v.ladder[1][1]
           && v.ladder[0][2] == v.ladder[1][2] && v.ladder[0][3] == v.ladder[1][3];
}

inline void copyChannelStates (SynthEngine::Voice& v)
{
    for (int k = 0; k < 2; ++k)
    {
        v.svf1[1][k] = v.svf1[0][k];
        v.svf2[1][k] = v.svf2[0][k];
    }
    for (int k = 0; k < 4; ++k)
        v.ladder[1][k] = v.ladder[0][k];
}

inline void stopVoice (SynthEngine::Voice& v)
{
    v.ampVavov = 0;
    v.ampLevel = 0.0f;
    v.note = -1;
}

// Reads a stroke channel at tap index idx, following the loop: forward past the loop
// end back into the loop and, once the copy has wrapped, backward from the loop start
// into the loop's tail, so the kernel sees one continuous loop.
struct TapReader
{
    const std::int16_t* pcm[2] {};
    bool stereo = false;
    std::int64_t usable = 0;
    bool loopOn = false;
    std::int64_t loopStart = 0, loopEnd = 0, loopLength = 1;

    inline std::int64_t map (std::int64_t idx, bool wrapped) const
    {
        if (loopOn)
        {
            if (idx >= loopEnd)
                idx = loopStart + (idx - loopStart) % loopLength;
            else if (wrapped && idx < loopStart)
                idx = loopEnd - 1 - (loopStart - 1 - idx) % loopLength;
        }
        return idx >= 0 && idx < usable ? idx : -1;
    }
};

#if defined(_MSC_VER)
 #define SYNTH_NOINLINE __declspec(noinline)
#else
 #define SYNTH_NOINLINE __attribute__ ((noinline))
#endif

// The kernel near the stroke's ends and the loop seam, tap by tap. Kept out of line:
// inlined, it makes the compiler unpack the coefficients for every sample.
SYNTH_NOINLINE void readMapped (const TapReader& tr, const float* c, std::int64_t i, bool wrapped, float& sumL, float& sumR)
{
    for (int t = 0; t < resample::kTaps; ++t)
    {
        const std::int64_t idx = tr.map (i - 7 + t, wrapped);
        if (idx >= 0)
        {
            sumL += c[t] * (float) tr.pcm[0][idx];
            if (tr.stereo)
                sumR += c[t] * (float) tr.pcm[1][idx];
        }
    }
}
} // namespace

void SynthEngine::updateDerived()
{
    Derived& d = derived;
    const Params& p = params;
    if (d.aA != p.aA || d.aD != p.aD || d.aR != p.aR || d.fA != p.fA || d.fD != p.fD || d.fR != p.fR
        || d.rate != sampleRate)
    {
        const double sr = sampleRate;
        d.aA = p.aA; d.aD = p.aD; d.aR = p.aR;
        d.fA = p.fA; d.fD = p.fD; d.fR = p.fR;
        d.rate = sr;
        d.ampAttack = (float) (1.0 / (std::max ((double) p.aA, 0.0005) * sr));
        d.ampDecay = (float) std::exp (-kLn100 / (std::max ((double) p.aD, 0.001) * sr));
        d.ampRelease = (float) std::exp (-kLn100 / (std::max ((double) p.aR, 0.001) * sr));
        d.filtAttack = (float) (1.0 / (std::max ((double) p.fA, 0.0005) * sr));
        d.filtDecay = (float) std::exp (-kLn100 / (std::max ((double) p.fD, 0.001) * sr));
        d.filtRelease = (float) std::exp (-kLn100 / (std::max ((double) p.fR, 0.001) * sr));
    }
    if (d.unison != p.unison || d.reso != p.reso)
    {
        d.unison = p.unison;
        d.reso = p.reso;
        const double r = std::clamp ((double) p.reso, 0.0, 1.0);
        d.copies = 1 + std::clamp ((int) p.unison, 0, 3);
        const double spread = kUnisonSpread[d.copies - 1];
        for (int j = 0; j < d.copies; ++j)
        {
            const double dj = d.copies > 1 ? 2.0 * j / (d.copies - 1) - 1.0 : 0.0;
            d.detune[j] = (float) std::pow (2.0, dj * spread / 1200.0);
            if (d.copies > 1)
            {
                const double theta = (0.8 * dj + 1.0) * kPi / 4.0;
                d.panLeft[j] = (float) (std::sqrt (2.0) * std::cos (theta));
                d.panRight[j] = (float) (std::sqrt (2.0) * std::sin (theta));
            }
            else
            {
                d.panLeft[j] = 1.0f;
                d.panRight[j] = 1.0f;
            }
        }
        d.norm = (float) ((1.0 / std::sqrt ((double) d.copies)) * (1.0 - 0.45 * r));
    }
}

bool SynthEngine::sawCopiesTogether (Voice& v, double freq, float* oscL, float* oscR, int m)
{
#if SYNTH_HAS_AVX2_PATH
    if (! hasAvx2())
        return false;
    // Unused lanes stand still at mid-phase with no gain.
    double steps[4] = { 0.0, 0.0, 0.0, 0.0 }, phases[4] = { 0.5, 0.5, 0.5, 0.5 };
    float gl[4] = { 0.0f, 0.0f, 0.0f, 0.0f }, gr[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    const int copies = derived.copies;
    for (int j = 0; j < copies; ++j)
    {
        steps[j] = freq * derived.detune[j] / sampleRate;
        if (! (steps[j] > 0.0 && steps[j] < 1.0) || ! (v.phase[j] >= 0.0 && v.phase[j] < 1.0))
            return false; // the one-subtraction wrap would not hold
        phases[j] = v.phase[j];
        gl[j] = derived.panLeft[j];
        gr[j] = derived.panRight[j];
    }
    sawCopiesAvx2 (phases, steps, gl, gr, oscL, oscR, m);
    for (int j = 0; j < copies; ++j)
        v.phase[j] = phases[j];
    return true;
#else
    (void) v; (void) freq; (void) oscL; (void) oscR; (void) m;
    return false;
#endif
}

void SynthEngine::render (float* left, float* right, int n)
{
    if (n <= 0)
        return;
    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);

    int pos = 0;
    while (pos < n)
    {
        int len = n - pos;

        const bool clock = arpActive && arpLength > 0;
        if (clock)
        {
            if (arpCountdown <= 0.0)
                fireArpStep();
            // Steps and note-offs fall on exact samples, whatever the block size.
            len = (int) std::min ((double) len, std::max (1.0, std::ceil (arpCountdown)));
            if (arpGate > 0.0)
                len = (int) std::min ((double) len, std::max (1.0, std::ceil (arpGate)));
        }
        else
        {
            arpCountdown = 0.0;
        }

        for (int i = 0; i < len; i += kSubBlock)
        {
            const int m = std::min (kSubBlock, len - i);

            const float a = (float) (1.0 - std::exp (-m / (0.015 * sampleRate)));
            wheel += (wheelTarget - wheel) * a;
            aftertouch += (atTarget - aftertouch) * a;

            updateDerived();
            float* l = left + pos + i;
            float* r = right + pos + i;
            for (auto& v : voices)
                if (v.ampVavov != 0)
                    renderVoice (v, l, r, m);
            for (auto& t : tails)
                if (t.ampVavov != 0)
                    renderVoice (t, l, r, m);

            // One free-running LFO for the whole engine; notes never reset it.
            const double old = lfoPhase;
            lfoPhase = wrap01 (old + m * (double) params.lfoRate / sampleRate);
            if (lfoPhase < old)
                lfoHold = (float) (xorshift32 (lfoRng) / 2147483648.0 - 1.0);
            float w = 0.0f;
            float k = 1.0f;
            switch (params.lfoWave)
            {
                case 3: w = lfoHold; k = 0.35f; break;
                case 2: w = lfoPhase < 0.5 ? 1.0f : -1.0f; k = 0.35f; break;
                case 1: w = (float) (1.0 - 2.0 * lfoPhase); break;
                default: w = (float) (std::abs (lfoPhase - 0.5) * 4.0 - 1.0); break;
            }
            lfoValue += (w - lfoValue) * k;
        }

        if (clock)
        {
            arpCountdown -= len;
            if (arpGate > 0.0)
            {
                arpGate -= len;
                if (arpGate <= 0.0 && arpNote >= 0)
                {
                    releaseNote (arpNote, true);
                    arpNote = -1;
                }
            }
        }
        pos += len;
    }
}

void SynthEngine::renderVoice (Voice& v, float* left, float* right, int m)
{
    m = std::min (m, kSubBlock);
    if (m <= 0)
        return;
    updateDerived();

    const VoiceControls c = controlValues (v, m);

    // Oscillator: copies summed into oscL/oscR first, so every copy runs its own
    // tight loop; sums keep the order copy 0, 1, 2, 3 per sample.
    float oscL[kSubBlock] {};
    float oscR[kSubBlock] {};
    int stopAt = m; // sample at which every copy of a sample voice has ended
    // Left and right are the same signal: one centred copy of a mono source.
    bool oscMono = derived.copies == 1;

    if (v.detached)
    {
        // its data is gone: the filters and the fade ring out on silence
    }
    else if (params.wave == 6)
    {
        if (! renderSampleWave (v, c.pitch, oscL, oscR, m, stopAt, oscMono))
        {
            stopVoice (v);
            return;
        }
    }
    else if (params.wave == 5)
        renderNoise (v, c.freq, oscL, oscR, m);
    else
        renderAnalogWaves (v, c.freq, oscL, oscR, m);

    // Samples after a stop are never used, so running the states past it changes
    // nothing that is heard.
    const int filtered = std::min (m, stopAt);
    filterVoice (v, c.g, oscL, oscR, filtered, oscMono);
    finishVoice (v, oscL, oscR, left, right, m, stopAt);
}

// Glide, pitch and cut-off: the voice's control values for one call.
SynthEngine::VoiceControls SynthEngine::controlValues (Voice& v, int m)
{
    const Params& p = params;
    const double sr = sampleRate;

    if (p.glide > 0.0005f)
        v.glideNote += (v.targetNote - v.glideNote) * (float) (1.0 - std::exp (-m / (0.35 * (double) p.glide * sr)));
    else
        v.glideNote = v.targetNote;

    const double pitch = (double) bend + v.glideNote
                         + lfoValue * ((double) p.lfoPitch + (double) p.wheelVib * wheel + (double) p.atVib * aftertouch) / 100.0;

    const double octaves = (double) aftertouch * p.atFilter + (double) wheel * p.wheelFilter
                           + (v.velocity / 127.0 - 1.0) * p.fVel * 3.0 + (double) p.lfoFilter * lfoValue
                           + (v.glideNote - 60.0) * p.fTrack / 12.0 + (double) v.filtLevel * p.fEnv * 6.0;
    double fc = (double) p.cutoff * std::exp2 (octaves);
    if (fc < 16.0)
        fc = 16.0;
    else if (fc > 0.45 * sr)
        fc = 0.45 * sr;
    if (fc != v.lastCutoff)
    {
        v.lastCutoff = fc;
        v.lastG = (float) std::tan (kPi * fc / sr);
    }
    return { pitch, 440.0 * std::exp2 ((pitch - 69.0) / 12.0), v.lastG };
}

// The sample wave of every unison copy added into oscL/oscR; stopAt becomes the
// sample by which every copy has played past the end of an unlooped stroke. False
// when the voice has no stroke to play.
bool SynthEngine::renderSampleWave (Voice& v, double pitch, float* oscL, float* oscR, int m, int& stopAt, bool& oscMono)
{
    const Derived& d = derived;
    const double sr = sampleRate;
    const int copies = d.copies;
    const SampleData* data = sample;
    const bool valid = data != nullptr && v.zone >= 0 && v.zone < (int) data->zones.size()
                       && data->zones[(size_t) v.zone].stroke >= 0
                       && data->zones[(size_t) v.zone].stroke < (int) data->strokes.size();
    if (! valid)
        return false;
    const SampleZone& z = data->zones[(size_t) v.zone];
    const SampleStroke& s = data->strokes[(size_t) z.stroke];

    TapReader tr;
    tr.pcm[0] = s.pcm[0].data();
    tr.stereo = s.channels == 2 && ! s.pcm[1].empty();
    oscMono = oscMono && ! tr.stereo;
    tr.pcm[1] = tr.stereo ? s.pcm[1].data() : tr.pcm[0];
    tr.usable = std::min ((std::int64_t) std::max (s.frames, 0), (std::int64_t) s.pcm[0].size());
    if (tr.stereo)
        tr.usable = std::min (tr.usable, (std::int64_t) s.pcm[1].size());
    tr.loopOn = s.loop && s.loopStart < s.loopEnd;
    tr.loopStart = s.loopStart;
    tr.loopEnd = s.loopEnd;
    tr.loopLength = std::max<std::int64_t> (tr.loopEnd - tr.loopStart, 1);
    // Reads inside [lo, hi) need no mapping.
    const std::int64_t hiDirect = tr.loopOn ? std::min (tr.loopEnd, tr.usable) : tr.usable;

    const int key = std::clamp ((int) v.note, 0, 127);
    const double ratio = std::exp2 (((data->noteDetuneCents[key] + data->detuneCents) / 100.0 + pitch - z.rootKey) / 12.0)
                         * s.sampleRate / sr;
    const float loopDecay = s.loopLevel > 0.0 ? (float) std::pow (10.0, -s.loopLevel / 20.0 / sr) : 1.0f;
    const double frames = (double) s.frames;
    const double loopStartD = (double) tr.loopStart;
    const double loopEndD = (double) tr.loopEnd;
    const double loopLengthD = (double) tr.loopLength;
    const resample::Tables& tables = resample::tables();

    int allEndedAt = 0;
    for (int j = 0; j < copies; ++j)
    {
        if (v.ended[j])
            continue;
        const double step = d.detune[j] * ratio;
        const float* row = tables.row (resample::rowForRate (step));
        const float gl = d.panLeft[j];
        const float gr = d.panRight[j];
        double pos = v.samplePos[j];
        float gain = v.loopGain[j];
        bool wrapped = v.wrapped[j];
        // The common case: the whole period reads well inside the stroke (or loop),
        // with no wrap and no end, so no tap needs mapping.
        // (A frame of margin covers the rounding of the summed steps.)
        const double last = pos + step * (m - 1) + 1.0;
        const double bound = tr.loopOn ? loopEndD : frames;
        const std::int64_t first = tr.loopOn && wrapped ? tr.loopStart : 0;
        if (pos + step * m + 1.0 < bound && (std::int64_t) pos - 7 >= first && (std::int64_t) last + 8 < hiDirect)
        {
            SpanRead span { row, tr.pcm[0], tr.stereo ? tr.pcm[1] : nullptr, step,
                            tr.loopOn && loopDecay != 1.0f, loopStartD, loopDecay, gl, gr };
            readSpan (span, pos, gain, oscL, oscR, m);
            v.samplePos[j] = pos;
            v.loopGain[j] = gain;
            allEndedAt = std::max (allEndedAt, m + 1);
            continue;
        }

        // First the read positions of the period (the only serial part), then the
        // kernels, which are independent of each other and overlap in the CPU.
        std::int64_t at[kSubBlock];
        float fraction[kSubBlock];
        float level[kSubBlock];
        bool wrappedAt[kSubBlock];
        int count = 0;
        while (count < m)
        {
            // Positions are never negative, so truncation is the floor.
            const std::int64_t i = (std::int64_t) pos;
            at[count] = i;
            fraction[count] = (float) (pos - (double) i);
            wrappedAt[count] = wrapped;
            pos += step;
            bool endsHere = false;
            if (! tr.loopOn)
            {
                endsHere = pos >= frames;
            }
            else
            {
                if (pos >= loopStartD)
                    gain *= loopDecay;
                if (pos >= loopEndD)
                {
                    wrapped = true;
                    // A remainder, not repeated subtraction: a step far longer
                    // than the loop costs no more than a short one.
                    pos = loopStartD + std::fmod (pos - loopStartD, loopLengthD);
                    if (pos >= loopEndD) // rounding at the seam
                        pos = loopStartD;
                }
            }
            level[count] = gain;
            ++count;
            if (endsHere)
            {
                v.ended[j] = true;
                break;
            }
        }

        for (int smp = 0; smp < count; ++smp)
        {
            const std::int64_t i = at[smp];
            const Kernel kernel (row, fraction[smp]);

            float sumL = 0.0f, sumR = 0.0f;
            const std::int64_t lowest = tr.loopOn && wrappedAt[smp] ? tr.loopStart : 0;
            if (i - 7 >= lowest && i + 8 < hiDirect)
            {
                sumL = kernel.dot (tr.pcm[0] + (i - 7));
                if (tr.stereo)
                    sumR = kernel.dot (tr.pcm[1] + (i - 7));
            }
            else
            {
                float c[resample::kTaps];
                kernel.store (c);
                readMapped (tr, c, i, wrappedAt[smp], sumL, sumR);
            }
            if (! tr.stereo)
                sumR = sumL;
            oscL[smp] += sumL * level[smp] * gl;
            oscR[smp] += sumR * level[smp] * gr;
        }
        const int smp = count;
        v.samplePos[j] = pos;
        v.loopGain[j] = gain;
        v.wrapped[j] = wrapped;
        allEndedAt = std::max (allEndedAt, v.ended[j] ? smp : m + 1);
    }
    // The voice stops at the first sample by which every copy in use has ended.
    if (allEndedAt <= m)
        stopAt = allEndedAt;

    const float sg = s.gain > 0.0f ? v.sampleGain : 0.0f;
    for (int smp = 0; smp < m; ++smp)
    {
        oscL[smp] *= sg;
        oscR[smp] *= sg;
    }
    return true;
}

void SynthEngine::renderNoise (Voice& v, double freq, float* oscL, float* oscR, int m)
{
    const Params& p = params;
    const Derived& d = derived;
    const double sr = sampleRate;
    const int copies = d.copies;
    const float x = std::clamp (p.shape, 0.0f, 1.0f);
    const float colour = 1.0f - 0.97f * x;
    const float level = 1.0f + 2.0f * x;
    double dt[kCopies];
    for (int j = 0; j < copies; ++j)
        dt[j] = freq * d.detune[j] / sr;
    // Sample by sample, copy by copy: the copies share one random stream.
    for (int smp = 0; smp < m; ++smp)
        for (int j = 0; j < copies; ++j)
        {
            const float white = (float) (xorshift32 (rng) / 2147483648.0 - 1.0);
            v.noiseState[j] += colour * (white - v.noiseState[j]);
            const float val = level * v.noiseState[j];
            v.phase[j] = advance (v.phase[j], dt[j]);
            oscL[smp] += val * d.panLeft[j];
            oscR[smp] += val * d.panRight[j];
        }
}

// Saw, square, pulse, triangle and sine, copy by copy.
void SynthEngine::renderAnalogWaves (Voice& v, double freq, float* oscL, float* oscR, int m)
{
    const Params& p = params;
    const Derived& d = derived;
    const double sr = sampleRate;
    const int copies = d.copies;
    // A plain saw with unison: all copies at once where the CPU allows it.
    if (p.wave == 0 && copies > 1 && ! (p.shape > 0.001f) && sawCopiesTogether (v, freq, oscL, oscR, m))
        return;

    const double x = std::clamp ((double) p.shape, 0.0, 1.0);
    for (int j = 0; j < copies; ++j)
    {
        const double dt = freq * d.detune[j] / sr;
        const float gl = d.panLeft[j];
        const float gr = d.panRight[j];
        double ph = v.phase[j];
        double ph2 = v.phase2[j];
        switch (p.wave)
        {
            case 0:
                if (x > 0.001)
                {
                    const double dt2 = dt * std::exp2 (25.0 * x / 1200.0);
                    for (int smp = 0; smp < m; ++smp)
                    {
                        double val = (2.0 * ph - 1.0) - blep (ph, dt);
                        const double saw2 = (2.0 * ph2 - 1.0) - blep (ph2, dt2);
                        val = (val + 0.8 * x * saw2) / (1.0 + 0.5 * x);
                        ph2 = advance (ph2, dt2);
                        ph = advance (ph, dt);
                        oscL[smp] += (float) val * gl;
                        oscR[smp] += (float) val * gr;
                    }
                }
                else
                {
                    for (int smp = 0; smp < m; ++smp)
                    {
                        const double val = (2.0 * ph - 1.0) - blep (ph, dt);
                        ph = advance (ph, dt);
                        oscL[smp] += (float) val * gl;
                        oscR[smp] += (float) val * gr;
                    }
                }
                break;
            case 1:
            case 2:
            {
                const double w = p.wave == 1 ? 0.5 : 0.33 - 0.28 * x;
                const bool sub = p.wave == 1 && x > 0.001;
                const double h = dt * 0.5;
                for (int smp = 0; smp < m; ++smp)
                {
                    double val = blep (ph, dt) + (ph < w ? 1.0 : -1.0) - blep (advance (ph, 1.0 - w), dt) - (2.0 * w - 1.0);
                    if (sub)
                    {
                        const double octaveDown = blep (ph2, h) + (ph2 < 0.5 ? 1.0 : -1.0) - blep (advance (ph2, 0.5), h);
                        val = (val + x * octaveDown) / (1.0 + 0.4 * x);
                        ph2 = advance (ph2, h);
                    }
                    ph = advance (ph, dt);
                    oscL[smp] += (float) val * gl;
                    oscR[smp] += (float) val * gr;
                }
                break;
            }
            case 3:
                for (int smp = 0; smp < m; ++smp)
                {
                    const double t = std::abs (ph - 0.5) * 4.0 - 1.0;
                    const double val = (1.0 - x) * t + x * std::sin ((4.0 * x + 1.0) * t * kPi / 2.0);
                    ph = advance (ph, dt);
                    oscL[smp] += (float) val * gl;
                    oscR[smp] += (float) val * gr;
                }
                break;
            case 4:
                for (int smp = 0; smp < m; ++smp)
                {
                    const double val = std::sin (2.0 * kPi * ph + 4.0 * x * std::sin (4.0 * kPi * ph));
                    ph = advance (ph, dt);
                    oscL[smp] += (float) val * gl;
                    oscR[smp] += (float) val * gr;
                }
                break;
            default:
                // no sound, but the phase runs on
                for (int smp = 0; smp < m; ++smp)
                    ph = advance (ph, dt);
                break;
        }
        v.phase[j] = ph;
        v.phase2[j] = ph2;
    }
}

// The voice level and filter over the period, channel by channel.
void SynthEngine::filterVoice (Voice& v, float g, float* oscL, float* oscR, int filtered, bool oscMono)
{
    const Params& p = params;
    const float r = std::clamp (p.reso, 0.0f, 1.0f);
    const float norm = derived.norm;
    for (int smp = 0; smp < filtered; ++smp)
    {
        oscL[smp] *= norm;
        oscR[smp] *= norm;
    }
    const filters::VoiceFilter filter (p.filtType, g, r);
    const filters::VoiceFilter::States leftStates { v.svf1[0], v.svf2[0], v.ladder[0] };
    const filters::VoiceFilter::States rightStates { v.svf1[1], v.svf2[1], v.ladder[1] };
    if (p.filtType < 0 || p.filtType > 4)
    {
        // no filter
    }
    else if (oscMono && sameChannelStates (v))
    {
        // Equal input on equal states gives equal output: filter once.
        filter.run (oscL, filtered, leftStates);
        copyChannelStates (v);
        std::copy (oscL, oscL + filtered, oscR);
    }
    else
    {
#if SYNTH_HAS_AVX2_PATH
        if (hasAvx2() && p.filtType == 1)
        {
            filters::VoiceFilter::States leftCopy = leftStates, rightCopy = rightStates;
            lp24Avx2 (filter, oscL, oscR, filtered, leftCopy, rightCopy);
        }
        else
#endif
            filter.runStereo (oscL, oscR, filtered, leftStates, rightStates);
    }
}

// The filter envelope, the crossfade and the amplitude envelope, then the voice added
// into left/right; ends the voice where one of them does.
void SynthEngine::finishVoice (Voice& v, const float* oscL, const float* oscR, float* left, float* right, int m, int stopAt)
{
    const Params& p = params;
    const Derived& d = derived;
    // Each over the period in its own loop (they do not depend on each other within
    // it), then one pass that adds the voice in. Samples after a stop are never added.
    const int limit = std::min (m, stopAt);

    // Filter envelope: its level is read at the start of the next period only.
    runEnvelope (v.filtVavov, v.filtLevel, p.fS, d.filtAttack, d.filtDecay, d.filtRelease, nullptr, m);

    // Crossfade: reaching 0 frees the voice before that sample is added.
    float fades[kSubBlock];
    int count = limit;
    bool faded = false;
    if (v.fadeStep != 0.0f)
    {
        for (int smp = 0; smp < limit; ++smp)
        {
            v.fade += v.fadeStep;
            if (v.fade >= 1.0f)
            {
                v.fade = 1.0f;
                v.fadeStep = 0.0f;
            }
            else if (v.fade <= 0.0f)
            {
                count = smp;
                faded = true;
                break;
            }
            fades[smp] = v.fade;
        }
    }
    else
    {
        std::fill (fades, fades + limit, v.fade);
    }

    // Amplitude envelope; when its release ends the voice ends after that sample.
    float amps[kSubBlock];
    const int ampEnd = runEnvelope (v.ampVavov, v.ampLevel, p.aS, d.ampAttack, d.ampDecay, d.ampRelease, amps, count);
    if (ampEnd >= 0)
        count = ampEnd + 1;

    float velSmooth = v.velSmooth;
    const float velGain = v.velGain;
    if (velSmooth + (velGain - velSmooth) * velSmoothCoef == velSmooth)
    {
        // The smoothing has settled (a step no longer moves it), so no sample depends on
        // the one before.
        for (int smp = 0; smp < count; ++smp)
        {
            const float out = velSmooth * amps[smp] * fades[smp] * 0.1f;
            left[smp] += oscL[smp] * out;
            right[smp] += oscR[smp] * out;
        }
    }
    else
    {
        for (int smp = 0; smp < count; ++smp)
        {
            velSmooth += (velGain - velSmooth) * velSmoothCoef;
            const float out = velSmooth * amps[smp] * fades[smp] * 0.1f;
            left[smp] += oscL[smp] * out;
            right[smp] += oscR[smp] * out;
        }
    }
    v.velSmooth = velSmooth;

    if (faded)
    {
        v.ampVavov = 0;
        v.filtVavov = 0;
        v.ampLevel = 0.0f;
        v.filtLevel = 0.0f;
        v.fade = 1.0f;
        v.fadeStep = 0.0f;
        v.note = -1;
    }
    else if (ampEnd >= 0)
    {
        v.note = -1;
    }
    else if (stopAt < m)
    {
        stopVoice (v);
    }
}

int SynthEngine::runEnvelope (std::int32_t& stageRef, float& levelRef, float sustain, float attack, float decay, float release,
                              float* levels, int n)
{
    // Runs of samples in one stage; the level after each sample goes to levels.
    std::int32_t stage = stageRef;
    float level = levelRef;
    const auto finish = [&] (int result) {
        stageRef = stage;
        levelRef = level;
        return result;
    };
    int smp = 0;
    while (smp < n)
    {
        switch (stage)
        {
            case 1:
                for (; smp < n; ++smp)
                {
                    level += attack;
                    if (level >= 1.0f)
                    {
                        level = 1.0f;
                        stage = 2;
                        if (levels != nullptr)
                            levels[smp] = level;
                        ++smp;
                        break;
                    }
                    if (levels != nullptr)
                        levels[smp] = level;
                }
                break;
            case 2:
                for (; smp < n; ++smp)
                {
                    const float before = level;
                    level = sustain + (level - sustain) * decay;
                    // In single precision a slow decay stalls short of the 1e-4 window
                    // (its steps round away): a step that changes nothing has arrived.
                    if (std::abs (level - sustain) < 0.0001f || level == before)
                    {
                        level = sustain;
                        stage = 3;
                        if (levels != nullptr)
                            levels[smp] = level;
                        ++smp;
                        break;
                    }
                    if (levels != nullptr)
                        levels[smp] = level;
                }
                break;
            case 3:
                // follows the sustain setting
                level = sustain;
                if (levels != nullptr)
                    std::fill (levels + smp, levels + n, level);
                smp = n;
                break;
            case 4:
                for (; smp < n; ++smp)
                {
                    level *= release;
                    if (level < 0.0001f)
                    {
                        level = 0.0f;
                        stage = 0;
                        if (levels != nullptr)
                            levels[smp] = level;
                        return finish (smp);
                    }
                    if (levels != nullptr)
                        levels[smp] = level;
                }
                break;
            default:
                if (levels != nullptr)
                    std::fill (levels + smp, levels + n, level);
                smp = n;
                break;
        }
    }
    return finish (-1);
}
} // namespace synth
