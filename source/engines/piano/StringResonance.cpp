// The sympathetic resonance of the piano's undamped strings.
#include "engines/piano/PianoEngine.h"

#include "engines/dsp/CpuFeatures.h"
#include "engines/dsp/Shortcuts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 #define TAVOLIN_WIDE_STRINGS 1
#endif

// Sympathetic resonance: each string 21..108 is a bank of tuned two-pole resonators
// fed with the engine's output minus the key's own voices while its damper is off.

namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr float kPedalOpens = 0.6f;   // sustain position that lifts every damper
constexpr double kSilent = 1.0e-7;    // resonator state treated as silence
constexpr float kRampSeconds = 0.03f; // full opening or closing of a string
constexpr float kLevelScale = 0.27f;
// An open string in silence whose states are all below this is let go: the 88 strings
// together then stay below -120 dBFS.
constexpr double kLetGo = 1.0e-9;

bool ringsBelow (const PianoEngine::StringRecord& s, double limit)
{
    for (const auto& p : s.partials)
        if (std::abs (p.y1) >= limit || std::abs (p.y2) >= limit)
            return false;
    return true;
}

// A string's partials in pairs of double lanes; unused lanes have zero
// coefficients, so they stay silent and add nothing.
typedef double D2 __attribute__ ((vector_size (16)));

struct Bank
{
    D2 b[4] {}, a1[4] {}, a2[4] {}, y1[4] {}, y2[4] {}, g[4] {};
};

struct StringRun
{
    float* left;
    float* right;
    const float* own;
    int n;
    double level;
    double damp;
    float u;
    float gainLeft, gainRight;
};

// A string more than half open keeps its energy (damp 1), so the multiply is left
// out there. The feedback sum is grouped so that only a1 y1 waits on the previous
// sample, which keeps the per-sample chain short.
template <std::size_t Lanes, bool Damped>
void ring (Bank& k, const StringRun& r)
{
    D2 b[Lanes], a1[Lanes], a2[Lanes], y1[Lanes], y2[Lanes], g[Lanes];
    for (std::size_t l = 0; l < Lanes; ++l)
    {
        b[l] = k.b[l];
        a1[l] = k.a1[l];
        a2[l] = k.a2[l];
        y1[l] = k.y1[l];
        y2[l] = k.y2[l];
        g[l] = k.g[l];
    }

    // Locals: the output stores are floats and could otherwise alias the run's fields.
    float* const left = r.left;
    float* const right = r.right;
    const float* const own = r.own;
    const double level = r.level, damp = r.damp;
    const float u = r.u, gainLeft = r.gainLeft, gainRight = r.gainRight;
    for (int i = 0; i < r.n; ++i)
    {
        const float in = 0.5f * (left[i] + right[i]) - (own != nullptr ? own[i] : 0.0f);
        const double x = (double) in * level;
        D2 sum = {};
        for (std::size_t l = 0; l < Lanes; ++l)
        {
            D2 y = a1[l] * y1[l] + (a2[l] * y2[l] + b[l] * x);
            if constexpr (Damped)
                y *= damp;
            y2[l] = y1[l];
            y1[l] = y;
            sum += y * g[l];
        }
        const float v = (float) (sum[0] + sum[1]) * u;
        left[i] += v * gainLeft;
        right[i] += v * gainRight;
    }

    for (std::size_t l = 0; l < Lanes; ++l)
    {
        k.y1[l] = y1[l];
        k.y2[l] = y2[l];
    }
}

#if TAVOLIN_WIDE_STRINGS
// A string's partials in groups of four double lanes, for processors with AVX2 and FMA.
// Each resonator runs on its state over its input coefficient (w = y / b, the damping
// folded into the coefficients): the input then adds in without a multiply, and the
// partial's gain times b weighs its output. The states turn back into y at the end of
// the block. That moves a sample by a few units in the last place of a double, far
// below what the float output can show. Unused lanes have zero coefficients and zero
// weight, so they add nothing.
struct WideBank
{
    alignas (32) double weight[8] {}, a1[8] {}, a2[8] {}, w1[8] {}, w2[8] {};
};

// A string's resonators in registers while it rings.
template <std::size_t Groups>
struct WideString
{
    __m256d weight[Groups], a1[Groups], a2[Groups], w1[Groups], w2[Groups];
};

constexpr int kWideChunk = 64;

template <std::size_t Groups>
__attribute__ ((target ("avx2,fma"), always_inline)) inline void loadWide (WideString<Groups>& s, const WideBank& k)
{
    for (std::size_t q = 0; q < Groups; ++q)
    {
        s.weight[q] = _mm256_load_pd (k.weight + 4 * q);
        s.a1[q] = _mm256_load_pd (k.a1 + 4 * q);
        s.a2[q] = _mm256_load_pd (k.a2 + 4 * q);
        s.w1[q] = _mm256_load_pd (k.w1 + 4 * q);
        s.w2[q] = _mm256_load_pd (k.w2 + 4 * q);
    }
}

template <std::size_t Groups>
__attribute__ ((target ("avx2,fma"), always_inline)) inline void storeWide (const WideString<Groups>& s, WideBank& k)
{
    for (std::size_t q = 0; q < Groups; ++q)
    {
        _mm256_store_pd (k.w1 + 4 * q, s.w1[q]);
        _mm256_store_pd (k.w2 + 4 * q, s.w2[q]);
    }
}

// The string's input over samples [start, start + m): its own output does not feed back
// into it, only the strings above it hear it. The float steps are taken in the
// straightforward loop's order.
__attribute__ ((target ("avx2,fma"), always_inline)) inline void wideInput (const StringRun& r, int start, int m, double* x)
{
    const float* const L = r.left + start;
    const float* const R = r.right + start;
    const float* const own = r.own;
    const __m128 half = _mm_set1_ps (0.5f);
    const __m256d level = _mm256_set1_pd (r.level);
    int i = 0;
    for (; i + 4 <= m; i += 4)
    {
        __m128 in = _mm_mul_ps (half, _mm_add_ps (_mm_loadu_ps (L + i), _mm_loadu_ps (R + i)));
        in = _mm_sub_ps (in, own != nullptr ? _mm_loadu_ps (own + start + i) : _mm_setzero_ps());
        _mm256_store_pd (x + i, _mm256_mul_pd (_mm256_cvtps_pd (in), level));
    }
    for (; i < m; ++i)
    {
        const float in = _mm_cvtss_f32 (_mm_sub_ss (_mm_mul_ss (half, _mm_add_ss (_mm_set_ss (L[i]), _mm_set_ss (R[i]))),
                                                    _mm_set_ss (own != nullptr ? own[start + i] : 0.0f)));
        x[i] = (double) in * r.level;
    }
}

// One sample through the resonators; their weighted sum goes to sum as two halves,
// lanes 0 + 2 and 1 + 3. Only a1 w1 waits on the previous sample.
template <std::size_t Groups>
__attribute__ ((target ("avx2,fma"), always_inline)) inline void wideStep (WideString<Groups>& s, const double* x, double* sum)
{
    const __m256d xi = _mm256_broadcast_sd (x);
    __m256d total = _mm256_setzero_pd();
    for (std::size_t q = 0; q < Groups; ++q)
    {
        const __m256d w = _mm256_fmadd_pd (s.a1[q], s.w1[q], _mm256_fmadd_pd (s.a2[q], s.w2[q], xi));
        s.w2[q] = s.w1[q];
        s.w1[q] = w;
        total = q == 0 ? _mm256_mul_pd (w, s.weight[q]) : _mm256_fmadd_pd (w, s.weight[q], total);
    }
    // Halved before the store: two narrow stores go where one wide one does.
    _mm_store_pd (sum, _mm_add_pd (_mm256_castpd256_pd128 (total), _mm256_extractf128_pd (total, 1)));
}

// The string's output over samples [start, start + m) added to both buffers, four
// samples' half sums at a time. The compiler may fuse the last multiply and add, which
// can move an output sample by a unit in the last place of a float.
__attribute__ ((target ("avx2,fma"), always_inline)) inline void wideOutput (const StringRun& r, int start, int m,
                                                                            const double (*sums)[2])
{
    float* const L = r.left + start;
    float* const R = r.right + start;
    const __m128 u = _mm_set1_ps (r.u), gainLeft = _mm_set1_ps (r.gainLeft), gainRight = _mm_set1_ps (r.gainRight);
    int i = 0;
    for (; i + 4 <= m; i += 4)
    {
        // sums[i .. i + 3] lie side by side: one add of pairs gives samples i, i + 2,
        // i + 1, i + 3, put back in order.
        const __m256d s = _mm256_permute4x64_pd (_mm256_hadd_pd (_mm256_load_pd (sums[i]), _mm256_load_pd (sums[i + 2])), 0xd8);
        const __m128 v = _mm_mul_ps (_mm256_cvtpd_ps (s), u);
        _mm_storeu_ps (L + i, _mm_add_ps (_mm_loadu_ps (L + i), _mm_mul_ps (v, gainLeft)));
        _mm_storeu_ps (R + i, _mm_add_ps (_mm_loadu_ps (R + i), _mm_mul_ps (v, gainRight)));
    }
    for (; i < m; ++i)
    {
        const double s = sums[i][0] + sums[i][1];
        const float v = _mm_cvtss_f32 (_mm_mul_ss (_mm_set_ss ((float) s), u));
        L[i] = _mm_cvtss_f32 (_mm_add_ss (_mm_set_ss (L[i]), _mm_mul_ss (_mm_set_ss (v), gainLeft)));
        R[i] = _mm_cvtss_f32 (_mm_add_ss (_mm_set_ss (R[i]), _mm_mul_ss (_mm_set_ss (v), gainRight)));
    }
}

// A string that rings on the wide path this block.
struct WideRun
{
    WideBank bank;
    double b[8]; // the input coefficients, damping included: y = b w
    StringRun run;
    PianoEngine::Partial* use[8];
    int count;
};
static_assert (sizeof (WideRun) <= 576, "wideStringRoom holds 88 of them");

// A string's chunk: its resonators into registers and its input.
template <std::size_t Groups>
__attribute__ ((target ("avx2,fma"), always_inline)) inline void startChunk (WideString<Groups>& s, const WideRun& w, int start,
                                                                            int m, double* x)
{
    loadWide (s, w.bank);
    wideInput (w.run, start, m, x);
}

// The chunk's samples from `from` on, its output, and its resonators back.
template <std::size_t Groups>
__attribute__ ((target ("avx2,fma"), always_inline)) inline void finishChunk (WideString<Groups>& s, WideRun& w, int start,
                                                                             int m, int from, const double* x,
                                                                             double (*sums)[2])
{
    for (int i = from; i < m; ++i)
        wideStep (s, x + i, sums[i]);
    wideOutput (w.run, start, m, sums);
    storeWide (s, w.bank);
}

// One chunk each of Count (1 to 4) strings, their recursions side by side: each
// sample of one is independent of the others'. The strings are named one by one so
// that their states stay in registers.
template <std::size_t Groups, std::size_t Count>
__attribute__ ((target ("avx2,fma"))) void ringChunks (WideRun* const* runs, const int* starts, const int* lengths)
{
    static_assert (Count >= 1 && Count <= 4);
    WideString<Groups> s0, s1, s2, s3;
    alignas (32) double x[Count][kWideChunk];
    alignas (32) double sums[Count][kWideChunk][2];
    int together = kWideChunk;
    for (std::size_t k = 0; k < Count; ++k)
        together = std::min (together, lengths[k]);

    startChunk (s0, *runs[0], starts[0], lengths[0], x[0]);
    if constexpr (Count > 1)
        startChunk (s1, *runs[1], starts[1], lengths[1], x[1]);
    if constexpr (Count > 2)
        startChunk (s2, *runs[2], starts[2], lengths[2], x[2]);
    if constexpr (Count > 3)
        startChunk (s3, *runs[3], starts[3], lengths[3], x[3]);
    for (int i = 0; i < together; ++i)
    {
        wideStep (s0, x[0] + i, sums[0][i]);
        if constexpr (Count > 1)
            wideStep (s1, x[1] + i, sums[1][i]);
        if constexpr (Count > 2)
            wideStep (s2, x[2] + i, sums[2][i]);
        if constexpr (Count > 3)
            wideStep (s3, x[3] + i, sums[3][i]);
    }
    finishChunk (s0, *runs[0], starts[0], lengths[0], together, x[0], sums[0]);
    if constexpr (Count > 1)
        finishChunk (s1, *runs[1], starts[1], lengths[1], together, x[1], sums[1]);
    if constexpr (Count > 2)
        finishChunk (s2, *runs[2], starts[2], lengths[2], together, x[2], sums[2]);
    if constexpr (Count > 3)
        finishChunk (s3, *runs[3], starts[3], lengths[3], together, x[3], sums[3]);
}

// The strings, lowest first, ring in a wavefront over the block's chunks: at step t,
// string s takes chunk t - s. A string then hears that chunk of every string below it,
// which they took in earlier steps, and nothing of the strings above it, whose same
// chunk comes later; the strings of one step work on different chunks. So every
// string gets the samples it gets ringing alone in turn, but several recursions run
// side by side, where one alone waits on its previous sample. Strings of up to four
// partials go four at a time, larger ones two at a time (their registers are full).
__attribute__ ((target ("avx2,fma"))) void ringWavefront (WideRun* runs, int count, int n)
{
    if (count < 1 || n < 1)
        return;
    // At least four chunks where the block allows, so that short blocks overlap too.
    const int chunk = std::clamp (((n + 3) / 4 + 7) / 8 * 8, 8, kWideChunk);
    const int chunks = (n + chunk - 1) / chunk;
    constexpr int kMostChunks = (PianoEngine::kMaxBlock + 7) / 8;
    for (int t = 0; t < count + chunks - 1; ++t)
    {
        WideRun* step[kMostChunks];
        int starts[kMostChunks], lengths[kMostChunks];
        int items = 0;
        bool large = false;
        for (int s = std::max (0, t - chunks + 1); s <= std::min (t, count - 1); ++s)
        {
            const int start = (t - s) * chunk;
            step[items] = runs + s;
            starts[items] = start;
            lengths[items] = std::min (chunk, n - start);
            large = large || runs[s].count > 4;
            ++items;
        }
        int k = 0;
        if (large)
        {
            // A string of up to four partials among them runs with an empty second group.
            for (; k + 2 <= items; k += 2)
                ringChunks<2, 2> (step + k, starts + k, lengths + k);
            if (k < items)
                ringChunks<2, 1> (step + k, starts + k, lengths + k);
            continue;
        }
        for (; k + 4 <= items; k += 4)
            ringChunks<1, 4> (step + k, starts + k, lengths + k);
        switch (items - k)
        {
            case 3: ringChunks<1, 3> (step + k, starts + k, lengths + k); break;
            case 2: ringChunks<1, 2> (step + k, starts + k, lengths + k); break;
            case 1: ringChunks<1, 1> (step + k, starts + k, lengths + k); break;
            default: break;
        }
    }
}

// The string's resonators in the wide form, or false where a partial's input
// coefficient is too small to divide by (then the string rings on the straightforward
// path).
bool prepareWide (WideRun& w, PianoEngine::Partial* const* use, int count, double damp)
{
    w.bank = WideBank {};
    for (int p = 0; p < count; ++p)
    {
        const double b = use[p]->b * damp;
        if (! (std::abs (b) >= 1.0e-30))
            return false;
        w.b[p] = b;
        w.bank.weight[p] = use[p]->gain * b;
        w.bank.a1[p] = use[p]->a1 * damp;
        w.bank.a2[p] = use[p]->a2 * damp;
        const double over = 1.0 / b;
        w.bank.w1[p] = use[p]->y1 * over;
        w.bank.w2[p] = use[p]->y2 * over;
        w.use[p] = use[p];
    }
    w.count = count;
    return true;
}

// The states back into the string's partials.
void keepStates (const WideRun& w)
{
    for (int p = 0; p < w.count; ++p)
    {
        w.use[p]->y1 = w.bank.w1[p] * w.b[p];
        w.use[p]->y2 = w.bank.w2[p] * w.b[p];
    }
}

// Chosen once at start-up, before any audio thread runs.
const bool wideStrings = cpufeatures::hasAvx2Fma();
#endif

int partialsForKey (int key)
{
    return key < 49 ? 8 : (key <= 72 ? 5 : 3);
}

// Inharmonicity of a string without a measurement.
double defaultInharmonicity (int key)
{
    return std::exp (-0.0847 * key - 5.82) + std::exp (0.0926 * key - 13.64);
}
} // namespace

void PianoEngine::clearStrings()
{
    stringsResting = false;
    for (auto& s : strings)
    {
        s.level = 0.0f;
        for (auto& p : s.partials)
            p.y1 = p.y2 = 0.0;
    }
}

void PianoEngine::keysHeldBySostenuto (bool (&held)[128]) const
{
    std::fill (std::begin (held), std::end (held), false);
    if (! sostenuto)
        return;
    for (const auto& v : voices)
        if (v.active && v.sostenutoHeld && v.key >= 0 && v.key < 128)
            held[v.key] = true;
}

void PianoEngine::stringPrePass (int n)
{
    bool held[128];
    keysHeldBySostenuto (held);
    const int undamped = piano->header.firstUndampedKey;

    // A key no voice plays adds nothing to its output: its string needs no zeros to
    // take away. (Voices start and end between blocks, so this holds for the block.)
    const bool everyKey = ! shortcuts::enabled();
    std::fill (std::begin (keyVoiced), std::end (keyVoiced), everyKey);
    for (const auto& v : voices)
        if (v.active && v.key >= 0 && v.key < 128)
            keyVoiced[v.key] = true;

    for (int m = kFirstStringKey; m <= kLastStringKey; ++m)
    {
        const bool open = strings[m].level > 0.0f || keyDown[m] || pedal >= kPedalOpens || m >= undamped || held[m];
        stringOpen[m] = open;
        if (open && n > 0 && anyVoice && keyVoiced[m])
            std::fill (keyOutput[m], keyOutput[m] + n, 0.0f);
    }
}

void PianoEngine::configureStrings()
{
    for (int m = kFirstStringKey; m <= kLastStringKey; ++m)
    {
        double cents = tune;
        double b = defaultInharmonicity (m);
        if (piano != nullptr)
        {
            const int z = piano->header.zoneForKey (m);
            if (z >= 0 && z < (int) piano->tuning.size() && piano->tuning[(size_t) z].valid)
            {
                cents += piano->tuning[(size_t) z].cents;
                b = piano->tuning[(size_t) z].inharmonicity;
            }
        }

        const double f0 = 440.0 * std::pow (2.0, (cents / 100.0 + m - 69) / 12.0);
        const double t60 = 4.0 - 2.8 * (m - 21) / 87.0;

        auto& s = strings[m];
        s.partialCount = partialsForKey (m);
        for (int p = 0; p < 8; ++p)
        {
            auto& partial = s.partials[p];
            const int h = p + 1;
            const double f = h * f0 * std::sqrt ((b * h * h + 1.0) / (b + 1.0));
            if (p >= s.partialCount || f > 0.45 * sampleRate)
            {
                partial.y1 = partial.y2 = 0.0;
                partial.gain = 0.0;
                continue;
            }
            const double w = kTwoPi * f / sampleRate;
            const double r = std::pow (10.0, -3.0 / ((t60 / (1.0 + 0.5 * p)) * sampleRate));
            partial.b = 2.0 * (1.0 - r) * std::sin (w);
            partial.a1 = 2.0 * r * std::cos (w);
            partial.a2 = -r * r;
            partial.gain = 1.0 / (1.0 + 0.7 * p);
        }

        const float q = (float) (m - 64) / 64.0f;
        s.gainLeft = std::min (1.0f, 1.0f - q);
        s.gainRight = std::min (1.0f, 1.0f + q);
    }
    stringsTune = tune;
}

float PianoEngine::stringTarget (int key, const bool (&held)[128]) const
{
    const int undamped = piano != nullptr ? piano->header.firstUndampedKey : 128;
    return (keyDown[key] || pedal >= kPedalOpens || key >= undamped || held[key]) ? 1.0f : 0.0f;
}

void PianoEngine::resonateStrings (float* left, float* right, int n)
{
    bool held[128];
    keysHeldBySostenuto (held);

    // What opens or closes a string changes only between calls: while every string sits
    // at its target the steps move nothing, and the call rings as one stretch.
    bool ramping = false;
    for (int m = kFirstStringKey; m <= kLastStringKey && ! ramping; ++m)
        ramping = strings[m].level != stringTarget (m, held);
    if (! ramping)
    {
        resonateStretch (left, right, 0, n, false, held);
        return;
    }
    // Otherwise in stretches that end where the clock takes a step.
    for (int done = 0; done < n;)
    {
        const int into = (int) ((sampleClock + done) % kStringStep);
        const int m = std::min (n - done, kStringStep - into);
        resonateStretch (left + done, right + done, done, m, into == 0, held);
        done += m;
    }
}

// The resonance over n samples in which no string's opening changes, except by the
// step taken at its start when stepLevels is set; `offset` is where the stretch lies
// in the keys' own output of the call.
void PianoEngine::resonateStretch (float* left, float* right, int offset, int n, bool stepLevels, const bool (&held)[128])
{
    const float u = stringResLvl * kLevelScale;
    const float step = stepLevels ? (float) kStringStep / (kRampSeconds * (float) sampleRate) : 0.0f;
    const int undamped = piano != nullptr ? piano->header.firstUndampedKey : 128;

    // Whether the block so far is silence: then a string that rings far below hearing
    // hears nothing and is let go (below, as a closed one is), which changes nothing
    // that can be heard. A string that sounds ends the silence for the ones above it.
    bool silentSoFar = shortcuts::enabled() && ! anyVoice;
    for (int i = 0; i < n && silentSoFar; ++i)
        silentSoFar = left[i] == 0.0f && right[i] == 0.0f;

    // Every string rested in the last block and nothing that opens or closes one has
    // moved since: in silence they rest on.
    bool keyHeld = false;
    for (int m = kFirstStringKey; m <= kLastStringKey; ++m)
        keyHeld = keyHeld || keyDown[m];
    if (silentSoFar && stringsResting && ! keyHeld && pedal == restingPedal && sostenuto == restingSostenuto
        && undamped == restingUndamped)
        return;
    bool resting = silentSoFar && ! keyHeld;

#if TAVOLIN_WIDE_STRINGS
    // The strings gathered for the wide path ring together, before any string above
    // them that takes the straightforward one.
    auto* const wide = reinterpret_cast<WideRun*> (wideStringRoom);
    int wideCount = 0;
    const auto ringGathered = [&] {
        ringWavefront (wide, wideCount, n);
        for (int k = 0; k < wideCount; ++k)
            keepStates (wide[k]);
        wideCount = 0;
    };
#endif

    for (int m = kFirstStringKey; m <= kLastStringKey; ++m)
    {
        auto& s = strings[m];
        const float target = stringTarget (m, held);
        s.level = target > s.level ? std::min (s.level + step, target) : std::max (s.level - step, target);

        bool silent = true;
        for (const auto& p : s.partials)
            if (std::abs (p.y1) >= kSilent || std::abs (p.y2) >= kSilent)
            {
                silent = false;
                break;
            }
        if ((silent && s.level <= 0.0f) || (silentSoFar && ringsBelow (s, kLetGo)))
        {
            for (auto& p : s.partials)
                p.y1 = p.y2 = 0.0;
            resting = resting && s.level == target;
            continue;
        }
        resting = false;
        if (n < 1)
            continue;
        silentSoFar = false;

        const double damp = s.level > 0.5f ? 1.0 : 0.995;
        const double level = s.level;
        const float* own = stringOpen[m] && anyVoice && keyVoiced[m] ? keyOutput[m] + offset : nullptr;

        // The partials in use, gathered so the sample loop runs over them alone.
        Partial* use[8];
        int count = 0;
        for (int p = 0; p < s.partialCount && p < 8; ++p)
            if (s.partials[p].gain > 0.0)
                use[count++] = &s.partials[p];

        StringRun run { left, right, own, n, level, damp, u, s.gainLeft, s.gainRight };
#if TAVOLIN_WIDE_STRINGS
        if (wideStrings && shortcuts::enabled() && count > 0 && prepareWide (wide[wideCount], use, count, damp))
        {
            wide[wideCount++].run = run;
            continue;
        }
        ringGathered();
#endif

        Bank bank;
        for (int p = 0; p < count; ++p)
        {
            const int lane = p / 2, side = p % 2;
            bank.b[lane][side] = use[p]->b;
            bank.a1[lane][side] = use[p]->a1;
            bank.a2[lane][side] = use[p]->a2;
            bank.y1[lane][side] = use[p]->y1;
            bank.y2[lane][side] = use[p]->y2;
            bank.g[lane][side] = use[p]->gain;
        }

        const bool damped = damp != 1.0;
        switch ((count + 1) / 2)
        {
            case 1: damped ? ring<1, true> (bank, run) : ring<1, false> (bank, run); break;
            case 2: damped ? ring<2, true> (bank, run) : ring<2, false> (bank, run); break;
            case 3: damped ? ring<3, true> (bank, run) : ring<3, false> (bank, run); break;
            case 4: damped ? ring<4, true> (bank, run) : ring<4, false> (bank, run); break;
            default: break;
        }

        for (int p = 0; p < count; ++p)
        {
            use[p]->y1 = bank.y1[p / 2][p % 2];
            use[p]->y2 = bank.y2[p / 2][p % 2];
        }
    }
#if TAVOLIN_WIDE_STRINGS
    ringGathered();
#endif
    stringsResting = resting;
    restingPedal = pedal;
    restingSostenuto = sostenuto;
    restingUndamped = undamped;
}
