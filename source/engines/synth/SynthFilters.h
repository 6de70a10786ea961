// The synth voice filters: state-variable sections and the ladder.
#pragma once

#include "engines/dsp/StateVariableFilter.h"

#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

// The synth voice filters, one sample at a time on caller-owned state. g is the
// prewarped integrator gain tan(pi fc / rate); kd the damping (2 = no resonance,
// 0.04 at full resonance).
namespace synth::filters
{
// The shared state-variable section; the voices run it with the first integrator
// soft-limited (tick<true>).
using Svf = dsp::StateVariableFilter;

// Four trapezoidal one-pole stages with saturated, resonant feedback; the feedback
// path uses a one-step estimate of the output instead of a unit delay.
struct Ladder
{
    float G = 0.0f, G2 = 0.0f, G3 = 0.0f, G4 = 0.0f;
    float inv1g = 1.0f;   // 1 / (1 + g)
    float invDen = 1.0f;  // 1 / (1 + 4 r G^4)
    float k = 0.0f;       // 4 r
    float drive = 1.0f;   // 1 + 0.5 r
    float outGain = 1.0f; // 1 + 0.6 r, makes up the level resonance takes away

    Ladder() = default;
    Ladder (float g, float r)
    {
        G = g / (1.0f + g);
        G2 = G * G;
        G3 = G2 * G;
        G4 = G2 * G2;
        inv1g = 1.0f / (1.0f + g);
        invDen = 1.0f / (1.0f + 4.0f * r * G4);
        k = 4.0f * r;
        drive = 1.0f + 0.5f * r;
        outGain = 1.0f + 0.6f * r;
    }

    inline float tick (float x, float (&s)[4]) const
    {
        const float estimate = (G4 * x + (G3 * s[0] + G2 * s[1] + G * s[2] + s[3]) * inv1g) * invDen;
        float y = std::tanh ((x - k * estimate) * drive);
        for (int i = 0; i < 4; ++i)
        {
            const float v = (y - s[i]) * G;
            y = v + s[i];
            s[i] = y + v;
        }
        return y * outGain;
    }
};
#if defined(__SSE2__)
// The section's limit of the first integrator, lane by lane, for the vector forms.
inline __m128 limitLanes (__m128 ic1)
{
    alignas (16) float v[4];
    _mm_store_ps (v, ic1);
    for (float& s : v)
        if (std::abs (s) > 4.0f)
            s = 4.0f * std::tanh (s * 0.25f);
    return _mm_load_ps (v);
}
#endif

// The filter of one voice for one control period: type 0 LP12, 1 LP24, 2 Ladder,
// 3 Band, 4 HP, anything else passes the signal through.
struct VoiceFilter
{
    int type = 5;
    float kd = 2.0f;
    Svf first, second;
    Ladder ladder;

    VoiceFilter (int filterType, float g, float r) : type (filterType), kd (2.0f - 1.96f * r)
    {
        if (type == 1)
        {
            first = Svf (g, 1.41421356f); // flat first stage, the resonance sits in the second
            second = Svf (g, kd);
        }
        else if (type == 2)
            ladder = Ladder (g, r);
        else
            first = Svf (g, kd);
    }

    // Per-channel filter states of a voice.
    struct States
    {
        float (&svf1)[2];
        float (&svf2)[2];
        float (&stages)[4];
    };

    // n samples of one channel in place. The states are worked on in locals: x may not
    // alias them, but the compiler cannot know that.
    void run (float* x, int n, States st) const
    {
        Work w (st);
        for (int i = 0; i < n; ++i)
            x[i] = w.tick (*this, x[i]);
        w.save (st);
    }

    // Both channels at once: their recursions are independent, so they share one vector
    // register (lanes 0 and 1) where the target has them, else one loop.
    void runStereo (float* l, float* r, int n, States left, States right) const
    {
#if defined(__SSE2__)
        if (type != 2 && type >= 0 && type <= 4)
        {
            runStereoVector (l, r, n, left, right);
            return;
        }
#endif
        Work a (left), b (right);
        for (int i = 0; i < n; ++i)
        {
            l[i] = a.tick (*this, l[i]);
            r[i] = b.tick (*this, r[i]);
        }
        a.save (left);
        b.save (right);
    }

private:
#if defined(__SSE2__)
    struct Svf2
    {
        __m128 a1, a2, a3;
        explicit Svf2 (const Svf& s) : a1 (_mm_set1_ps (s.a1)), a2 (_mm_set1_ps (s.a2)), a3 (_mm_set1_ps (s.a3)) {}

        // The same arithmetic as Svf::tick<true>, lane by lane.
        inline void tick (__m128 x, __m128& ic1, __m128& ic2, __m128& band, __m128& low) const
        {
            const __m128 e = _mm_sub_ps (x, ic2);
            band = _mm_add_ps (_mm_mul_ps (a1, ic1), _mm_mul_ps (a2, e));
            low = _mm_add_ps (_mm_add_ps (ic2, _mm_mul_ps (a2, ic1)), _mm_mul_ps (a3, e));
            ic1 = _mm_sub_ps (_mm_add_ps (band, band), ic1);
            ic2 = _mm_sub_ps (_mm_add_ps (low, low), ic2);
            const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), ic1);
            if ((_mm_movemask_ps (_mm_cmpgt_ps (magnitude, _mm_set1_ps (4.0f))) & 3) != 0)
                ic1 = limitLanes (ic1);
        }
    };

    static __m128 pair (float a, float b) { return _mm_unpacklo_ps (_mm_set_ss (a), _mm_set_ss (b)); }

    void runStereoVector (float* l, float* r, int n, States& left, States& right) const
    {
        switch (type)
        {
            case 0: runStereoVector<0> (l, r, n, left, right); break;
            case 1: runStereoVector<1> (l, r, n, left, right); break;
            case 3: runStereoVector<3> (l, r, n, left, right); break;
            default: runStereoVector<4> (l, r, n, left, right); break;
        }
    }

    template <int Type>
    void runStereoVector (float* l, float* r, int n, States& left, States& right) const
    {
        const Svf2 f1 (first), f2 (second);
        const __m128 k = _mm_set1_ps (kd);
        __m128 ic1 = pair (left.svf1[0], right.svf1[0]);
        __m128 ic2 = pair (left.svf1[1], right.svf1[1]);
        __m128 jc1 = pair (left.svf2[0], right.svf2[0]);
        __m128 jc2 = pair (left.svf2[1], right.svf2[1]);
        __m128 band, low, band2, low2;
        for (int i = 0; i < n; ++i)
        {
            const __m128 x = pair (l[i], r[i]);
            __m128 y;
            f1.tick (x, ic1, ic2, band, low);
            if constexpr (Type == 0)
                y = low;
            else if constexpr (Type == 1)
            {
                f2.tick (low, jc1, jc2, band2, low2);
                y = low2;
            }
            else if constexpr (Type == 3)
                y = _mm_mul_ps (k, band);
            else
                y = _mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (k, band)), low);
            _mm_store_ss (l + i, y);
            _mm_store_ss (r + i, _mm_shuffle_ps (y, y, 1));
        }
        alignas (16) float v[4];
        _mm_store_ps (v, ic1); left.svf1[0] = v[0]; right.svf1[0] = v[1];
        _mm_store_ps (v, ic2); left.svf1[1] = v[0]; right.svf1[1] = v[1];
        _mm_store_ps (v, jc1); left.svf2[0] = v[0]; right.svf2[0] = v[1];
        _mm_store_ps (v, jc2); left.svf2[1] = v[0]; right.svf2[1] = v[1];
    }
#endif

    struct Work
    {
        float s1[2], s2[2], st[4];

        explicit Work (const States& s)
            : s1 { s.svf1[0], s.svf1[1] }, s2 { s.svf2[0], s.svf2[1] },
              st { s.stages[0], s.stages[1], s.stages[2], s.stages[3] }
        {
        }

        void save (States& s) const
        {
            s.svf1[0] = s1[0];
            s.svf1[1] = s1[1];
            s.svf2[0] = s2[0];
            s.svf2[1] = s2[1];
            for (int k = 0; k < 4; ++k)
                s.stages[k] = st[k];
        }

        inline float lp12 (const VoiceFilter& f, float x)
        {
            float band, low;
            f.first.tick<true> (x, s1[0], s1[1], band, low);
            return low;
        }
        inline float lp24 (const VoiceFilter& f, float x)
        {
            float band, low, band2, low2;
            f.first.tick<true> (x, s1[0], s1[1], band, low);
            f.second.tick<true> (low, s2[0], s2[1], band2, low2);
            return low2;
        }
        inline float band (const VoiceFilter& f, float x)
        {
            float b, low;
            f.first.tick<true> (x, s1[0], s1[1], b, low);
            return f.kd * b;
        }
        inline float hp (const VoiceFilter& f, float x)
        {
            float b, low;
            f.first.tick<true> (x, s1[0], s1[1], b, low);
            return x - f.kd * b - low;
        }
        inline float tick (const VoiceFilter& f, float x)
        {
            switch (f.type)
            {
                case 0: return lp12 (f, x);
                case 1: return lp24 (f, x);
                case 2: return f.ladder.tick (x, st);
                case 3: return band (f, x);
                case 4: return hp (f, x);
                default: return x;
            }
        }
    };
};
} // namespace synth::filters
