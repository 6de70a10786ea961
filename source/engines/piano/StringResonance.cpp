// The sympathetic resonance of the piano's undamped strings.
#include "engines/piano/PianoEngine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// Sympathetic resonance: each string 21..108 is a bank of tuned two-pole resonators
// fed with the engine's output minus the key's own voices while its damper is off.

namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr float kPedalOpens = 0.6f;   // sustain position that lifts every damper
constexpr double kSilent = 1.0e-7;    // resonator state treated as silence
constexpr float kRampSeconds = 0.03f; // full opening or closing of a string
constexpr float kLevelScale = 0.27f;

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

    for (int m = kFirstStringKey; m <= kLastStringKey; ++m)
    {
        const bool open = strings[m].level > 0.0f || keyDown[m] || pedal >= kPedalOpens || m >= undamped || held[m];
        stringOpen[m] = open;
        if (open && n > 0)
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

void PianoEngine::resonateStrings (float* left, float* right, int n)
{
    const float u = stringResLvl * kLevelScale;
    const float step = (float) n / (kRampSeconds * (float) sampleRate);

    bool held[128];
    keysHeldBySostenuto (held);
    const int undamped = piano != nullptr ? piano->header.firstUndampedKey : 128;

    for (int m = kFirstStringKey; m <= kLastStringKey; ++m)
    {
        auto& s = strings[m];
        const float target = (keyDown[m] || pedal >= kPedalOpens || m >= undamped || held[m]) ? 1.0f : 0.0f;
        s.level = target > s.level ? std::min (s.level + step, target) : std::max (s.level - step, target);

        bool silent = true;
        for (const auto& p : s.partials)
            if (std::abs (p.y1) >= kSilent || std::abs (p.y2) >= kSilent)
            {
                silent = false;
                break;
            }
        if (silent && s.level <= 0.0f)
        {
            for (auto& p : s.partials)
                p.y1 = p.y2 = 0.0;
            continue;
        }
        if (n < 1)
            continue;

        const double damp = s.level > 0.5f ? 1.0 : 0.995;
        const double level = s.level;
        const float* own = stringOpen[m] ? keyOutput[m] : nullptr;

        // The partials in use, gathered so the sample loop runs over them alone.
        Partial* use[8];
        int count = 0;
        for (int p = 0; p < s.partialCount && p < 8; ++p)
            if (s.partials[p].gain > 0.0)
                use[count++] = &s.partials[p];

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

        StringRun run { left, right, own, n, level, damp, u, s.gainLeft, s.gainRight };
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
}
