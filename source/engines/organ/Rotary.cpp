// The rotary speaker's drive, crossover and turning rotors.
#include "engines/organ/Rotary.h"

#include "engines/dsp/CpuFeatures.h"
#include "engines/dsp/KernelDot.h"
#include "engines/dsp/Resample.h"
#include "engines/dsp/Shortcuts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kTwoPi = 6.283185307179586476925;
constexpr int kDelayMask = Rotary::Rotor::kDelaySize - 1; // & is a non-negative modulo
constexpr int kChunk = 64; // samples per pass of process's stages

// log cosh up to a constant; its slope is tanh.
double antiderivative (double x)
{
    const double a = std::abs (x);
    // log(1 + e) instead of log1p: the same absolute accuracy here, at a lower cost.
    return a + std::log (1.0 + std::exp (-2.0 * a));
}

// The helpers below take and return vectors but are always inlined, so no call
// passes the 32-byte ones between code built for different processors.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif
typedef double D2 __attribute__ ((vector_size (16)));
typedef int64_t I2 __attribute__ ((vector_size (16)));
typedef double D4 __attribute__ ((vector_size (32)));
typedef int64_t I4 __attribute__ ((vector_size (32)));

template <class D, class I>
[[gnu::always_inline]] inline D bitsToDouble (I v)
{
    D d;
    std::memcpy (&d, &v, sizeof (d));
    return d;
}

template <class D, class I>
[[gnu::always_inline]] inline I doubleToBits (D v)
{
    I i;
    std::memcpy (&i, &v, sizeof (i));
    return i;
}

// The antiderivative above for a vector of values (two or four lanes), to
// double accuracy (a few units in the last place, against the library's one): the
// shaper's quotient divides differences of it by steps down to 1e-6, so single
// precision would not do.
// exp by 2^k e^r with |r| <= ln2 / 2 (Taylor to degree 13), log by a halving to
// [sqrt 0.5, sqrt 2] and the series of 2 atanh s, s = f / (2 + f), to s^21.
// The polynomials dominate the cost through their latency, hence the trees.
template <class D, class I>
[[gnu::always_inline]] inline D antiderivativeOf (D x)
{
    constexpr double kLn2 = 0.69314718055994530942;
    // ln2 split so that k ln2hi is exact for the k that occur (|k| < 64).
    constexpr double kLn2Hi = 0.693147180369123816490; // 32 significant bits
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    constexpr double kMagic = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer
    const I magicBits = doubleToBits<D, I> (D {} + kMagic);

    const D a = bitsToDouble<D, I> (doubleToBits<D, I> (x) & (I {} + 0x7FFFFFFFFFFFFFFFLL));
    // Below e^-40 the log term is under half a unit of a (>= 20) and cannot change F.
    D e = -2.0 * a;
    e = bitsToDouble<D, I> ((doubleToBits<D, I> (e) & (e > -40.0)) | (doubleToBits<D, I> (D {} - 40.0) & ~(e > -40.0)));
    const D t = e * (1.0 / kLn2) + kMagic;
    const D k = t - kMagic;
    const D r = (e - k * kLn2Hi) - k * kLn2Lo;
    // e^r = sum of r^n / n!, n = 0..13, by Estrin's scheme: the same terms in a tree
    // of depth four instead of a chain of thirteen steps.
    const D r2 = r * r;
    const D r4 = r2 * r2;
    const D r8 = r4 * r4;
    constexpr double c[14] = { 1.0, 1.0, 1.0 / 2.0, 1.0 / 6.0, 1.0 / 24.0, 1.0 / 120.0, 1.0 / 720.0,
                               1.0 / 5040.0, 1.0 / 40320.0, 1.0 / 362880.0, 1.0 / 3628800.0,
                               1.0 / 39916800.0, 1.0 / 479001600.0, 1.0 / 6227020800.0 };
    D pair[7];
    for (int i = 0; i < 7; ++i)
        pair[i] = c[2 * i] + c[2 * i + 1] * r;
    const D quad0 = pair[0] + pair[1] * r2;
    const D quad1 = pair[2] + pair[3] * r2;
    const D quad2 = pair[4] + pair[5] * r2;
    const D quad3 = pair[6];
    const D p = (quad0 + quad1 * r4) + r8 * (quad2 + quad3 * r4);
    const I scale = (doubleToBits<D, I> (t) - magicBits + 1023) << 52;
    const D z = 1.0 + p * bitsToDouble<D, I> (scale);

    // log z, 1 < z <= 2.
    const I high = z > 1.4142135623730950488;
    const D reduced = z * bitsToDouble<D, I> ((high & doubleToBits<D, I> (D {} + 0.5)) | (~high & doubleToBits<D, I> (D {} + 1.0)));
    const D f = reduced - 1.0;
    const D sv = f / (2.0 + f);
    const D s2 = sv * sv;
    // The sum of s2^n / (2n + 1), n = 0..10, by Estrin's scheme as above.
    const D s4 = s2 * s2;
    const D s8 = s4 * s4;
    constexpr double d[11] = { 1.0, 1.0 / 3.0, 1.0 / 5.0, 1.0 / 7.0, 1.0 / 9.0, 1.0 / 11.0,
                               1.0 / 13.0, 1.0 / 15.0, 1.0 / 17.0, 1.0 / 19.0, 1.0 / 21.0 };
    D odd[6];
    for (int i = 0; i < 5; ++i)
        odd[i] = d[2 * i] + d[2 * i + 1] * s2;
    odd[5] = D {} + d[10];
    const D q = ((odd[0] + odd[1] * s4) + s8 * (odd[2] + odd[3] * s4)) + (s8 * s8) * (odd[4] + odd[5] * s4);
    const D log2Part = bitsToDouble<D, I> (high & doubleToBits<D, I> (D {} + kLn2));
    return a + (log2Part + 2.0 * sv * q);
}

// antiderivativeOf over n values (a multiple of 4), two lanes at a time.
void antiderivatives (const double* v, double* f, int n)
{
    for (int j = 0; j < n; j += 2)
    {
        D2 x;
        std::memcpy (&x, v + j, sizeof (x));
        const D2 y = antiderivativeOf<D2, I2> (x);
        std::memcpy (f + j, &y, sizeof (y));
    }
}

// The wide form needs the helpers inlined into AVX2 code, which GCC does; clang
// refuses to pass 32-byte vectors to them, so clang builds use the two-lane form.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && ! defined(__clang__)
 #define TAVOLIN_ROTARY_WIDE 1
#else
 #define TAVOLIN_ROTARY_WIDE 0
#endif

#if TAVOLIN_ROTARY_WIDE
 #include <immintrin.h>

// The same four lanes at a time, for processors with AVX2 (chosen at start-up).
__attribute__ ((target ("avx2,fma"))) void antiderivativesWide (const double* v, double* f, int n)
{
    for (int j = 0; j < n; j += 4)
    {
        D4 x;
        std::memcpy (&x, v + j, sizeof (x));
        const D4 y = antiderivativeOf<D4, I4> (x);
        std::memcpy (f + j, &y, sizeof (y));
    }
}
#endif

using AntiderivativesFn = void (*) (const double*, double*, int);

AntiderivativesFn bestAntiderivatives()
{
#if TAVOLIN_ROTARY_WIDE
    if (cpufeatures::hasAvx2Fma())
        return antiderivativesWide;
#endif
    return antiderivatives;
}

// Chosen once at start-up, before any audio thread runs; read-only afterwards
// (except by tests through Rotary::allowWideVectors).
AntiderivativesFn antiderivativesBest = bestAntiderivatives();

float section (Rotary::Biquad& q, float x)
{
    return (float) q.process (x);
}

// Where a read of a rotor line `samples` behind writePos falls: the first of its 16
// samples, the kernel phase and the share of the next phase. The read position goes to
// fixed point once (24 fraction bits: 8 for the kernel phase, 16 for the interpolation
// between phases), which keeps the chain of conversions short.
struct ReadAt
{
    const float* phase; // this phase of the kernel row; the next follows it
    float t;
    int first;
};

inline ReadAt readAt (const float* row, int32_t writePos, double samples)
{
    constexpr double kOne = 16777216.0; // 2^24
    // Offset by a whole number of lines so the value is positive and truncation is floor.
    const auto fixed = (int64_t) ((writePos - samples + Rotary::Rotor::kDelaySize) * kOne);
    const int m = (int) (fixed >> 24);
    const int phase = (int) (fixed >> 16) & 255;
    const float t = (float) (fixed & 0xFFFF) * (1.0f / 65536.0f);
    return { row + phase * resample::kTaps, t, (m - 7) & kDelayMask };
}

// The 16 samples of a read: in place, or gathered where the window wraps at the end
// of the line.
inline const float* readWindow (const float* line, int first, float (&window)[resample::kTaps])
{
    if (first <= Rotary::Rotor::kDelaySize - resample::kTaps)
        return line + first;
    for (int k = 0; k < resample::kTaps; ++k)
        window[k] = line[(first + k) & kDelayMask];
    return window;
}

// The 16-tap read of a rotor line `samples` behind writePos (see Rotor::read).
inline float readDelay (const float* row, const float* line, int32_t writePos, double samples)
{
    const ReadAt at = readAt (row, writePos, samples);
    float window[resample::kTaps];
    return kerneldot::apply (at.phase, at.t, readWindow (line, at.first, window));
}

// The four pick-ups' reads of a chunk, each scaled by its gain: pick-up q (2 x rotor +
// side) at sample i reads its rotor's line at writePos + i, delays[q][i] back.
void readPickUps (const float* row, const float* const* lines, const int32_t* writePos, const double (*delays)[kChunk],
                  const double (*gains)[kChunk], float (*picks)[kChunk], int count)
{
    for (int i = 0; i < count; ++i)
        for (int q = 0; q < 4; ++q)
            picks[q][i] = (float) (readDelay (row, lines[q >> 1], (writePos[q >> 1] + i) & kDelayMask, delays[q][i]) * gains[q][i]);
}

#if TAVOLIN_ROTARY_WIDE
// The same reads with eight lanes to a vector: every product and sum of readPickUps,
// in the same order (so the same samples), in fewer instructions. The kernel's four
// partial sums are formed two to a vector, their pairs added across halves; the four
// pick-ups' lanes are then folded together.
__attribute__ ((target ("avx2"), always_inline)) inline __m128 readLanesWide (const float* row, const float* line,
                                                                              int32_t writePos, double samples)
{
    const ReadAt at = readAt (row, writePos, samples);
    float window[resample::kTaps];
    const float* d = readWindow (line, at.first, window);
    const __m256 t = _mm256_set1_ps (at.t);
    __m256 p[2];
    for (int h = 0; h < 2; ++h)
    {
        const __m256 lo = _mm256_loadu_ps (at.phase + 8 * h);
        const __m256 hi = _mm256_loadu_ps (at.phase + resample::kTaps + 8 * h);
        p[h] = _mm256_mul_ps (_mm256_add_ps (lo, _mm256_mul_ps (_mm256_sub_ps (hi, lo), t)), _mm256_loadu_ps (d + 8 * h));
    }
    // (p0 + p1) + (p2 + p3), as kerneldot::apply pairs them.
    const __m128 p01 = _mm_add_ps (_mm256_castps256_ps128 (p[0]), _mm256_extractf128_ps (p[0], 1));
    const __m128 p23 = _mm_add_ps (_mm256_castps256_ps128 (p[1]), _mm256_extractf128_ps (p[1], 1));
    return _mm_add_ps (p01, p23);
}

__attribute__ ((target ("avx2"))) void readPickUpsWide (const float* row, const float* const* lines, const int32_t* writePos,
                                                       const double (*delays)[kChunk], const double (*gains)[kChunk],
                                                       float (*picks)[kChunk], int count)
{
    for (int i = 0; i < count; ++i)
    {
        __m128 lanes[4];
        for (int q = 0; q < 4; ++q)
            lanes[q] = readLanesWide (row, lines[q >> 1], (writePos[q >> 1] + i) & kDelayMask, delays[q][i]);
        // Each pick-up's (l0 + l1) + (l2 + l3), four at once.
        const __m128 sums = _mm_hadd_ps (_mm_hadd_ps (lanes[0], lanes[1]), _mm_hadd_ps (lanes[2], lanes[3]));
        const __m256d g = _mm256_setr_pd (gains[0][i], gains[1][i], gains[2][i], gains[3][i]);
        alignas (16) float out[4];
        _mm_store_ps (out, _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_cvtps_pd (sums), g)));
        for (int q = 0; q < 4; ++q)
            picks[q][i] = out[q];
    }
}
#endif

using PickUpsFn = void (*) (const float*, const float* const*, const int32_t*, const double (*)[kChunk],
                            const double (*)[kChunk], float (*)[kChunk], int);

PickUpsFn bestPickUps()
{
#if TAVOLIN_ROTARY_WIDE
    if (cpufeatures::hasAvx2Fma())
        return readPickUpsWide;
#endif
    return readPickUps;
}

// Chosen once at start-up like antiderivativesBest.
PickUpsFn pickUpsBest = bestPickUps();
} // namespace

void Rotary::Rotor::prepare (double)
{
    delay.assign ((size_t) kDelaySize, 0.0f);
    writePos = 0;
    speedHz = slowHz;
    phase = 0.0;
    resample::tables();
}

float Rotary::Rotor::read (double samples) const
{
    return readLine (resample::tables().row (0), delay.data(), writePos, samples);
}

float Rotary::Rotor::readLine (const float* row, const float* line, int32_t writePos, double samples)
{
    return readDelay (row, line, writePos, samples);
}

void Rotary::allowWideVectors (bool allowed)
{
    antiderivativesBest = allowed ? bestAntiderivatives() : antiderivatives;
    pickUpsBest = allowed ? bestPickUps() : readPickUps;
}

bool Rotary::hasWideVectors()
{
    return bestAntiderivatives() != antiderivatives;
}

void Rotary::prepare (double rate)
{
    sampleRate = rate;

    // Two equal Butterworth sections per band: a fourth-order Linkwitz-Riley crossover.
    const double w = kTwoPi * 800.0 / rate;
    const double cw = std::cos (w);
    const double alpha = std::sin (w) / std::sqrt (2.0);
    const double a0 = 1.0 + alpha;
    for (auto& q : drumLow)
    {
        q.b0 = q.b2 = (1.0 - cw) / 2.0 / a0;
        q.b1 = (1.0 - cw) / a0;
        q.a1 = -2.0 * cw / a0;
        q.a2 = (1.0 - alpha) / a0;
    }
    for (auto& q : hornHigh)
    {
        q.b0 = q.b2 = (1.0 + cw) / 2.0 / a0;
        q.b1 = -(1.0 + cw) / a0;
        q.a1 = -2.0 * cw / a0;
        q.a2 = (1.0 - alpha) / a0;
    }

    horn.prepare (rate);
    drum.prepare (rate);
    taps = resample::tables().row (0);

    // The row-0 kernel at quarter-sample steps, scaled so the four phases sum to unity.
    for (int i = 0; i < 64; ++i)
    {
        const double v = (i - 32) / 4.0;
        const int j = (int) std::ceil (v);
        decimator[i] = 0.0f;
        if (j >= -7 && j <= 8)
        {
            const int q = (int) std::lround ((j - v) * 4.0);
            decimator[i] = 0.25f * taps[(64 * q) * resample::kTaps + j + 7];
        }
    }

    for (auto* q : { &drumLow[0], &drumLow[1], &hornHigh[0], &hornHigh[1] })
        q->reset();
    for (int t = 0; t < 16; ++t)
        for (int q = 0; q < 4; ++q)
            quarterTaps[t][q] = taps[(64 * q) * resample::kTaps + t];

    std::fill (std::begin (oversampledHistory), std::end (oversampledHistory), 0.0f);
    std::fill (std::begin (input), std::end (input), 0.0f);
    std::fill (std::begin (inputMirror), std::end (inputMirror), 0.0f);
    shaperIn = 0.0;
    shaperInF = antiderivative (0.0);
    dryIn = 0.0;
    mix = on ? 1.0 : 0.0;
    silentBands = Rotor::kDelaySize;
    resting = false;
}

bool Rotary::atRest (const float* in, int n) const
{
    if (resting)
    {
        for (int i = 0; i < n; ++i)
            if (in[i] != 0.0f)
                return false;
        return true;
    }
    if (silentBands < Rotor::kDelaySize || dryIn != 0.0 || shaperIn != 0.0)
        return false;
    for (const Biquad* q : { &drumLow[0], &drumLow[1], &hornHigh[0], &hornHigh[1] })
        if (q->s1 != 0.0 || q->s2 != 0.0)
            return false;
    const auto zero = [] (const float* x, int count) {
        for (int i = 0; i < count; ++i)
            if (x[i] != 0.0f)
                return false;
        return true;
    };
    return zero (in, n) && zero (input, 32) && zero (inputMirror, 64) && zero (oversampledHistory, 64 + 4 * 64);
}

// Silence in, and nothing left in the lines, rings and sections: what process would
// leave behind is silence out and rotors turning on.
void Rotary::turnAtRest (float* left, float* right, int n)
{
    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);
    for (Rotor* rotor : { &horn, &drum })
    {
        const double target = fast ? rotor->fastHz : rotor->slowHz;
        const double accel = 1.0 - std::exp (-1.0 / (rotor->accelSeconds * sampleRate));
        const double decel = 1.0 - std::exp (-1.0 / (rotor->decelSeconds * sampleRate));
        const double k = target > rotor->speedHz ? accel : decel;
        if (rotor->speedHz + k * (target - rotor->speedHz) == rotor->speedHz)
        {
            // A steady speed: the turns of the block at once, within a few units in the
            // last place of a double of the steps one by one.
            rotor->phase += n * (rotor->speedHz / sampleRate);
            rotor->phase -= std::floor (rotor->phase);
        }
        else
            for (int i = 0; i < n; ++i)
            {
                rotor->speedHz += (target > rotor->speedHz ? accel : decel) * (target - rotor->speedHz);
                rotor->phase += rotor->speedHz / sampleRate;
                if (rotor->phase >= 1.0)
                    rotor->phase -= 1.0;
            }
        rotor->writePos = (rotor->writePos + n) & kDelayMask;
    }
    if (on ? mix < 1.0 : mix > 0.0)
        for (int i = 0; i < n; ++i)
            mix = on ? std::min (mix + mixStep, 1.0) : std::max (mix - mixStep, 0.0);
    inputPos = (inputPos + n) & 31;
}

void Rotary::clearTails()
{
    for (Rotor* rotor : { &horn, &drum })
        std::fill (rotor->delay.begin(), rotor->delay.end(), 0.0f);
    for (Biquad* q : { &drumLow[0], &drumLow[1], &hornHigh[0], &hornHigh[1] })
        q->reset();
    std::fill (std::begin (input), std::end (input), 0.0f);
    std::fill (std::begin (inputMirror), std::end (inputMirror), 0.0f);
    std::fill (std::begin (oversampledHistory), std::end (oversampledHistory), 0.0f);
    // The antiderivative at 0 as the drive's own vector form gives it.
    double zeros[4] {}, f[4] {};
    antiderivativesBest (zeros, f, 4);
    shaperIn = dryIn = 0.0;
    shaperInF = f[0];
    silentBands = Rotor::kDelaySize;
    resting = false;
}

void Rotary::process (const float* in, float* left, float* right, int n)
{
    if (n <= 0)
        return;
    // Asked to run before prepare: no delay lines yet, so stay silent.
    if (horn.delay.empty() || drum.delay.empty() || taps == nullptr)
    {
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
        return;
    }
    if (shortcuts::enabled() && atRest (in, n))
    {
        turnAtRest (left, right, n);
        resting = true; // what it checked stays so while silence comes in
        return;
    }
    resting = false;

    // Kept to 0..1 (not-a-number counts as 0): below -1/9 the normalisation would
    // divide by zero and every later sample would be lost.
    const double requested = drive.load (std::memory_order_relaxed);
    const double amount = requested > 0.0 ? std::min (requested, 1.0) : 0.0;
    const double g = 1.0 + 9.0 * amount;
    const double norm = 1.0 / std::tanh (g / 2.0);
    const double wetShare = 0.5 * amount * norm;
    const double dryShare = 0.5 * (1.0 - amount);
    const bool driven = amount > 0.001;
    const float* row = taps;

    // One-pole speed coefficients: accelerate, decelerate, per rotor.
    Rotor* rotors[2] = { &horn, &drum };
    double accel[2], decel[2], depth[2];
    double sn[2], cs[2]; // sine and cosine of each rotor's angle, carried by rotation
    for (int r = 0; r < 2; ++r)
    {
        accel[r] = 1.0 - std::exp (-1.0 / (rotors[r]->accelSeconds * sampleRate));
        decel[r] = 1.0 - std::exp (-1.0 / (rotors[r]->decelSeconds * sampleRate));
        depth[r] = rotors[r]->dopplerMs * sampleRate / 1000.0;
    }
    const double base = 1.5 * sampleRate / 1000.0;

    // In chunks, stage by stage. A rotor's line may be written a whole chunk ahead of
    // its reads: a read `d` (> 8) samples back touches nothing newer than its own sample.
    float xs[kChunk], band[2][kChunk];
    // Per pick-up: 2 x rotor + side (0 left, 1 right), then sample.
    float pick[4][kChunk];
    double delayOf[4][kChunk], gainOf[4][kChunk];

    for (int done = 0; done < n; done += kChunk)
    {
        const int count = std::min (kChunk, n - done);

        // Drive, stage by stage over the chunk: oversample, shape, decimate. Index j of
        // the oversampled arrays is the j-th quarter sample of the chunk; entry 0 holds
        // the value before the chunk, which the shaper's steps start from.
        const int quarters = 4 * count;
        double us[4 * kChunk + 1]; // oversampled input before the drive
        double vs[4 * kChunk + 1]; // the same times the gain
        double fs[4 * kChunk + 1]; // antiderivative of tanh at vs
        float dry[kChunk];               // the input 15 samples back, the oversampled path's delay
        us[0] = dryIn;
        vs[0] = shaperIn;
        fs[0] = shaperInF;
        for (int i = 0; i < count; ++i)
        {
            const float x = in[done + i];
            input[inputPos] = x;
            inputMirror[inputPos] = inputMirror[inputPos + 32] = x;

            // Four quarter-sample phases of the input; t = 0 is the oldest, t = 15 the
            // newest. The phases are the lanes; two sums halve the chain of additions.
            const float* window = inputMirror + inputPos + 17;
            kerneldot::F4 even {}, odd {};
            for (int t = 0; t < 16; t += 2)
            {
                even += kerneldot::load4 (quarterTaps[t]) * window[t];
                odd += kerneldot::load4 (quarterTaps[t + 1]) * window[t + 1];
            }
            const kerneldot::F4 sum = even + odd;
            for (int q = 0; q < 4; ++q)
                us[1 + 4 * i + q] = sum[q];

            dry[i] = input[(inputPos + 17) & 31];
            inputPos = (inputPos + 1) & 31;
        }

        // tanh with first-order antiderivative anti-aliasing: the antiderivative a
        // vector at a time, then one quotient per step.
        for (int j = 1; j <= quarters; ++j)
            vs[j] = g * us[j];
        antiderivativesBest (vs + 1, fs + 1, quarters);
        float* const shaped = oversampledHistory + 64; // after the last 64 of the previous chunk
        double y[4 * kChunk];
        for (int j = 0; j < quarters; ++j)
            y[j] = (fs[j + 1] - fs[j]) / (vs[j + 1] - vs[j]);
        for (int j = 0; j < quarters; ++j)
            if (! (std::abs (vs[j + 1] - vs[j]) > 1.0e-6)) // steps too small for the quotient
                y[j] = std::tanh ((vs[j + 1] + vs[j]) / 2.0);
        for (int j = 0; j < quarters; ++j)
            shaped[j] = (float) (wetShare * y[j] + dryShare * (us[j + 1] + us[j]));
        dryIn = us[quarters];
        shaperIn = vs[quarters];
        shaperInF = fs[quarters];

        if (driven)
        {
            // The window of sample i: the 64 driven values up to its newest, oldest first.
            for (int i = 0; i < count; ++i)
            {
                const float* w = oversampledHistory + 4 * i + 4;
                kerneldot::F4 low {}, high {};
                for (int k = 0; k < 64; k += 8)
                {
                    low += kerneldot::load4 (decimator + k) * kerneldot::load4 (w + k);
                    high += kerneldot::load4 (decimator + k + 4) * kerneldot::load4 (w + k + 4);
                }
                xs[i] = ((low[0] + low[1]) + (low[2] + low[3])) + ((high[0] + high[1]) + (high[2] + high[3]));
            }
        }
        else
            std::copy (dry, dry + count, xs);
        std::copy (oversampledHistory + quarters, oversampledHistory + quarters + 64, oversampledHistory);

        // Crossover: the four sections in one pass, each band's second section one
        // sample behind its first, so the four recursions run side by side instead of
        // each waiting on its own previous sample in turn.
        {
            Biquad h0 = hornHigh[0], h1 = hornHigh[1], d0 = drumLow[0], d1 = drumLow[1];
            float h = section (h0, xs[0]);
            float d = section (d0, xs[0]);
            for (int i = 1; i < count; ++i)
            {
                const float hNext = section (h0, xs[i]);
                const float dNext = section (d0, xs[i]);
                band[0][i - 1] = section (h1, h);
                band[1][i - 1] = section (d1, d);
                h = hNext;
                d = dNext;
            }
            band[0][count - 1] = section (h1, h);
            band[1][count - 1] = section (d1, d);
            hornHigh[0] = h0;
            hornHigh[1] = h1;
            drumLow[0] = d0;
            drumLow[1] = d1;
        }
        bool silentChunk = true;
        for (int i = 0; i < count; ++i)
            silentChunk = silentChunk && band[0][i] == 0.0f && band[1][i] == 0.0f;
        silentBands = silentChunk ? std::min (silentBands + count, Rotor::kDelaySize) : 0;

        // Speed, position and the pick-ups' delays and gains, both rotors in one pass:
        // two independent recursions side by side.
        double target[2], halfAm[2], speed[2], phase[2];
        for (int r = 0; r < 2; ++r)
        {
            target[r] = fast ? rotors[r]->fastHz : rotors[r]->slowHz;
            halfAm[r] = 0.5 * rotors[r]->amDepth;
            speed[r] = rotors[r]->speedHz;
            phase[r] = rotors[r]->phase;
        }
        for (int i = 0; i < count; ++i)
            for (int r = 0; r < 2; ++r)
            {
                speed[r] += (target[r] > speed[r] ? accel[r] : decel[r]) * (target[r] - speed[r]);
                const double turn = speed[r] / sampleRate;
                phase[r] += turn;
                if (phase[r] >= 1.0)
                    phase[r] -= 1.0;

                // Exact at the start of every 256 samples, rotated by the step in between.
                if (((done + i) & 255) == 0)
                {
                    sn[r] = std::sin (kTwoPi * phase[r]);
                    cs[r] = std::cos (kTwoPi * phase[r]);
                }
                else
                {
                    const double d = kTwoPi * turn; // below 0.001 rad: the series is exact to double
                    const double d2 = d * d;
                    const double sd = d * (1.0 - d2 * (1.0 / 6.0) * (1.0 - d2 * (1.0 / 20.0)));
                    const double cd = 1.0 - d2 * 0.5 * (1.0 - d2 * (1.0 / 12.0));
                    const double s0 = sn[r];
                    sn[r] = s0 * cd + cs[r] * sd;
                    cs[r] = cs[r] * cd - s0 * sd;
                }

                // Pick-up B is a quarter turn ahead: sin(x + pi/2) = cos x, cos(x + pi/2) = -sin x.
                delayOf[2 * r][i] = base + depth[r] * sn[r];
                delayOf[2 * r + 1][i] = base + depth[r] * cs[r];
                gainOf[2 * r][i] = 1.0 - halfAm[r] * (1.0 - cs[r]);
                gainOf[2 * r + 1][i] = 1.0 - halfAm[r] * (1.0 + sn[r]);
            }

        const float* lines[2];
        int32_t writePos[2];
        for (int r = 0; r < 2; ++r)
        {
            Rotor& rotor = *rotors[r];
            rotor.speedHz = speed[r];
            rotor.phase = phase[r];
            float* line = rotor.delay.data();
            for (int i = 0; i < count; ++i)
                line[(rotor.writePos + i) & kDelayMask] = band[r][i];
            lines[r] = line;
            writePos[r] = rotor.writePos;
            rotor.writePos = (rotor.writePos + count) & kDelayMask;
        }
        pickUpsBest (row, lines, writePos, delayOf, gainOf, pick, count);

        for (int i = 0; i < count; ++i)
        {
            mix = on ? std::min (mix + mixStep, 1.0) : std::max (mix - mixStep, 0.0);
            const float m = (float) mix;
            left[done + i] = (pick[0][i] + pick[2][i]) * m + xs[i] * (1.0f - m);
            right[done + i] = (pick[1][i] + pick[3][i]) * m + xs[i] * (1.0f - m);
        }
    }
}
