// The output stage: leveler and look-ahead peak limiter.
#include "processor/OutputVavov.h"

#include "engines/dsp/Shortcuts.h"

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

bool useQueue() noexcept
{
    return shortcuts::enabled();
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
    lowValue.assign ((size_t) lookahead + 1, 1.0f);
    lowTime.assign ((size_t) lookahead + 1, 0);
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
    // The window holds ones: the newest of them stands for all.
    sampleTime = 0;
    lowFirst = 0;
    lowCount = 1;
    lowValue[0] = 1.0f;
    lowTime[0] = -1;
}

float OutputVavov::windowMinimumWith (float current) noexcept
{
    const int capacity = (int) lowValue.size();
    // Gains older than the window leave at the front.
    while (lowCount > 0 && lowTime[(size_t) lowFirst] < sampleTime - lookahead)
    {
        lowFirst = lowFirst + 1 < capacity ? lowFirst + 1 : 0;
        --lowCount;
    }
    // Gains not below the current one can never be the smallest again.
    while (lowCount > 0)
    {
        int last = lowFirst + lowCount - 1;
        if (last >= capacity)
            last -= capacity;
        if (lowValue[(size_t) last] < current)
            break;
        --lowCount;
    }
    int at = lowFirst + lowCount;
    if (at >= capacity)
        at -= capacity;
    lowValue[(size_t) at] = current;
    lowTime[(size_t) at] = sampleTime;
    ++lowCount;
    ++sampleTime;
    return lowValue[(size_t) lowFirst];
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

        const int i = writeIndex;
        const float outL = delayLine[0][(size_t) i];
        const float outR = delayLine[1][(size_t) i];
        delayLine[0][(size_t) i] = yl;
        delayLine[1][(size_t) i] = yr;
        pushGain();

        const auto factor = (float) (gainSum / (double) L);
        left[s] = outL * factor;
        right[s] = outR * factor;
    }
}
} // namespace fx

namespace fx
{
void OutputVavov::clearLines() noexcept
{
    for (auto& line : delayLine)
        std::fill (line.begin(), line.end(), 0.0f);
}

// The sample's gain into the window at writeIndex, its window minimum into the
// running sum (recounted now and then, so rounding cannot build up), and on.
void OutputVavov::pushGain() noexcept
{
    const int L = lookahead;
    // The queue follows the window on either path, so the two may be switched.
    const float queued = windowMinimumWith (gain);
    const float m = useQueue() ? queued : std::min (gain, windowMinimum (gainWindow.data(), L));
    const int i = writeIndex;
    gainSum += (double) m - (double) minGains[(size_t) i];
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
}

// One sample of silence through the level follower and the gain's recovery: silence
// in, silence after the leveler, so nothing asks for less gain.
void OutputVavov::followSilence (Levels& v) const noexcept
{
    v.envelope += (0.0f - v.envelope) * (0.0f > v.envelope ? attackCoeff : releaseCoeff);
    if (v.envelope >= v.heldLevel)
    {
        v.heldLevel = v.envelope;
        v.levelHold = holdSamples;
    }
    else if (v.levelHold > 0)
        --v.levelHold;
    else
        v.heldLevel += (v.envelope - v.heldLevel) * levelCoeff;
    v.level += (v.heldLevel - v.level) * levelCoeff;

    if (1.0f <= v.gain)
    {
        v.gain = 1.0f;
        v.gainHold = holdSamples;
    }
    else if (v.gainHold > 0)
        --v.gainHold;
    else
        v.gain += (1.0f - v.gain) * gainRelease;
}

OutputVavov::Levels OutputVavov::levels() const noexcept
{
    return { envelope, heldLevel, level, gain, levelHoldLeft, gainHoldLeft };
}

// Silence long enough: the levels have fallen as far as they can (their steps round
// to nothing) and the gain has come back as far as it will, the whole window holding
// it. One more sample of silence then changes nothing but positions and counters, and
// neither does any after it.
bool OutputVavov::settledInSilence() const noexcept
{
    const Levels now = levels();
    Levels next = now;
    followSilence (next);
    if (next.envelope != now.envelope || next.heldLevel != now.heldLevel || next.level != now.level
        || next.gain != now.gain || next.levelHold != now.levelHold || next.gainHold != now.gainHold)
        return false;
    if (gainSum != (double) lookahead * (double) gain)
        return false;
    for (int i = 0; i < lookahead; ++i)
        if (gainWindow[(size_t) i] != gain || minGains[(size_t) i] != gain)
            return false;
    return true;
}

void OutputVavov::processSilence (float* left, float* right, int n) noexcept
{
    const int L = lookahead;
    if (useQueue() && settledInSilence())
    {
        writeIndex = (int) ((writeIndex + (long long) n) % L);
        // The queue's newest entry stands for the window; the recount finds the same sum.
        sampleTime += n;
        lowFirst = 0;
        lowCount = 1;
        lowValue[0] = gain;
        lowTime[0] = sampleTime - 1;
        recountCounter += n;
        while (recountCounter > 65535)
            recountCounter -= 65536;
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
        return;
    }
    for (int s = 0; s < n; ++s)
    {
        Levels next = levels();
        followSilence (next);
        envelope = next.envelope;
        heldLevel = next.heldLevel;
        level = next.level;
        gain = next.gain;
        levelHoldLeft = next.levelHold;
        gainHoldLeft = next.gainHold;

        pushGain();
    }
    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);
}
} // namespace fx
