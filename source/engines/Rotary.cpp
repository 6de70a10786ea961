#include "engines/Rotary.h"

#include "engines/Resample.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kTwoPi = 6.283185307179586476925;
constexpr int kDelayMask = Rotary::Rotor::kDelaySize - 1; // & is a non-negative modulo

// log cosh up to a constant; its slope is tanh.
double antiderivative (double x)
{
    const double a = std::abs (x);
    // log(1 + e) instead of log1p: the same absolute accuracy here, at a lower cost.
    return a + std::log (1.0 + std::exp (-2.0 * a));
}

float section (Rotary::Biquad& q, float x)
{
    const double y = q.b0 * x + q.s1;
    q.s1 = q.b1 * x - q.a1 * y + q.s2;
    q.s2 = q.b2 * x - q.a2 * y;
    return (float) y;
}

// The 16-tap read of a rotor line `samples` behind writePos (see Rotor::read). The read
// position goes to fixed point once (24 fraction bits: 8 for the kernel phase, 16 for
// the interpolation between phases), which keeps the chain of conversions short.
inline float readDelay (const float* row, const float* line, int32_t writePos, double samples)
{
    constexpr double kOne = 16777216.0; // 2^24
    // Offset by a whole number of lines so the value is positive and truncation is floor.
    const auto fixed = (int64_t) ((writePos - samples + Rotary::Rotor::kDelaySize) * kOne);
    const int m = (int) (fixed >> 24);
    const int phase = (int) (fixed >> 16) & 255;
    const float t = (float) (fixed & 0xFFFF) * (1.0f / 65536.0f);
    const float* a = row + phase * resample::kTaps;
    const float* b = a + resample::kTaps;
    float c[resample::kTaps];
    for (int k = 0; k < resample::kTaps; ++k)
        c[k] = a[k] + (b[k] - a[k]) * t;

    const int first = (m - 7) & kDelayMask;
    float product[resample::kTaps];
    if (first <= Rotary::Rotor::kDelaySize - resample::kTaps)
    {
        const float* d = line + first;
        for (int k = 0; k < resample::kTaps; ++k)
            product[k] = c[k] * d[k];
    }
    else
    {
        for (int k = 0; k < resample::kTaps; ++k)
            product[k] = c[k] * line[(first + k) & kDelayMask];
    }
    // Four interleaved partial sums: short dependency chains, and vector-friendly.
    float lane[4];
    for (int j = 0; j < 4; ++j)
        lane[j] = (product[j] + product[j + 4]) + (product[j + 8] + product[j + 12]);
    return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}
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
        q->s1 = q->s2 = 0.0;
    for (int t = 0; t < 16; ++t)
        for (int q = 0; q < 4; ++q)
            quarterTaps[t][q] = taps[(64 * q) * resample::kTaps + t];

    std::fill (std::begin (oversampled), std::end (oversampled), 0.0f);
    std::fill (std::begin (input), std::end (input), 0.0f);
    std::fill (std::begin (oversampledMirror), std::end (oversampledMirror), 0.0f);
    std::fill (std::begin (inputMirror), std::end (inputMirror), 0.0f);
    shaperIn = 0.0;
    shaperInF = antiderivative (0.0);
    dryIn = 0.0;
    mix = on ? 1.0 : 0.0;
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
    constexpr int kChunk = 64;
    float xs[kChunk], band[2][kChunk], pick[2][2][kChunk]; // [rotor][pick-up][sample]
    double delayOf[2][2][kChunk];

    for (int done = 0; done < n; done += kChunk)
    {
        const int count = std::min (kChunk, n - done);

        // Drive: oversample, shape and decimate, one sample at a time (the shaper keeps state).
        for (int i = 0; i < count; ++i)
        {
            const float x = in[done + i];
            input[inputPos] = x;
            inputMirror[inputPos] = inputMirror[inputPos + 32] = x;

            // Four quarter-sample phases of the input; t = 0 is the oldest, t = 15 the newest.
            double u[4] = { 0.0, 0.0, 0.0, 0.0 };
            const float* window = inputMirror + inputPos + 17;
            for (int t = 0; t < 16; ++t)
                for (int q = 0; q < 4; ++q)
                    u[q] += (double) (quarterTaps[t][q] * window[t]);

            // tanh with first-order antiderivative anti-aliasing, one step per phase.
            for (int q = 0; q < 4; ++q)
            {
                const double v = g * u[q];
                const double vF = antiderivative (v);
                const double y = std::abs (v - shaperIn) > 1.0e-6 ? (vF - shaperInF) / (v - shaperIn)
                                                                   : std::tanh ((v + shaperIn) / 2.0);
                const float shaped = (float) (wetShare * y + dryShare * (u[q] + dryIn));
                oversampled[oversampledPos] = shaped;
                oversampledMirror[oversampledPos] = oversampledMirror[oversampledPos + 64] = shaped;
                oversampledPos = (oversampledPos + 1) & 63;
                shaperIn = v;
                shaperInF = vF;
                dryIn = u[q];
            }

            if (driven)
            {
                // Oldest first: the entry after the newest is the oldest.
                const float* w = oversampledMirror + oversampledPos;
                float lane[8] {};
                for (int k = 0; k < 64; k += 8)
                    for (int j = 0; j < 8; ++j)
                        lane[j] += decimator[k + j] * w[k + j];
                xs[i] = ((lane[0] + lane[1]) + (lane[2] + lane[3])) + ((lane[4] + lane[5]) + (lane[6] + lane[7]));
            }
            else
                xs[i] = input[(inputPos + 17) & 31]; // 15 samples back, the oversampled path's delay

            inputPos = (inputPos + 1) & 31;
        }

        // Crossover, section by section.
        for (int i = 0; i < count; ++i)
            band[0][i] = section (hornHigh[0], xs[i]);
        for (int i = 0; i < count; ++i)
            band[0][i] = section (hornHigh[1], band[0][i]);
        for (int i = 0; i < count; ++i)
            band[1][i] = section (drumLow[0], xs[i]);
        for (int i = 0; i < count; ++i)
            band[1][i] = section (drumLow[1], band[1][i]);

        for (int r = 0; r < 2; ++r)
        {
            Rotor& rotor = *rotors[r];
            const double target = fast ? rotor.fastHz : rotor.slowHz;
            const double halfAm = 0.5 * rotor.amDepth;
            double gain[2][kChunk];

            // Speed, position and the pick-ups' delays and gains.
            for (int i = 0; i < count; ++i)
            {
                rotor.speedHz += (target > rotor.speedHz ? accel[r] : decel[r]) * (target - rotor.speedHz);
                const double turn = rotor.speedHz / sampleRate;
                rotor.phase += turn;
                if (rotor.phase >= 1.0)
                    rotor.phase -= 1.0;

                // Exact at the start of every 256 samples, rotated by the step in between.
                if (((done + i) & 255) == 0)
                {
                    sn[r] = std::sin (kTwoPi * rotor.phase);
                    cs[r] = std::cos (kTwoPi * rotor.phase);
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
                delayOf[r][0][i] = base + depth[r] * sn[r];
                delayOf[r][1][i] = base + depth[r] * cs[r];
                gain[0][i] = 1.0 - halfAm * (1.0 - cs[r]);
                gain[1][i] = 1.0 - halfAm * (1.0 + sn[r]);
            }

            float* line = rotor.delay.data();
            for (int i = 0; i < count; ++i)
                line[(rotor.writePos + i) & kDelayMask] = band[r][i];

            for (int i = 0; i < count; ++i)
            {
                const int32_t at = (rotor.writePos + i) & kDelayMask;
                for (int b = 0; b < 2; ++b)
                    pick[r][b][i] = (float) (readDelay (row, line, at, delayOf[r][b][i]) * gain[b][i]);
            }
            rotor.writePos = (rotor.writePos + count) & kDelayMask;
        }

        for (int i = 0; i < count; ++i)
        {
            mix = on ? std::min (mix + mixStep, 1.0) : std::max (mix - mixStep, 0.0);
            const float m = (float) mix;
            left[done + i] = (pick[0][0][i] + pick[1][0][i]) * m + xs[i] * (1.0f - m);
            right[done + i] = (pick[0][1][i] + pick[1][1][i]) * m + xs[i] * (1.0f - m);
        }
    }
}
