// The master chain: global effects, EQ, reverb, drone pads, volume and limiter.
#include "processor/PluginProcessor.h"

#include "engines/dsp/Shortcuts.h"

void CorradoProcessor::processMasterChain (juce::AudioBuffer<float>& buffer, int n)
{
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    masterFx.processModAndDelay (left, right, n);
    masterFx.processAmp (left, right, n);

    juce::dsp::AudioBlock<float> block (buffer);
    auto stereo = block.getSubsetChannelBlock (0, 2).getSubBlock (0, (size_t) n);
    juce::dsp::ProcessContextReplacing<float> context (stereo);
    StereoIir* const bands[3] = { &eqLow, &eqMid, &eqHigh };
    for (int b = 0; b < 3; ++b)
    {
        if (shortcuts::enabled() && eqPassesThrough[b] && eqStateZero[b])
            continue;
        bands[b]->process (context);
        eqStateZero[b] = false;
    }

    masterFx.processComp (left, right, n);

    processReverb (left, right, n);

    // The pads join after the reverb: they bypass the master effects, EQ and reverb
    // but pass the volume and the limiter.
    dronePad.process (left, right, n);

    volumeRamp.applyGain (buffer, n);

    outputVavov.process (left, right, n);
}

namespace
{
// Below this (-120 dBFS) a reverb tail with no input is over.
constexpr float kReverbFloor = 1.0e-6f;
// A tail with no input that is below this (-60 dBFS) and no longer decays is the
// reverb's rounding, not sound.
constexpr float kStalledTail = 1.0e-3f;
} // namespace

void CorradoProcessor::processReverb (float* left, float* right, int n)
{
    const float target = global (gRevOn) > 0.5f ? 1.0f : 0.0f;
    if (lastReverbMix <= 0.0f || (target == 0.0f && reverbLevel <= 0.0f))
        return;
    const float step = 1.0f / (0.02f * (float) sampleRate);
    const int capacity = (int) reverbIn[0].size();
    const int ringLength = (int) preDelayLine[0].size();
    if (capacity <= 0 || ringLength <= 0)
        return;

    float* wetL = reverbIn[0].data();
    float* wetR = reverbIn[1].data();
    for (int offset = 0; offset < n; offset += capacity)
    {
        const int c = juce::jmin (capacity, n - offset);
        float* outL = left + offset;
        float* outR = right + offset;
        const int P = juce::jmin (preDelaySamples.load (std::memory_order_relaxed), ringLength - 1);
        const int M = ringLength;
        const bool spring = lastReverbType == 0;

        for (int i = 0; i < c; ++i)
        {
            float x[2] = { outL[i], outR[i] };
            if (P >= 1)
            {
                // (write + M - P) mod M, for 0 < P < M, without a division per sample.
                const int read = preDelayWrite >= P ? preDelayWrite - P : preDelayWrite + M - P;
                for (int ch = 0; ch < 2; ++ch)
                {
                    preDelayLine[ch][(size_t) preDelayWrite] = x[ch];
                    x[ch] = preDelayLine[ch][(size_t) read];
                }
                preDelayWrite = preDelayWrite + 1 < M ? preDelayWrite + 1 : 0;
            }
            if (spring)
            {
                for (int ch = 0; ch < 2; ++ch)
                {
                    float y = toneFilters[2 + ch].process (toneFilters[ch].process (x[ch]));
                    float* states = diffuserState + ch * 16;
                    for (int k = 0; k < 16; ++k)
                    {
                        const float in = y;
                        y = states[k] - 0.62f * in;
                        states[k] = in + 0.62f * y;
                    }
                    x[ch] = y;
                }
            }
            wetL[i] = x[0];
            wetR[i] = x[1];
        }

        // The framework's reverb rounds its feedback to the precision of 0.1 to keep
        // denormals away, so a tail with nothing going in stops decaying and circles for
        // ever, between about -125 and -95 dBFS depending on the room. A real tail of
        // these rooms falls by 6 dB or more each second: once the input has been silent
        // for whole seconds and the tail has fallen less than 3 dB in the last one (or
        // lies below -120 dBFS), it is over, and it is cleared as when the reverb is
        // switched off, so the output settles to exact zeros.
        bool silentIn = true;
        for (int i = 0; i < c && silentIn; ++i)
            silentIn = wetL[i] == 0.0f && wetR[i] == 0.0f;

        reverb.processStereo (wetL, wetR, c);

        if (! silentIn)
        {
            reverbQuietSamples = 0;
            reverbWindowPeak = 0.0f;
            reverbLastWindowPeak = -1.0f;
        }
        else
        {
            reverbWindowPeak = juce::jmax (reverbWindowPeak, juce::FloatVectorOperations::findMaximum (wetL, c),
                                           -juce::FloatVectorOperations::findMinimum (wetL, c),
                                           juce::jmax (juce::FloatVectorOperations::findMaximum (wetR, c),
                                                       -juce::FloatVectorOperations::findMinimum (wetR, c)));
            reverbQuietSamples += c;
            if (reverbQuietSamples >= (int) sampleRate)
            {
                const bool stalled = reverbLastWindowPeak >= 0.0f && reverbWindowPeak < kStalledTail
                                  && reverbWindowPeak >= 0.7f * reverbLastWindowPeak;
                if (reverbWindowPeak < kReverbFloor || stalled)
                {
                    reverb.reset();
                    std::fill (wetL, wetL + c, 0.0f);
                    std::fill (wetR, wetR + c, 0.0f);
                    reverbLastWindowPeak = -1.0f;
                }
                else
                {
                    reverbLastWindowPeak = reverbWindowPeak;
                }
                reverbQuietSamples = 0;
                reverbWindowPeak = 0.0f;
            }
        }

        const bool shaped = lastReverbTone != 1;
        for (int i = 0; i < c; ++i)
        {
            const float g = reverbLevel;
            float wl = wetL[i], wr = wetR[i];
            if (shaped)
            {
                wl = toneFilters[4].process (wl);
                wr = toneFilters[5].process (wr);
            }
            const float dry = 1.0f - (1.0f - reverbGain) * g;
            outL[i] = dry * outL[i] + g * wl;
            outR[i] = dry * outR[i] + g * wr;
            reverbLevel = target > g ? juce::jmin (g + step, target) : juce::jmax (g - step, target);
        }
    }

    if (reverbLevel <= 0.0f)
    {
        reverb.reset();
        for (auto& line : preDelayLine)
            std::fill (line.begin(), line.end(), 0.0f);
        std::fill (std::begin (diffuserState), std::end (diffuserState), 0.0f);
    }
}
