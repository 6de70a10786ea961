// The synth's block loop and the rendering of one voice.
#include "engines/synth/SynthEngine.h"

#include "engines/dsp/CpuFeatures.h"
#include "engines/dsp/Resample.h"
#include "engines/dsp/Shortcuts.h"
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
constexpr int kSubBlock = SynthEngine::kControlPeriod; // the longest piece a voice renders at once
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

// The oscillator's frequency in Hz for a pitch in semitones (69 is 440 Hz).
inline double frequencyOf (double pitch) { return 440.0 * std::exp2 ((pitch - 69.0) / 12.0); }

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

// The products of a 16-tap kernel and 16 samples, left in eight lanes.
__attribute__ ((target ("avx2,fma"), always_inline)) inline __m256 dotLanes (__m256 c0, __m256 c1, const std::int16_t* x)
{
    const __m256 x0 = _mm256_cvtepi32_ps (_mm256_cvtepi16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (x))));
    const __m256 x1 = _mm256_cvtepi32_ps (_mm256_cvtepi16_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (x + 8))));
    return _mm256_fmadd_ps (c1, x1, _mm256_mul_ps (c0, x0));
}

// Eight vectors of lanes into one vector of their eight sums.
__attribute__ ((target ("avx2,fma"), always_inline)) inline __m256 fold8 (const float (*d)[8])
{
    const __m256 h01 = _mm256_hadd_ps (_mm256_load_ps (d[0]), _mm256_load_ps (d[1]));
    const __m256 h23 = _mm256_hadd_ps (_mm256_load_ps (d[2]), _mm256_load_ps (d[3]));
    const __m256 h45 = _mm256_hadd_ps (_mm256_load_ps (d[4]), _mm256_load_ps (d[5]));
    const __m256 h67 = _mm256_hadd_ps (_mm256_load_ps (d[6]), _mm256_load_ps (d[7]));
    const __m256 h0123 = _mm256_hadd_ps (h01, h23);
    const __m256 h4567 = _mm256_hadd_ps (h45, h67);
    return _mm256_add_ps (_mm256_permute2f128_ps (h0123, h4567, 0x20), _mm256_permute2f128_ps (h0123, h4567, 0x31));
}

// One vector of lanes summed in the same order as fold8 sums each of its eight.
inline float fold1 (const float* d)
{
    return ((d[0] + d[1]) + (d[2] + d[3])) + ((d[4] + d[5]) + (d[6] + d[7]));
}

// The period's dot products folded, scaled by their gains and panned into the
// oscillator buffers; a mono stroke (no right dots) feeds both sides from the left.
__attribute__ ((target ("avx2,fma"), always_inline)) inline void mixFolded (const float (*dotL)[8], const float (*dotR)[8],
                                                                         const float* gains, float panLeft, float panRight,
                                                                         float* oscL, float* oscR, int m)
{
    const __m256 pl = _mm256_set1_ps (panLeft), pr = _mm256_set1_ps (panRight);
    int smp = 0;
    for (; smp + 8 <= m; smp += 8)
    {
        const __m256 g = _mm256_load_ps (gains + smp);
        const __m256 sumL = fold8 (dotL + smp);
        const __m256 sumR = dotR != nullptr ? fold8 (dotR + smp) : sumL;
        _mm256_storeu_ps (oscL + smp, _mm256_fmadd_ps (_mm256_mul_ps (sumL, g), pl, _mm256_loadu_ps (oscL + smp)));
        _mm256_storeu_ps (oscR + smp, _mm256_fmadd_ps (_mm256_mul_ps (sumR, g), pr, _mm256_loadu_ps (oscR + smp)));
    }
    for (; smp < m; ++smp)
    {
        const float sumL = fold1 (dotL[smp]);
        const float sumR = dotR != nullptr ? fold1 (dotR[smp]) : sumL;
        oscL[smp] += sumL * gains[smp] * panLeft;
        oscR[smp] += sumR * gains[smp] * panRight;
    }
}

// The same read with the sums of eight samples at a time formed together: the dot
// products are left in vector lanes, then eight of them are folded into one vector
// of eight sums, instead of folding each sample's lanes on its own. The lanes are
// summed in another order than above, which moves a sum by a unit in its last place
// at most.
__attribute__ ((target ("avx2,fma"))) void readSpanBatched (const SpanRead& s, double& position, float& loopGain,
                                                            float* oscL, float* oscR, int m)
{
    constexpr int kMost = 16;
    const float* const row = s.row;
    const std::int16_t* const left = s.left;
    const std::int16_t* const right = s.right;
    alignas (32) double at[kMost];
    alignas (32) float gains[kMost];
    alignas (32) float weight[kMost];
    alignas (32) std::int32_t whole[kMost];
    alignas (32) std::int32_t phase[kMost];
    alignas (32) float dotL[kMost][8];
    alignas (32) float dotR[kMost][8];
    m = std::min (m, kMost);

    // The positions and loop gains, sample after sample as above.
    {
        double pos = position;
        float gain = loopGain;
        for (int smp = 0; smp < m; ++smp)
        {
            at[smp] = pos;
            pos += s.step;
            if (s.decaying && pos >= s.loopStart)
                gain *= s.loopDecay;
            gains[smp] = gain;
        }
        position = pos;
        loopGain = gain;
        for (int smp = m; smp < kMost; ++smp)
            at[smp] = 0.0;
    }

    // Whole frame, kernel phase and weight of each position, four at a time, with the
    // conversions of the one-sample form (positions are below 2^31 frames).
    for (int smp = 0; smp < m; smp += 4)
    {
        const __m256d pos = _mm256_load_pd (at + smp);
        const __m128i w = _mm256_cvttpd_epi32 (pos);
        const __m128 q = _mm_mul_ps (_mm256_cvtpd_ps (_mm256_sub_pd (pos, _mm256_cvtepi32_pd (w))), _mm_set1_ps (256.0f));
        const __m128i p = _mm_min_epi32 (_mm_cvttps_epi32 (q), _mm_set1_epi32 (255));
        _mm_store_si128 (reinterpret_cast<__m128i*> (whole + smp), w);
        _mm_store_si128 (reinterpret_cast<__m128i*> (phase + smp), p);
        _mm_store_ps (weight + smp, _mm_sub_ps (q, _mm_cvtepi32_ps (p)));
    }

    for (int smp = 0; smp < m; ++smp)
    {
        const __m256 t = _mm256_set1_ps (weight[smp]);
        const float* a = row + phase[smp] * resample::kTaps;
        const __m256 a0 = _mm256_loadu_ps (a), a1 = _mm256_loadu_ps (a + 8);
        const __m256 c0 = _mm256_fmadd_ps (_mm256_sub_ps (_mm256_loadu_ps (a + 16), a0), t, a0);
        const __m256 c1 = _mm256_fmadd_ps (_mm256_sub_ps (_mm256_loadu_ps (a + 24), a1), t, a1);
        const std::int64_t first = (std::int64_t) whole[smp] - 7;
        _mm256_store_ps (dotL[smp], dotLanes (c0, c1, left + first));
        if (right != nullptr)
            _mm256_store_ps (dotR[smp], dotLanes (c0, c1, right + first));
    }

    mixFolded (dotL, right != nullptr ? dotR : nullptr, gains, s.panLeft, s.panRight, oscL, oscR, m);
}

// Every unison copy of a voice over one period, where no tap of any copy needs mapping.
// It does what readSpanBatched does copy after copy, operation for operation, so the
// samples are the same; but the positions and loop gains of all copies advance side by
// side in one register each (one chain of additions instead of one per copy), and the
// call and its set-up are paid once per voice.
struct CopiesRead
{
    const float* rows[4];
    const std::int16_t* left;
    const std::int16_t* right; // null for a mono stroke
    double step[4];            // 0 in lanes past the copies
    bool decaying;             // loop decay applies from loopStart on
    double loopStart;
    float loopDecay;
    float panLeft[4], panRight[4];
    int copies;                // 1..4
};

__attribute__ ((target ("avx2,fma"))) void readCopiesBatched (const CopiesRead& s, double* position, float* loopGain,
                                                              float* oscL, float* oscR, int m)
{
    constexpr int kMost = 16;
    const int copies = s.copies;
    const std::int16_t* const left = s.left;
    const std::int16_t* const right = s.right;
    // position and loopGain hold four lanes each, whatever the number of copies; lanes
    // past the copies are read but never written. Rows past the period are only
    // written where a transpose of four reads them.
    alignas (16) float gains[kMost][4];        // by sample, copy in the lane
    alignas (32) float gainsOfCopy[4][kMost];  // by copy, sample in the lane
    alignas (16) std::int32_t whole[kMost][4];
    alignas (16) std::int32_t phase[kMost][4];
    alignas (16) float weight[kMost][4];
    alignas (32) float dotL[kMost][8];
    alignas (32) float dotR[kMost][8];
    m = std::min (m, kMost);

    // Positions, loop gains, whole frames, kernel phases and weights, a lane per copy.
    {
        __m256d pos = _mm256_loadu_pd (position);
        __m128 gain = _mm_loadu_ps (loopGain);
        const __m256d step = _mm256_loadu_pd (s.step);
        const __m256d loopStart = _mm256_set1_pd (s.loopStart);
        const __m128 decay = _mm_set1_ps (s.loopDecay);
        const __m256i lowHalves = _mm256_setr_epi32 (0, 2, 4, 6, 0, 2, 4, 6);
        for (int smp = 0; smp < m; ++smp)
        {
            const __m128i w = _mm256_cvttpd_epi32 (pos);
            const __m128 q = _mm_mul_ps (_mm256_cvtpd_ps (_mm256_sub_pd (pos, _mm256_cvtepi32_pd (w))), _mm_set1_ps (256.0f));
            const __m128i p = _mm_min_epi32 (_mm_cvttps_epi32 (q), _mm_set1_epi32 (255));
            _mm_store_si128 (reinterpret_cast<__m128i*> (whole[smp]), w);
            _mm_store_si128 (reinterpret_cast<__m128i*> (phase[smp]), p);
            _mm_store_ps (weight[smp], _mm_sub_ps (q, _mm_cvtepi32_ps (p)));
            pos = _mm256_add_pd (pos, step);
            if (s.decaying)
            {
                // The 64-bit comparison masks narrowed to 32-bit lanes.
                const __m256 past = _mm256_castpd_ps (_mm256_cmp_pd (pos, loopStart, _CMP_GE_OQ));
                const __m128 mask = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (past, lowHalves));
                gain = _mm_blendv_ps (gain, _mm_mul_ps (gain, decay), mask);
            }
            _mm_store_ps (gains[smp], gain);
        }
        const __m128i used = _mm_cmpgt_epi32 (_mm_set1_epi32 (copies), _mm_setr_epi32 (0, 1, 2, 3));
        _mm256_maskstore_pd (position, _mm256_cvtepi32_epi64 (used), pos);
        _mm_maskstore_ps (loopGain, used, gain);
        for (int smp = m; smp < ((m + 3) & ~3); ++smp)
            _mm_store_ps (gains[smp], _mm_setzero_ps());
        for (int smp = 0; smp < m; smp += 4)
        {
            __m128 r0 = _mm_load_ps (gains[smp]), r1 = _mm_load_ps (gains[smp + 1]);
            __m128 r2 = _mm_load_ps (gains[smp + 2]), r3 = _mm_load_ps (gains[smp + 3]);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_store_ps (gainsOfCopy[0] + smp, r0);
            _mm_store_ps (gainsOfCopy[1] + smp, r1);
            _mm_store_ps (gainsOfCopy[2] + smp, r2);
            _mm_store_ps (gainsOfCopy[3] + smp, r3);
        }
    }

    for (int j = 0; j < copies; ++j)
    {
        const float* const row = s.rows[j];
        for (int smp = 0; smp < m; ++smp)
        {
            const __m256 t = _mm256_set1_ps (weight[smp][j]);
            const float* a = row + phase[smp][j] * resample::kTaps;
            const __m256 a0 = _mm256_loadu_ps (a), a1 = _mm256_loadu_ps (a + 8);
            const __m256 c0 = _mm256_fmadd_ps (_mm256_sub_ps (_mm256_loadu_ps (a + 16), a0), t, a0);
            const __m256 c1 = _mm256_fmadd_ps (_mm256_sub_ps (_mm256_loadu_ps (a + 24), a1), t, a1);
            const std::int64_t first = (std::int64_t) whole[smp][j] - 7;
            _mm256_store_ps (dotL[smp], dotLanes (c0, c1, left + first));
            if (right != nullptr)
                _mm256_store_ps (dotR[smp], dotLanes (c0, c1, right + first));
        }

        mixFolded (dotL, right != nullptr ? dotR : nullptr, gainsOfCopy[j], s.panLeft[j], s.panRight[j], oscL, oscR, m);
    }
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
        // The batched form converts positions to 32-bit frames.
        if (shortcuts::enabled() && m <= 16 && pos + s.step * (m + 1) < 2.0e9)
            readSpanBatched (s, pos, gain, oscL, oscR, m);
        else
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

// dsp::fastmath::tanh for eight lanes, step for step (it is within a few units in the
// last place of the library's tanh).
__attribute__ ((target ("avx2,fma"), always_inline)) inline __m256 horner8 (__m256 v, const float (&c)[8])
{
    __m256 p = _mm256_set1_ps (c[7]);
    for (int k = 7; k-- > 0;)
        p = _mm256_add_ps (_mm256_mul_ps (p, v), _mm256_set1_ps (c[k]));
    return p;
}

__attribute__ ((target ("avx2,fma"), always_inline)) inline __m256 fastTanh8 (__m256 x)
{
    static constexpr float tanhSeries[] = { 1.0f, -1.0f / 3.0f, 2.0f / 15.0f, -17.0f / 315.0f, 62.0f / 2835.0f,
                                            -1382.0f / 155925.0f, 21844.0f / 6081075.0f, -929569.0f / 638512875.0f };
    static constexpr float expSeries[] = { 1.0f, 1.0f, 0.5f, 1.0f / 6.0f, 1.0f / 24.0f, 1.0f / 120.0f, 1.0f / 720.0f, 1.0f / 5040.0f };
    const __m256 half = _mm256_set1_ps (0.5f), one = _mm256_set1_ps (1.0f);
    const __m256 xs = _mm256_min_ps (_mm256_max_ps (x, _mm256_set1_ps (-0.5f)), half);
    const __m256 near0 = _mm256_mul_ps (xs, horner8 (_mm256_mul_ps (xs, xs), tanhSeries));
    const __m256 signBit = _mm256_set1_ps (-0.0f);
    const __m256 ax = _mm256_andnot_ps (signBit, x);
    // e^(2|x|) as dsp::fastmath::exp forms it.
    const __m256 e = _mm256_add_ps (ax, ax);
    const __m256 magic = _mm256_set1_ps (12582912.0f);
    const __m256 fn = _mm256_sub_ps (_mm256_add_ps (_mm256_mul_ps (e, _mm256_set1_ps (1.44269504088896341f)), magic), magic);
    const __m256 r = _mm256_add_ps (_mm256_sub_ps (e, _mm256_mul_ps (fn, _mm256_set1_ps (0.693359375f))),
                                    _mm256_mul_ps (fn, _mm256_set1_ps (2.12194440e-4f)));
    const __m256i n = _mm256_min_epi32 (_mm256_max_epi32 (_mm256_cvttps_epi32 (fn), _mm256_set1_epi32 (-126)), _mm256_set1_epi32 (127));
    const __m256 scale = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (n, _mm256_set1_epi32 (127)), 23));
    const __m256 ex = _mm256_mul_ps (horner8 (r, expSeries), scale);
    const __m256 magnitude = _mm256_sub_ps (one, _mm256_div_ps (_mm256_set1_ps (2.0f), _mm256_add_ps (ex, one)));
    const __m256 far = _mm256_or_ps (_mm256_andnot_ps (signBit, magnitude), _mm256_and_ps (signBit, x));
    const __m256 isNear = _mm256_and_ps (_mm256_cmp_ps (ax, half, _CMP_LT_OQ), one);
    return _mm256_add_ps (_mm256_mul_ps (near0, isNear), _mm256_mul_ps (far, _mm256_sub_ps (one, isNear)));
}

// The ladder of up to four voices at once, voice q's left and right in lanes 2q and
// 2q + 1 (unused lanes run on zeros and are not kept), step for step as
// filters::Ladder::tick but with the fast tanh.
__attribute__ ((target ("avx2,fma"))) void ladderLanes (const filters::Ladder* f, float* const* l, float* const* r,
                                                        float (*const* stages)[4], int voices, int n)
{
    alignas (32) float G[8] {}, G2[8] {}, G3[8] {}, G4[8] {}, inv1g[8] {}, invDen[8] {}, k[8] {}, drive[8] {}, outGain[8] {};
    alignas (32) float st[4][8] {};
    for (int q = 0; q < voices; ++q)
        for (int c = 0; c < 2; ++c)
        {
            const int lane = 2 * q + c;
            G[lane] = f[q].G; G2[lane] = f[q].G2; G3[lane] = f[q].G3; G4[lane] = f[q].G4;
            inv1g[lane] = f[q].inv1g; invDen[lane] = f[q].invDen; k[lane] = f[q].k;
            drive[lane] = f[q].drive; outGain[lane] = f[q].outGain;
            for (int i = 0; i < 4; ++i)
                st[i][lane] = stages[2 * q + c][0][i];
        }
    const __m256 vG = _mm256_load_ps (G), vG2 = _mm256_load_ps (G2), vG3 = _mm256_load_ps (G3), vG4 = _mm256_load_ps (G4);
    const __m256 vInv1g = _mm256_load_ps (inv1g), vInvDen = _mm256_load_ps (invDen), vK = _mm256_load_ps (k);
    const __m256 vDrive = _mm256_load_ps (drive), vOut = _mm256_load_ps (outGain);
    __m256 s0 = _mm256_load_ps (st[0]), s1 = _mm256_load_ps (st[1]), s2 = _mm256_load_ps (st[2]), s3 = _mm256_load_ps (st[3]);
    for (int i = 0; i < n; ++i)
    {
        alignas (32) float in[8] {};
        for (int q = 0; q < voices; ++q)
        {
            in[2 * q] = l[q][i];
            in[2 * q + 1] = r[q][i];
        }
        const __m256 x = _mm256_load_ps (in);
        const __m256 fed = _mm256_add_ps (_mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (vG3, s0), _mm256_mul_ps (vG2, s1)),
                                                         _mm256_mul_ps (vG, s2)), s3);
        const __m256 estimate = _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (vG4, x), _mm256_mul_ps (fed, vInv1g)), vInvDen);
        __m256 y = fastTanh8 (_mm256_mul_ps (_mm256_sub_ps (x, _mm256_mul_ps (vK, estimate)), vDrive));
        __m256* const s[4] = { &s0, &s1, &s2, &s3 };
        for (int t = 0; t < 4; ++t)
        {
            const __m256 v = _mm256_mul_ps (_mm256_sub_ps (y, *s[t]), vG);
            y = _mm256_add_ps (v, *s[t]);
            *s[t] = _mm256_add_ps (y, v);
        }
        alignas (32) float out[8];
        _mm256_store_ps (out, _mm256_mul_ps (y, vOut));
        for (int q = 0; q < voices; ++q)
        {
            l[q][i] = out[2 * q];
            r[q][i] = out[2 * q + 1];
        }
    }
    _mm256_store_ps (st[0], s0);
    _mm256_store_ps (st[1], s1);
    _mm256_store_ps (st[2], s2);
    _mm256_store_ps (st[3], s3);
    for (int q = 0; q < voices; ++q)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4; ++i)
                stages[2 * q + c][0][i] = st[i][2 * q + c];
}

// Two voices' LP24 at once, voice A in lanes 0..3 and voice B in lanes 4..7, each lane
// doing what the same lane of lp24Avx2 does: with two independent chains in one
// register the filter no longer waits on itself from sample to sample.
__attribute__ ((target ("avx2,fma"))) void lp24Avx2Pair (const filters::VoiceFilter& fa, float* la, float* ra,
                                                         const filters::VoiceFilter& fb, float* lb, float* rb, int n,
                                                         const filters::VoiceFilter::States (&a)[2],
                                                         const filters::VoiceFilter::States (&b)[2])
{
    if (n <= 0)
        return;
    const __m256 a1 = _mm256_setr_ps (fa.first.a1, fa.first.a1, fa.second.a1, fa.second.a1,
                                      fb.first.a1, fb.first.a1, fb.second.a1, fb.second.a1);
    const __m256 a2 = _mm256_setr_ps (fa.first.a2, fa.first.a2, fa.second.a2, fa.second.a2,
                                      fb.first.a2, fb.first.a2, fb.second.a2, fb.second.a2);
    const __m256 a3 = _mm256_setr_ps (fa.first.a3, fa.first.a3, fa.second.a3, fa.second.a3,
                                      fb.first.a3, fb.first.a3, fb.second.a3, fb.second.a3);
    const __m256 limit = _mm256_set1_ps (4.0f);
    const __m256 sign = _mm256_set1_ps (-0.0f);
    __m256 ic1 = _mm256_setr_ps (a[0].svf1[0], a[1].svf1[0], a[0].svf2[0], a[1].svf2[0],
                                 b[0].svf1[0], b[1].svf1[0], b[0].svf2[0], b[1].svf2[0]);
    __m256 ic2 = _mm256_setr_ps (a[0].svf1[1], a[1].svf1[1], a[0].svf2[1], a[1].svf2[1],
                                 b[0].svf1[1], b[1].svf1[1], b[0].svf2[1], b[1].svf2[1]);
    __m256 low = _mm256_setzero_ps();
    for (int i = 0; i <= n; ++i)
    {
        const __m256 input = i < n ? _mm256_setr_ps (la[i], ra[i], 0.0f, 0.0f, lb[i], rb[i], 0.0f, 0.0f) : _mm256_setzero_ps();
        const __m256 x = _mm256_shuffle_ps (input, low, _MM_SHUFFLE (1, 0, 1, 0));
        const __m256 old1 = ic1, old2 = ic2;
        const __m256 e = _mm256_sub_ps (x, ic2);
        const __m256 band = _mm256_add_ps (_mm256_mul_ps (a1, ic1), _mm256_mul_ps (a2, e));
        low = _mm256_add_ps (_mm256_add_ps (ic2, _mm256_mul_ps (a2, ic1)), _mm256_mul_ps (a3, e));
        ic1 = _mm256_sub_ps (_mm256_add_ps (band, band), ic1);
        ic2 = _mm256_sub_ps (_mm256_add_ps (low, low), ic2);
        if (_mm256_movemask_ps (_mm256_cmp_ps (_mm256_andnot_ps (sign, ic1), limit, _CMP_GT_OQ)) != 0)
            ic1 = _mm256_setr_m128 (filters::limitLanes (_mm256_castps256_ps128 (ic1)),
                                    filters::limitLanes (_mm256_extractf128_ps (ic1, 1)));
        if (i == 0)
        {
            ic1 = _mm256_blend_ps (ic1, old1, 0xCC);
            ic2 = _mm256_blend_ps (ic2, old2, 0xCC);
        }
        else
        {
            alignas (32) float out[8];
            _mm256_store_ps (out, low);
            la[i - 1] = out[2];
            ra[i - 1] = out[3];
            lb[i - 1] = out[6];
            rb[i - 1] = out[7];
        }
        if (i == n)
        {
            ic1 = _mm256_blend_ps (ic1, old1, 0x33);
            ic2 = _mm256_blend_ps (ic2, old2, 0x33);
        }
    }
    alignas (32) float v[8];
    _mm256_store_ps (v, ic1);
    a[0].svf1[0] = v[0]; a[1].svf1[0] = v[1]; a[0].svf2[0] = v[2]; a[1].svf2[0] = v[3];
    b[0].svf1[0] = v[4]; b[1].svf1[0] = v[5]; b[0].svf2[0] = v[6]; b[1].svf2[0] = v[7];
    _mm256_store_ps (v, ic2);
    a[0].svf1[1] = v[0]; a[1].svf1[1] = v[1]; a[0].svf2[1] = v[2]; a[1].svf2[1] = v[3];
    b[0].svf1[1] = v[4]; b[1].svf1[1] = v[5]; b[0].svf2[1] = v[6]; b[1].svf2[1] = v[7];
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

// Tables::rowFor for a reader whose rate moves little from one period to the next: the
// row of the last period when the rate is still clearly inside its band, else the search.
inline int rowFollowing (const resample::Tables& tables, double rate, std::int32_t& guess)
{
    if (! (rate > 1.0))
        return tables.rowFor (rate); // row 0, without a search
    const int r = guess;
    if (r >= 0 && r < resample::kRows - 1)
    {
        const double below = r > 0 ? tables.rowLimits[r - 1] : 1.0;
        const double margin = 1.0e-9 * rate;
        if (rate - below >= margin && tables.rowLimits[r] - rate >= margin)
            return r;
    }
    guess = tables.rowFor (rate);
    return guess;
}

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

bool SynthEngine::atRest() const
{
    if (arpActive && arpLength > 0)
        return false;
    for (const auto* group : { voices, tails })
        for (int i = 0; i < (group == voices ? kVoices : kTails); ++i)
            if (group[i].ampVavov != 0)
                return false;
    return true;
}

void SynthEngine::advanceIdle (int n)
{
    if (n <= 0)
        return;
    arpCountdown = 0.0;
    updateDerived();
    runPeriods (n, [] (int, int) {});
}

void SynthEngine::startPeriod()
{
    wheel += (wheelTarget - wheel) * periodSmoothCoef;
    aftertouch += (atTarget - aftertouch) * periodSmoothCoef;
    ++cellSerial;
    periodLeft = kControlPeriod;
}

template <typename Piece>
void SynthEngine::runPeriods (int n, Piece&& piece)
{
    for (int i = 0; i < n;)
    {
        if (periodLeft == 0)
            startPeriod();
        const int m = std::min (periodLeft, n - i);
        piece (i, m);
        periodLeft -= m;
        advanceLfo (m);
        if (periodLeft == 0)
            updateLfoValue();
        i += m;
    }
}

void SynthEngine::advanceLfo (int m)
{
    // One free-running LFO for the whole engine; notes never reset it.
    const double old = lfoPhase;
    lfoPhase = wrap01 (old + m * (double) params.lfoRate / sampleRate);
    if (lfoPhase < old)
        lfoHold = (float) (xorshift32 (lfoRng) / 2147483648.0 - 1.0);
}

void SynthEngine::updateLfoValue()
{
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

        runPeriods (len, [&] (int i, int m) {
            updateDerived();
            float* l = left + pos + i;
            float* r = right + pos + i;
            if (shortcuts::enabled())
                renderVoicesTogether (l, r, m);
            else
            {
                for (auto& v : voices)
                    if (v.ampVavov != 0)
                        renderVoice (v, l, r, m);
                for (auto& t : tails)
                    if (t.ampVavov != 0)
                        renderVoice (t, l, r, m);
            }
        });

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

    VoiceSound sound;
    if (! voiceOscillators (v, m, sound))
        return;
    filterVoice (v, sound.g, sound.oscL, sound.oscR, sound.filtered, sound.oscMono);
    finishVoice (v, sound.oscL, sound.oscR, left, right, m, sound.stopAt);
}

// Control values and oscillator of one voice for m (1..16) samples; false when the
// voice had no stroke to play and has stopped.
bool SynthEngine::voiceOscillators (Voice& v, int m, VoiceSound& out)
{
    const VoiceControls c = controlValues (v);

    // Oscillator: copies summed into oscL/oscR first, so every copy runs its own
    // tight loop; sums keep the order copy 0, 1, 2, 3 per sample.
    float* const oscL = out.oscL;
    float* const oscR = out.oscR;
    std::fill (oscL, oscL + kSubBlock, 0.0f);
    std::fill (oscR, oscR + kSubBlock, 0.0f);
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
            return false;
        }
    }
    else if (params.wave == 5)
        renderNoise (v, c.freq, oscL, oscR, m);
    else
        renderAnalogWaves (v, c.freq, oscL, oscR, m);

    out.g = c.g;
    out.stopAt = stopAt;
    // Samples after a stop are never used, so running the states past it changes
    // nothing that is heard.
    out.filtered = std::min (m, stopAt);
    out.oscMono = oscMono;
    return true;
}

// Every sounding voice, then every sounding tail, for m samples: the oscillators in
// that order, then the filters (two voices at a time where the filter allows it),
// then each voice added in, in the same order. Nothing a voice's filter or output
// does reaches another voice's oscillator, so the sound is that of one voice after
// the other.
void SynthEngine::renderVoicesTogether (float* left, float* right, int m)
{
    m = std::min (m, kSubBlock);
    int count = 0;
    for (auto* group : { voices, tails })
        for (int i = 0; i < (group == voices ? kVoices : kTails); ++i)
        {
            Voice& v = group[i];
            if (v.ampVavov == 0)
                continue;
            if (voiceOscillators (v, m, sounds[count]))
                sounding[count++] = &v;
        }

    for (int k = 0; k < count; ++k)
    {
        VoiceSound& a = sounds[k];
#if SYNTH_HAS_AVX2_PATH
        if (k + 1 < count && lp24Pairs (*sounding[k], a, *sounding[k + 1], sounds[k + 1]))
        {
            ++k;
            continue;
        }
        if (const int done = ladderGroup (k, count); done > 0)
        {
            k += done - 1;
            continue;
        }
#endif
        filterVoice (*sounding[k], a.g, a.oscL, a.oscR, a.filtered, a.oscMono);
    }

    for (int k = 0; k < count; ++k)
        finishVoice (*sounding[k], sounds[k].oscL, sounds[k].oscR, left, right, m, sounds[k].stopAt);
}

#if SYNTH_HAS_AVX2_PATH
// The LP24 of two voices in one pass, when both take filterVoice's two-channel path
// over the same length; false leaves them to filterVoice.
bool SynthEngine::lp24Pairs (Voice& va, VoiceSound& sa, Voice& vb, VoiceSound& sb)
{
    // A voice that filterVoice filters on one channel stays with it: its one-channel
    // form keeps every operation apart, while the vector forms may fuse a multiply and
    // an add, so a pair would not give its samples to the bit.
    if (! hasAvx2() || params.filtType != 1 || sa.filtered != sb.filtered || sa.filtered <= 0)
        return false;
    if ((sa.oscMono && sameChannelStates (va)) || (sb.oscMono && sameChannelStates (vb)))
        return false;
    const int n = sa.filtered;
    const float norm = derived.norm;
    for (VoiceSound* sound : { &sa, &sb })
        for (int smp = 0; smp < n; ++smp)
        {
            sound->oscL[smp] *= norm;
            sound->oscR[smp] *= norm;
        }
    const float r = std::clamp (params.reso, 0.0f, 1.0f);
    const filters::VoiceFilter fa (1, sa.g, r), fb (1, sb.g, r);
    const filters::VoiceFilter::States a[2] { { va.svf1[0], va.svf2[0], va.ladder[0] }, { va.svf1[1], va.svf2[1], va.ladder[1] } };
    const filters::VoiceFilter::States b[2] { { vb.svf1[0], vb.svf2[0], vb.ladder[0] }, { vb.svf1[1], vb.svf2[1], vb.ladder[1] } };
    lp24Avx2Pair (fa, sa.oscL, sa.oscR, fb, sb.oscL, sb.oscR, n, a, b);
    return true;
}
#endif

#if SYNTH_HAS_AVX2_PATH
// The ladder of up to four voices from sounds[first] on in one pass, while they run
// over the same length; the number filtered, 0 when the filter is another.
int SynthEngine::ladderGroup (int first, int count)
{
    if (! hasAvx2() || params.filtType != 2)
        return 0;
    // As with the LP24 pairs, a one-channel voice runs on both channels here.
    const auto joins = [this, first] (int k) {
        return sounds[k].filtered == sounds[first].filtered && sounds[k].filtered > 0;
    };
    int grouped = 0;
    while (grouped < 4 && first + grouped < count && joins (first + grouped))
        ++grouped;
    if (grouped == 0)
        return 0;
    const int n = sounds[first].filtered;
    const float norm = derived.norm;
    const float r = std::clamp (params.reso, 0.0f, 1.0f);
    filters::Ladder ladders[4];
    float* lefts[4];
    float* rights[4];
    float (*stages[8])[4];
    for (int q = 0; q < grouped; ++q)
    {
        VoiceSound& sound = sounds[first + q];
        for (int smp = 0; smp < n; ++smp)
        {
            sound.oscL[smp] *= norm;
            sound.oscR[smp] *= norm;
        }
        ladders[q] = filters::Ladder (sound.g, r);
        lefts[q] = sound.oscL;
        rights[q] = sound.oscR;
        stages[2 * q] = &sounding[first + q]->ladder[0];
        stages[2 * q + 1] = &sounding[first + q]->ladder[1];
    }
    ladderLanes (ladders, lefts, rights, stages, grouped, n);
    return grouped;
}
#endif

// Glide, pitch and cut-off: the voice's control values for the period, formed by its
// first piece in it (where the period begins, or where the voice starts within it) and
// kept for the period's other pieces.
SynthEngine::VoiceControls SynthEngine::controlValues (Voice& v)
{
    if (v.controlCell == cellSerial)
    {
        // Formed under the sample wave, which needs no frequency: a wave changed since
        // then takes it from the period's pitch.
        if (v.cellFreq < 0.0 && params.wave != 6)
            v.cellFreq = frequencyOf (v.cellPitch);
        return { v.cellPitch, v.cellFreq, v.lastG };
    }
    const Params& p = params;
    const double sr = sampleRate;

    // The glide steps over the rest of the period, once per period even when a note
    // that moves its target forms the values again.
    if (p.glide > 0.0005f)
    {
        if (v.glideCell != cellSerial)
            v.glideNote += (v.targetNote - v.glideNote)
                           * (float) (1.0 - std::exp (-std::max (periodLeft, 1) / (0.35 * (double) p.glide * sr)));
    }
    else
        v.glideNote = v.targetNote;
    v.glideCell = cellSerial;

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
    // The sample wave works from the pitch; only the other waves need the frequency
    // (negative: not formed).
    const double freq = p.wave == 6 && shortcuts::enabled() ? -1.0 : frequencyOf (pitch);
    v.controlCell = cellSerial;
    v.cellPitch = pitch;
    v.cellFreq = freq;
    return { pitch, freq, v.lastG };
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
    const bool shortcut = shortcuts::enabled();
    const bool decaying = tr.loopOn && loopDecay != 1.0f;

    int allEndedAt = 0;
    bool allRead = false;
#if SYNTH_HAS_AVX2_PATH
    if (shortcut && hasAvx2() && m <= kSubBlock)
    {
        // All copies in one pass when every one of them takes the direct read below.
        CopiesRead together { {}, tr.pcm[0], tr.stereo ? tr.pcm[1] : nullptr, { 0.0, 0.0, 0.0, 0.0 }, decaying,
                              loopStartD, loopDecay, {}, {}, copies };
        // The tests of the copy-by-copy read below, on whole frames compared as doubles:
        // for an integer k, trunc(x) >= k exactly when x >= k, and (x being at least
        // 8 once the tests before have held) trunc(x) < k exactly when x < k. A rate
        // that is not forward goes copy by copy, which reads the same samples.
        static_assert (kCopies == 4, "the all-copies read moves four lanes");
        bool direct = true;
        const double bound = tr.loopOn ? loopEndD : frames;
        const double lowest = (double) (tr.loopOn ? tr.loopStart : 0) + 7.0;
        const double highest = (double) (hiDirect - 8);
        for (int j = 0; j < copies && direct; ++j)
        {
            const double step = d.detune[j] * ratio;
            const double pos = v.samplePos[j];
            direct = ! v.ended[j] && step > 0.0 && pos + step * m + 1.0 < bound && pos >= (v.wrapped[j] ? lowest : 7.0)
                     && pos + step * (m - 1) + 1.0 < highest && pos + step * (m + 1) < 2.0e9;
            together.step[j] = step;
            together.rows[j] = tables.row (rowFollowing (tables, step, v.rowGuess[j]));
            together.panLeft[j] = d.panLeft[j];
            together.panRight[j] = d.panRight[j];
        }
        if (direct)
        {
            readCopiesBatched (together, v.samplePos, v.loopGain, oscL, oscR, m);
            allEndedAt = m + 1;
            allRead = true;
        }
    }
#endif
    for (int j = 0; j < copies && ! allRead; ++j)
    {
        if (v.ended[j])
            continue;
        const double step = d.detune[j] * ratio;
        const float* row = tables.row (shortcut ? rowFollowing (tables, step, v.rowGuess[j]) : resample::rowForRate (step));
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
                            decaying, loopStartD, loopDecay, gl, gr };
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

    if (shortcuts::enabled() && v.ampVavov == 3 && v.fadeStep == 0.0f && (v.filtVavov == 3 || v.filtVavov == 0)
        && v.velSmooth + (v.velGain - v.velSmooth) * velSmoothCoef == v.velSmooth && stopAt >= m)
    {
        // A held note at rest: both envelopes sit at their sustain (or the filter's is
        // idle), no crossfade moves and the velocity has settled, so every sample of the
        // period is scaled by the same factor, formed as the loop below forms it.
        if (v.filtVavov == 3)
            v.filtLevel = p.fS;
        v.ampLevel = p.aS;
        const float out = v.velSmooth * v.ampLevel * v.fade * 0.1f;
        for (int smp = 0; smp < m; ++smp)
        {
            left[smp] += oscL[smp] * out;
            right[smp] += oscR[smp] * out;
        }
        return;
    }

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
