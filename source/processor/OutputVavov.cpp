// The output stage: leveler and look-ahead peak limiter.
#include "processor/OutputVavov.h"

#include <algorithm>
#include <cmath>

namespace fx
{
namespace
{
// Fraction of the remaining distance a one-pole smoother covers per sample, so that about 37% is
// left after the given time. For 0.004 s at 48000 Hz that is 1 - exp(-1/192), about 0.0052.
float coefficient (double seconds, double rate)
{
    return (float) (1.0 - std::exp (-1.0 / (seconds * rate)));
}

// The smallest of n >= 1 gains. Eight running minima let the compiler keep them in
// vector lanes; the minimum is exact in any order.
float windowMinimum (const float* g, int n) noexcept
{
    float lanes[8];
    int k = 0;
    if (n >= 8)
    {
        for (int j = 0; j < 8; ++j)
            lanes[j] = g[j];
        // Stops at the last full group of eight and leaves k there for the tail loop; 72 gains
        // make nine groups and no tail.
        for (k = 8; k + 8 <= n; k += 8)
            for (int j = 0; j < 8; ++j)
                lanes[j] = std::min (lanes[j], g[k + j]);
    }
    else
    {
        for (int j = 0; j < 8; ++j)
            lanes[j] = g[0];
    }
    float m = lanes[0];
    for (int j = 1; j < 8; ++j)
        m = std::min (m, lanes[j]);
    for (; k < n; ++k)
        m = std::min (m, g[k]);
    return m;
}

float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace

OutputVavov::OutputVavov()
{
    prepare (48000.0);
}

void OutputVavov::prepare (double sampleRate)
{
    lookahead = std::max (8, (int) std::lround (0.0015 * sampleRate));
    holdSamples = (int) std::lround (0.05 * sampleRate);
    ceiling = kCeiling;
    gainRelease = coefficient (0.2, sampleRate);
    levelCoeff = coefficient (0.004, sampleRate);
    attackCoeff = coefficient (0.002, sampleRate);
    releaseCoeff = coefficient (0.2, sampleRate);
    for (auto& line : delayLine)
        line.assign ((size_t) lookahead, 0.0f);
    gainWindow.assign ((size_t) lookahead, 1.0f);
    minGains.assign ((size_t) lookahead, 1.0f);
    reset();
}

void OutputVavov::reset()
{
    for (auto& line : delayLine)
        std::fill (line.begin(), line.end(), 0.0f);
    std::fill (gainWindow.begin(), gainWindow.end(), 1.0f);
    std::fill (minGains.begin(), minGains.end(), 1.0f);
    // gainSum must equal the sum of minGains, which are all 1 here.
    gainSum = (double) lookahead;
    gain = 1.0f;
    writeIndex = recountCounter = gainHoldLeft = levelHoldLeft = 0;
    heldLevel = level = envelope = 0.0f;
}

void OutputVavov::process (float* left, float* right, int n) noexcept
{
    const int L = lookahead;
    for (int s = 0; s < n; ++s)
    {
        const float l = finiteOrZero (left[s]);
        const float rt = finiteOrZero (right[s]);

        // Both channels share one level and one gain, so the stereo balance does not shift.
        const float x = std::max (std::abs (l), std::abs (rt));
        envelope += (x - envelope) * (x > envelope ? attackCoeff : releaseCoeff);

        // A new peak is held for holdSamples before the level falls, which keeps the gain from
        // following each cycle of a low note.
        if (envelope >= heldLevel)
        {
            heldLevel = envelope;
            levelHoldLeft = holdSamples;
        }
        else if (levelHoldLeft > 0)
            --levelHoldLeft;
        else
            heldLevel += (envelope - heldLevel) * levelCoeff;

        level += (heldLevel - level) * levelCoeff;

        // At level 1.0, 10 dB over the knee, the power gives -7.5 dB; with the +4.25 dB the gain
        // is -3.25 dB, about 0.688.
        const float g1 = level <= kKnee ? kLevelerGain
                                        : kLevelerGain * std::pow (level / kKnee, -0.75f);
        // A huge but finite input can still overflow after the leveler.
        const float yl = finiteOrZero (l * g1);
        const float yr = finiteOrZero (rt * g1);

        const float p = std::max (std::abs (yl), std::abs (yr));
        const float need = p > ceiling ? ceiling / p : 1.0f;
        // Gain drops at once, waits out the hold, then recovers gradually towards 1.
        if (need <= gain)
        {
            gain = need;
            gainHoldLeft = holdSamples;
        }
        else if (gainHoldLeft > 0)
            --gainHoldLeft;
        else
            gain += (1.0f - gain) * gainRelease;

        // The window is read before slot i is overwritten, so it still holds the gain of the
        // sample about to leave the delay. Every minimum averaged into that sample's factor
        // therefore covers its own gain.
        const float m = std::min (gain, windowMinimum (gainWindow.data(), L));

        const int i = writeIndex;
        gainSum += (double) m - (double) minGains[(size_t) i];
        const float outL = delayLine[0][(size_t) i];
        const float outR = delayLine[1][(size_t) i];
        delayLine[0][(size_t) i] = yl;
        delayLine[1][(size_t) i] = yr;
        gainWindow[(size_t) i] = gain;
        minGains[(size_t) i] = m;
        writeIndex = i + 1 < L ? i + 1 : 0;

        if (recountCounter <= 65534)
            ++recountCounter;
        else
        {
            // Rebuilding the sum every 65536 samples removes rounding error gathered by the
            // running update. It must follow the write to minGains.
            recountCounter = 0;
            double sum = 0.0;
            for (float v : minGains)
                sum += (double) v;
            gainSum = sum;
        }

        // Averaging turns a sudden drop into a ramp: with 72 samples, a fall from 1 to 0.5 has
        // reached 0.75 after 36.
        const auto factor = (float) (gainSum / (double) L);
        left[s] = outL * factor;
        right[s] = outR * factor;
    }
}
} // namespace fx
