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
    return a + std::log1p (std::exp (-2.0 * a));
}

float section (Rotary::Biquad& q, float x)
{
    const double y = q.b0 * x + q.s1;
    q.s1 = q.b1 * x - q.a1 * y + q.s2;
    q.s2 = q.b2 * x - q.a2 * y;
    return (float) y;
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
    const double p = writePos - samples;
    const double m = std::floor (p);
    float c[resample::kTaps];
    resample::coefficientsFor (resample::tables().row (0), (float) (p - m), c);
    const int base = (int) m - 7;
    const float* d = delay.data();
    float sum = 0.0f;
    for (int k = 0; k < resample::kTaps; ++k)
        sum += c[k] * d[(base + k) & kDelayMask];
    return sum;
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
    std::fill (std::begin (oversampled), std::end (oversampled), 0.0f);
    std::fill (std::begin (input), std::end (input), 0.0f);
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

    const double amount = drive.load (std::memory_order_relaxed);
    const double g = 1.0 + 9.0 * amount;
    const double norm = 1.0 / std::tanh (g / 2.0);
    const float* phase0 = taps;

    // One-pole speed coefficients: accelerate, decelerate, per rotor.
    Rotor* rotors[2] = { &horn, &drum };
    double accel[2], decel[2];
    for (int r = 0; r < 2; ++r)
    {
        accel[r] = 1.0 - std::exp (-1.0 / (rotors[r]->accelSeconds * sampleRate));
        decel[r] = 1.0 - std::exp (-1.0 / (rotors[r]->decelSeconds * sampleRate));
    }
    const double base = 1.5 * sampleRate / 1000.0;

    for (int i = 0; i < n; ++i)
    {
        input[inputPos] = in[i];

        // Four quarter-sample phases of the input, oldest first (t = 15 is the newest).
        for (int q = 0; q < 4; ++q)
        {
            const float* c = phase0 + 64 * q * resample::kTaps;
            double u = 0.0;
            for (int t = 0; t < 16; ++t)
                u += (double) (c[t] * input[(inputPos + 17 + t) & 31]);

            // tanh with first-order antiderivative anti-aliasing.
            const double v = g * u;
            double y;
            double vF = 0.0;
            bool haveF = false;
            if (std::abs (v - shaperIn) > 1.0e-6)
            {
                vF = antiderivative (v);
                haveF = true;
                y = (vF - shaperInF) / (v - shaperIn);
            }
            else
                y = std::tanh ((v + shaperIn) / 2.0);
            oversampled[oversampledPos] = (float) (0.5 * amount * y * norm + 0.5 * (1.0 - amount) * (u + dryIn));
            oversampledPos = (oversampledPos + 1) & 63;
            shaperIn = v;
            shaperInF = haveF ? vF : antiderivative (v);
            dryIn = u;
        }

        float xs;
        if (amount > 0.001)
        {
            // Oldest first: the entry after the newest is the oldest.
            float sum = 0.0f;
            for (int k = 0; k < 64; ++k)
                sum += decimator[k] * oversampled[(oversampledPos + k) & 63];
            xs = sum;
        }
        else
            xs = input[(inputPos + 17) & 31]; // 15 samples back, the oversampled path's delay

        inputPos = (inputPos + 1) & 31;

        const float hornIn = section (hornHigh[1], section (hornHigh[0], xs));
        const float drumIn = section (drumLow[1], section (drumLow[0], xs));
        const float signal[2] = { hornIn, drumIn };

        float pickA = 0.0f, pickB = 0.0f;
        for (int r = 0; r < 2; ++r)
        {
            Rotor& rotor = *rotors[r];
            const double target = fast ? rotor.fastHz : rotor.slowHz;
            rotor.speedHz += (target > rotor.speedHz ? accel[r] : decel[r]) * (target - rotor.speedHz);
            rotor.phase += rotor.speedHz / sampleRate;
            if (rotor.phase >= 1.0)
                rotor.phase -= 1.0;

            rotor.delay[(size_t) rotor.writePos] = signal[r];

            // Pick-up B is a quarter turn ahead: sin(x + pi/2) = cos x, cos(x + pi/2) = -sin x.
            const double angle = kTwoPi * rotor.phase;
            const double sn = std::sin (angle);
            const double cs = std::cos (angle);
            const double depth = rotor.dopplerMs * sampleRate / 1000.0;
            const float a = rotor.read (base + depth * sn);
            const float b = rotor.read (base + depth * cs);
            pickA += (float) (a * (1.0 - 0.5 * rotor.amDepth * (1.0 - cs)));
            pickB += (float) (b * (1.0 - 0.5 * rotor.amDepth * (1.0 + sn)));

            rotor.writePos = (rotor.writePos + 1) & kDelayMask;
        }

        mix = on ? std::min (mix + mixStep, 1.0) : std::max (mix - mixStep, 0.0);
        const float m = (float) mix;
        left[i] = pickA * m + xs * (1.0f - m);
        right[i] = pickB * m + xs * (1.0f - m);
    }
}
