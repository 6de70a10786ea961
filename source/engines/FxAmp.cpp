/*
 * Runs a stereo block through an amplifier model: a high-pass, a tanh shaper, then two peaks and a
 * low-pass, blended with the dry signal by a ramp. processAmp picks the model and has
 * buildAmpFilters redesign the sections when it differs from the one last built. That remembered
 * model also lets a switched-off amp fade out with its own sound.
 */
#include "engines/Effects.h"

#include "engines/FxMath.h"

namespace fx
{
namespace
{
    enum class Shape { highPass, peak, lowPass };

    struct SectionDesign
    {
        // The gain in db is read only by the peak shape; the other two ignore it.
        Shape shape;
        double hz, db, q;
    };

    // Per model 1..3: the pre-shaper high-pass, then two peaks and a low-pass after it.
    constexpr SectionDesign kAmpDesigns[3][Effects::kAmpSections] = {
        { { Shape::highPass, 80.0, 0.0, 0.7 }, { Shape::peak, 120.0, 2.0, 0.8 }, { Shape::peak, 2500.0, 3.0, 1.0 }, { Shape::lowPass, 6000.0, 0.0, 0.7 } },
        { { Shape::highPass, 70.0, 0.0, 0.7 }, { Shape::peak, 180.0, 1.0, 0.8 }, { Shape::peak, 3500.0, 2.0, 1.0 }, { Shape::lowPass, 9000.0, 0.0, 0.7 } },
        { { Shape::highPass, 200.0, 0.0, 0.8 }, { Shape::peak, 1200.0, 5.0, 1.0 }, { Shape::peak, 400.0, -2.0, 1.0 }, { Shape::lowPass, 4200.0, 0.0, 0.8 } },
    };

    // The usual bilinear-transform designs (the audio-EQ cookbook), in double precision,
    // normalised by a0. Only the coefficients change: the section keeps its state.
    void design (Biquad& section, const SectionDesign& d, double sr) noexcept
    {
        // Keeps the frequency below half the sample rate, where the design would break down: 9000
        // Hz at a 16 kHz rate becomes 7200 Hz.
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
                // Dividing by 40 gives the square root of the linear gain, as A is used once in b
                // and once inverted in a; the centre gain is A squared.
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

// The model must be 1..3, since it indexes the table. Both channels get equal coefficients but
// separate sections, so their filter states stay apart.
void Effects::buildAmpFilters (int model)
{
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < kAmpSections; ++s)
            design (ampFilters[c * kAmpSections + s], kAmpDesigns[model - 1][s], sampleRate);
    ampBuiltFor = model;
}

void Effects::processAmp (float* left, float* right, int n)
{
    const bool on = params.ampType != 0;
    int model = params.ampType;
    if (! on)
    {
        if (ampRamp.value <= 0.0f)
            return;
        // Fading out: keep the sound that was playing.
        model = ampBuiltFor == 2 || ampBuiltFor == 3 ? ampBuiltFor : 1;
    }
    else if (model < 1 || model > 3)
    {
        model = 1; // a kind this block does not know plays as the first model
    }
    // Only a change of model triggers the redesign; the sample rate is not compared.
    if (model != ampBuiltFor)
        buildAmpFilters (model);

    const float drive = clampTo (params.ampDrive, 0.0f, 1.0f);
    const float k = model == 2 ? 10.0f : 24.0f; // the clean model takes less gain
    // Squaring gives fine control at low drive: with k = 24, half drive gives a gain of 7 and full
    // drive 25, which norm then scales by 1/5.
    const float g = 1.0f + k * drive * drive;
    const float bias = 0.08f * drive; // asymmetry: even harmonics
    // Subtracting this below makes silence come out as zero despite the bias.
    const float t0 = std::tanh (bias);
    const float norm = 1.0f / std::sqrt (g);

    float* io[2] = { left, right };
    for (int i = 0; i < n; ++i)
    {
        // Advanced once per frame, outside the channel loop, so both channels fade together and at
        // the same speed.
        const float v = ampRamp.advance (on);
        for (int c = 0; c < 2; ++c)
        {
            Biquad* f = ampFilters + c * kAmpSections;
            const float x = io[c][i];
            const float u = f[0].process (x);
            const float w = (std::tanh (g * u + bias) - t0) * norm;
            const float y = f[3].process (f[2].process (f[1].process (w)));
            io[c][i] = x + v * (y - x);
        }
    }
}
} // namespace fx
