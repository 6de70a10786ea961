// The master chain's room reverb.
#include "processor/RoomReverb.h"

#include "engines/dsp/Shortcuts.h"

#include <algorithm>

// Turns a stereo pair into its mono sum, feeds that to parallel damped combs and then serial
// all-passes for each channel, and mixes the result with the dry signal in place. setParameters
// only sets targets, which run approaches sample by sample; setSampleRate sizes the delay lines
// and must precede processing at a new rate. The lines' contents carry the tail from one block to
// the next.
RoomReverb::RoomReverb()
{
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void RoomReverb::Line::setSize (int s)
{
    // A very low rate can scale a tuning to 0, and an empty line would break both the modulo and
    // the buffer access.
    s = std::max (1, s);
    if (s != size)
    {
        index = 0;
        buffer.assign ((size_t) s, 0.0f);
        size = s;
    }
    clear();
}

// The index stays where it is: in an all-zero buffer the position makes no difference.
void RoomReverb::Line::clear() noexcept
{
    last = 0.0f;
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

void RoomReverb::setParameters (const Parameters& p)
{
    const float wet = p.wetLevel * 3.0f;
    dryGain.setTargetValue (p.dryLevel * 2.0f);
    // Width 1 gives wet and 0, so each side keeps its own reverb; width 0 gives half of wet to
    // both, which is mono.
    wetGain1.setTargetValue (0.5f * wet * (1.0f + p.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - p.width));
    // Frozen, the combs take no input and recirculate undamped at feedback 1, so the tail holds.
    const bool frozen = p.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    damping.setTargetValue (frozen ? 0.0f : p.damping * 0.4f);
    feedback.setTargetValue (frozen ? 1.0f : p.roomSize * 0.28f + 0.7f);
}

void RoomReverb::setSampleRate (double sampleRate)
{
    jassert (sampleRate > 0);
    static constexpr short combTunings[kCombs] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44.1 kHz
    static constexpr short allPassTunings[kAllPasses] = { 556, 441, 341, 225 };
    constexpr int stereoSpread = 23;
    const int rate = (int) sampleRate;
    for (int i = 0; i < kCombs; ++i)
    {
        // Integer division rounds down: at 48000, 1116 becomes 1214 samples.
        comb[0][i].setSize ((rate * combTunings[i]) / 44100);
        comb[1][i].setSize ((rate * (combTunings[i] + stereoSpread)) / 44100);
    }
    for (int i = 0; i < kAllPasses; ++i)
    {
        allPass[0][i].setSize ((rate * allPassTunings[i]) / 44100);
        allPass[1][i].setSize ((rate * (allPassTunings[i] + stereoSpread)) / 44100);
    }
    // Reset also jumps to the target, so no old ramp continues; later changes glide over 10 ms.
    for (auto* s : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        s->reset (sampleRate, 0.01);
}

void RoomReverb::reset()
{
    for (auto& channel : comb)
        for (auto& line : channel)
            line.clear();
    for (auto& channel : allPass)
        for (auto& line : channel)
            line.clear();
}

void RoomReverb::processStereo (float* left, float* right, int n) noexcept
{
    // Both forms step the index alike, so switching between blocks leaves the tail intact.
    if (shortcuts::enabled())
        run<false> (left, right, n);
    else
        run<true> (left, right, n);
}

template <bool divide>
void RoomReverb::run (float* left, float* right, int n) noexcept
{
    const auto advance = [] (Line& line) {
        if constexpr (divide)
            line.index = (line.index + 1) % line.size;
        else
            line.index = line.index + 1 < line.size ? line.index + 1 : 0;
    };
    for (int i = 0; i < n; ++i)
    {
        const float input = (left[i] + right[i]) * gain;
        float out[2] = { 0.0f, 0.0f };
        const float damp = damping.getNextValue();
        const float fb = feedback.getNextValue();
        for (int j = 0; j < kCombs; ++j)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                Line& c = comb[ch][j];
                float* const slot = c.buffer.data() + c.index;
                const float output = *slot;
                // A one-pole low-pass in the feedback path: damp 0.2 keeps 0.8 of the new sample
                // and 0.2 of the previous state.
                c.last = (output * (1.0f - damp)) + (c.last * damp);
                JUCE_UNDENORMALISE (c.last);
                float temp = input + (c.last * fb);
                JUCE_UNDENORMALISE (temp);
                *slot = temp;
                advance (c);
                out[ch] += output;
            }
        }
        for (int j = 0; j < kAllPasses; ++j)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                Line& a = allPass[ch][j];
                float* const slot = a.buffer.data() + a.index;
                const float buffered = *slot;
                float temp = out[ch] + (buffered * 0.5f);
                JUCE_UNDENORMALISE (temp);
                *slot = temp;
                advance (a);
                // With an empty line, an input of 1 stores 1 and gives -1; one line length later
                // it returns as 1.
                out[ch] = buffered - out[ch];
            }
        }
        const float dry = dryGain.getNextValue();
        const float wet1 = wetGain1.getNextValue();
        const float wet2 = wetGain2.getNextValue();
        left[i] = out[0] * wet1 + out[1] * wet2 + left[i] * dry;
        right[i] = out[1] * wet1 + out[0] * wet2 + right[i] * dry;
    }
}
