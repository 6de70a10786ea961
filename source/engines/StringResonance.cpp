/*
 * Tunes a bank of resonators per piano string and mixes the ringing of undamped strings into a
 * stereo block. configureStrings sets tuning, decay and pan, and its coefficients have to match
 * the current piano and sample rate. In each block stringPrePass clears the per-key buffers, and
 * resonateStrings later subtracts them from the mix, drives the strings and adds their sound in
 * place. String levels and resonator states carry over between blocks.
 */
#include "engines/PianoEngine.h"

#include <algorithm>
#include <cmath>

// Sympathetic resonance: each string 21..108 is a bank of tuned two-pole resonators
// fed with the engine's output minus the key's own voices while its damper is off.

namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr float kPedalOpens = 0.6f;   // sustain position that lifts every damper
constexpr double kSilent = 1.0e-7;    // resonator state treated as silence
constexpr float kRampSeconds = 0.03f; // full opening or closing of a string
constexpr float kLevelScale = 0.27f;

int partialsForKey (int key)
{
    return key < 49 ? 8 : (key <= 72 ? 5 : 3);
}

// Inharmonicity of a string without a measurement.
double defaultInharmonicity (int key)
{
    // The first term falls with the key and the second rises, so the result is smallest near key
    // 44.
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

// Needs a loaded piano, and has to run before keyOutput is filled and before resonateStrings, with
// the same n.
void PianoEngine::stringPrePass (int n)
{
    bool held[128];
    keysHeldBySostenuto (held);
    const int undamped = piano->header.firstUndampedKey;

    for (int m = kFirstStringKey; m <= kLastStringKey; ++m)
    {
        // A string that is still closing counts as open, since resonateStrings goes on feeding it
        // while its level is above zero.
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

        // Key 69 with 0 cents gives 440 Hz; key 57 gives 220 Hz.
        const double f0 = 440.0 * std::pow (2.0, (cents / 100.0 + m - 69) / 12.0);
        // Falls from 4 s at key 21 to 1.2 s at key 108.
        const double t60 = 4.0 - 2.8 * (m - 21) / 87.0;

        auto& s = strings[m];
        s.partialCount = partialsForKey (m);
        for (int p = 0; p < 8; ++p)
        {
            auto& partial = s.partials[p];
            const int h = p + 1;
            // Stretches the upper partials; dividing by b + 1 keeps the first one exactly at f0.
            const double f = h * f0 * std::sqrt ((b * h * h + 1.0) / (b + 1.0));
            if (p >= s.partialCount || f > 0.45 * sampleRate)
            {
                // The silence test in resonateStrings reads unused partials too, and nothing would
                // decay a state left here.
                partial.y1 = partial.y2 = 0.0;
                partial.gain = 0.0;
                continue;
            }
            const double w = kTwoPi * f / sampleRate;
            // Over its decay time a partial falls to 0.001, or 60 dB down; p = 2 takes half of
            // t60.
            const double r = std::pow (10.0, -3.0 / ((t60 / (1.0 + 0.5 * p)) * sampleRate));
            // Keeps the gain at resonance close to 1 when r is near 1, however long the partial
            // rings.
            partial.b = 2.0 * (1.0 - r) * std::sin (w);
            partial.a1 = 2.0 * r * std::cos (w);
            partial.a2 = -r * r;
            partial.gain = 1.0 / (1.0 + 0.7 * p);
        }

        // Key 64 has full gain on both sides; key 108 gives q = 0.6875, so left 0.3125 and right
        // 1.
        const float q = (float) (m - 64) / 64.0f;
        s.gainLeft = std::min (1.0f, 1.0f - q);
        s.gainRight = std::min (1.0f, 1.0f + q);
    }
    stringsTune = tune;
}

void PianoEngine::resonateStrings (float* left, float* right, int n)
{
    const float u = stringResLvl * kLevelScale;
    // At 48 kHz a block of 144 samples moves the level by 0.1.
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

        // In the lower half of the ramp the state loses a little extra per sample, so a closed
        // string dies away quickly.
        const double damp = s.level > 0.5f ? 1.0 : 0.995;
        const double level = s.level;
        const float* own = stringOpen[m] ? keyOutput[m] : nullptr;

        // The partials in use, gathered so the sample loop runs over them alone.
        Partial* use[8];
        int count = 0;
        for (int p = 0; p < s.partialCount && p < 8; ++p)
            if (s.partials[p].gain > 0.0)
                use[count++] = &s.partials[p];

        double b[8], a1[8], a2[8], y1[8], y2[8], g[8];
        for (int p = 0; p < count; ++p)
        {
            b[p] = use[p]->b;
            a1[p] = use[p]->a1;
            a2[p] = use[p]->a2;
            y1[p] = use[p]->y1;
            y2[p] = use[p]->y2;
            g[p] = use[p]->gain;
        }

        for (int i = 0; i < n; ++i)
        {
            // Strings add to the mix in place, so a higher string also hears what lower ones added
            // in this block.
            const float in = 0.5f * (left[i] + right[i]) - (own != nullptr ? own[i] : 0.0f);
            const double x = (double) in * level;
            double sum = 0.0;
            for (int p = 0; p < count; ++p)
            {
                const double y = (b[p] * x + a1[p] * y1[p] + a2[p] * y2[p]) * damp;
                y2[p] = y1[p];
                y1[p] = y;
                sum += y * g[p];
            }
            const float v = (float) sum * u;
            left[i] += v * s.gainLeft;
            right[i] += v * s.gainRight;
        }

        for (int p = 0; p < count; ++p)
        {
            use[p]->y1 = y1[p];
            use[p]->y2 = y2[p];
        }
    }
}
