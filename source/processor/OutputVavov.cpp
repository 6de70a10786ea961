#include "processor/OutputVavov.h"

#include <algorithm>
#include <cmath>

namespace fx
{
namespace
{
float coefficient (double seconds, double rate)
{
    return (float) (1.0 - std::exp (-1.0 / (seconds * rate)));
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

        const float x = std::max (std::abs (l), std::abs (rt));
        envelope += (x - envelope) * (x > envelope ? attackCoeff : releaseCoeff);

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

        const float g1 = level <= kKnee ? kLevelerGain
                                        : kLevelerGain * std::pow (level / kKnee, -0.75f);
        // A huge but finite input can still overflow after the leveler.
        const float yl = finiteOrZero (l * g1);
        const float yr = finiteOrZero (rt * g1);

        const float p = std::max (std::abs (yl), std::abs (yr));
        const float need = p > ceiling ? ceiling / p : 1.0f;
        if (need <= gain)
        {
            gain = need;
            gainHoldLeft = holdSamples;
        }
        else if (gainHoldLeft > 0)
            --gainHoldLeft;
        else
            gain += (1.0f - gain) * gainRelease;

        float m = gain;
        for (int k = 0; k < L; ++k)
            m = std::min (m, gainWindow[(size_t) k]);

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
            recountCounter = 0;
            double sum = 0.0;
            for (float v : minGains)
                sum += (double) v;
            gainSum = sum;
        }

        const auto factor = (float) (gainSum / (double) L);
        left[s] = outL * factor;
        right[s] = outR * factor;
    }
}
} // namespace fx
