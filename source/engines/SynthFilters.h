#pragma once

#include <cmath>

// The synth voice filters, one sample at a time on caller-owned state. g is the
// prewarped integrator gain tan(pi fc / rate); kd the damping (2 = no resonance,
// 0.04 at full resonance).
namespace synth::filters
{
// Zero-delay state-variable section (trapezoidal integrators).
struct Svf
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;

    Svf() = default;
    Svf (float g, float kd)
    {
        a1 = 1.0f / (1.0f + g * (g + kd));
        a2 = g * a1;
        a3 = g * a2;
    }

    // state = {ic1, ic2}. The first integrator is soft-limited to +-4 so that full
    // resonance cannot run away.
    inline void tick (float x, float (&state)[2], float& band, float& low) const
    {
        float& ic1 = state[0];
        float& ic2 = state[1];
        const float e = x - ic2;
        band = a1 * ic1 + a2 * e;
        low = ic2 + a2 * ic1 + a3 * e;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        if (std::abs (ic1) > 4.0f)
            ic1 = 4.0f * std::tanh (ic1 * 0.25f);
    }
};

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

    // Both channels in one loop: their recursions are independent, so the CPU runs them
    // side by side.
    void runStereo (float* l, float* r, int n, States left, States right) const
    {
        Work a (left), b (right);
        switch (type)
        {
            case 0: for (int i = 0; i < n; ++i) { l[i] = a.lp12 (*this, l[i]); r[i] = b.lp12 (*this, r[i]); } break;
            case 1: for (int i = 0; i < n; ++i) { l[i] = a.lp24 (*this, l[i]); r[i] = b.lp24 (*this, r[i]); } break;
            case 2: for (int i = 0; i < n; ++i) { l[i] = ladder.tick (l[i], a.st); r[i] = ladder.tick (r[i], b.st); } break;
            case 3: for (int i = 0; i < n; ++i) { l[i] = a.band (*this, l[i]); r[i] = b.band (*this, r[i]); } break;
            case 4: for (int i = 0; i < n; ++i) { l[i] = a.hp (*this, l[i]); r[i] = b.hp (*this, r[i]); } break;
            default: break;
        }
        a.save (left);
        b.save (right);
    }

private:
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
            f.first.tick (x, s1, band, low);
            return low;
        }
        inline float lp24 (const VoiceFilter& f, float x)
        {
            float band, low, band2, low2;
            f.first.tick (x, s1, band, low);
            f.second.tick (low, s2, band2, low2);
            return low2;
        }
        inline float band (const VoiceFilter& f, float x)
        {
            float b, low;
            f.first.tick (x, s1, b, low);
            return f.kd * b;
        }
        inline float hp (const VoiceFilter& f, float x)
        {
            float b, low;
            f.first.tick (x, s1, b, low);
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
