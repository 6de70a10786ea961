// The amp simulator: filter sections around a soft-clipping stage.

// The shaper pass below vectorises only if the compiler may assume that float
// operations do not trap (clang's default).
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC optimize("no-trapping-math")
#endif

#include "engines/fx/Effects.h"

#include "engines/dsp/FastMath.h"
#include "engines/fx/FxMath.h"
#include "engines/dsp/Stereo.h"

#include <algorithm>

namespace fx
{
namespace
{
    enum class Shape { highPass, peak, lowPass };

    struct SectionDesign
    {
        Shape shape;
        double hz, db, q;
    };

    // Per model 1..3: the pre-shaper high-pass, then two peaks and a low-pass after it.
    constexpr SectionDesign kAmpDesigns[3][Effects::kAmpSections] = {
        { { Shape::highPass, 80.0, 0.0, 0.7 }, { Shape::peak, 120.0, 2.0, 0.8 }, { Shape::peak, 2500.0, 3.0, 1.0 }, { Shape::lowPass, 6000.0, 0.0, 0.7 } },
        { { Shape::highPass, 70.0, 0.0, 0.7 }, { Shape::peak, 180.0, 1.0, 0.8 }, { Shape::peak, 3500.0, 2.0, 1.0 }, { Shape::lowPass, 9000.0, 0.0, 0.7 } },
        { { Shape::highPass, 200.0, 0.0, 0.8 }, { Shape::peak, 1200.0, 5.0, 1.0 }, { Shape::peak, 400.0, -2.0, 1.0 }, { Shape::lowPass, 4200.0, 0.0, 0.8 } },
    };

    // The usual bilinear-transform designs, prewarped at f, in double precision,
    // normalised by a0. Only the coefficients change: the section keeps its state.
    void design (Biquad& section, const SectionDesign& d, double sr) noexcept
    {
        const double f = std::fmin (d.hz, 0.45 * sr);
        const double w = kTwoPi * f / sr;
        const double cw = std::cos (w);
        const double alpha = std::sin (w) / (2.0 * d.q);
        double b0, b1, b2, a0, a1, a2;
        switch (d.shape)
        {
            case Shape::highPass:
                b0 = (1.0 + cw) * 0.5;
                b1 = -(1.0 + cw);
                b2 = b0;
                a0 = 1.0 + alpha;
                a1 = -2.0 * cw;
                a2 = 1.0 - alpha;
                break;
            case Shape::peak:
            {
                const double A = std::pow (10.0, d.db / 40.0);
                b0 = 1.0 + alpha * A;
                b1 = -2.0 * cw;
                b2 = 1.0 - alpha * A;
                a0 = 1.0 + alpha / A;
                a1 = -2.0 * cw;
                a2 = 1.0 - alpha / A;
                break;
            }
            case Shape::lowPass:
            default:
                b0 = (1.0 - cw) * 0.5;
                b1 = 1.0 - cw;
                b2 = b0;
                a0 = 1.0 + alpha;
                a1 = -2.0 * cw;
                a2 = 1.0 - alpha;
                break;
        }
        section.b0 = (float) (b0 / a0);
        section.b1 = (float) (b1 / a0);
        section.b2 = (float) (b2 / a0);
        section.a1 = (float) (a1 / a0);
        section.a2 = (float) (a2 / a0);
    }
} // namespace

void Effects::buildAmpFilters (int model)
{
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < kAmpSections; ++s)
            design (ampFilters[c * kAmpSections + s], kAmpDesigns[model - 1][s], sampleRate);
    ampBuiltFor = model;
}

int Effects::ampModelForBlock()
{
    int model = params.ampType;
    if (model == 0)
    {
        if (ampRamp.value <= 0.0f)
            return 0;
        // Fading out: keep the sound that was playing.
        model = ampBuiltFor == 2 || ampBuiltFor == 3 ? ampBuiltFor : 1;
    }
    else if (model < 1 || model > 3)
    {
        model = 1; // a kind this block does not know plays as the first model
    }
    if (model != ampBuiltFor)
        buildAmpFilters (model);
    return model;
}

void Effects::processAmp (float* left, float* right, int n)
{
    if (! isPrepared())
    {
        std::fill_n (left, n, 0.0f);
        std::fill_n (right, n, 0.0f);
        return;
    }

    const bool on = params.ampType != 0;
    const int model = ampModelForBlock();
    if (model == 0)
        return;

    const float drive = clampTo (params.ampDrive, 0.0f, 1.0f);
    const float k = model == 2 ? 10.0f : 24.0f; // the clean model takes less gain
    const float g = 1.0f + k * drive * drive;
    const float bias = 0.08f * drive; // asymmetry: even harmonics
    // The same tanh as the shaper's, so that silence in gives silence out and not a
    // DC of the two functions' rounding apart.
    const float t0 = fastmath::tanh (bias);
    const float norm = 1.0f / std::sqrt (g);

    // Both channels run together through their (identical) sections.
    auto pairOf = [this] (int s) {
        const Biquad& l = ampFilters[s];
        const Biquad& r = ampFilters[kAmpSections + s];
        return StereoBiquad { l.b0, l.b1, l.b2, l.a1, l.a2, stereo (l.s1, r.s1), stereo (l.s2, r.s2) };
    };
    StereoBiquad in = pairOf (0), post1 = pairOf (1), post2 = pairOf (2), post3 = pairOf (3);
    Ramp ramp = ampRamp;
    for (int start = 0; start < n; start += kChunk)
    {
        const int m = std::min (kChunk, n - start);
        float* L = left + start;
        float* R = right + start;
        float v[kChunk], w[2 * kChunk]; // w: left samples, then right
        for (int j = 0; j < m; ++j)
        {
            v[j] = ramp.advance (on);
            const StereoPair u = in.process (stereo (L[j], R[j]));
            w[j] = u[0];
            w[kChunk + j] = u[1];
        }
        for (int j = 0; j < m; ++j)
        {
            w[j] = (fastmath::tanh (g * w[j] + bias) - t0) * norm;
            w[kChunk + j] = (fastmath::tanh (g * w[kChunk + j] + bias) - t0) * norm;
        }
        for (int j = 0; j < m; ++j)
        {
            const StereoPair y = post3.process (post2.process (post1.process (stereo (w[j], w[kChunk + j]))));
            L[j] = L[j] + v[j] * (y[0] - L[j]);
            R[j] = R[j] + v[j] * (y[1] - R[j]);
        }
    }
    ampRamp = ramp;
    const StereoBiquad* done[kAmpSections] = { &in, &post1, &post2, &post3 };
    for (int s = 0; s < kAmpSections; ++s)
        for (int c = 0; c < 2; ++c)
        {
            ampFilters[c * kAmpSections + s].s1 = done[s]->s1[c];
            ampFilters[c * kAmpSections + s].s2 = done[s]->s2[c];
        }
}
} // namespace fx
