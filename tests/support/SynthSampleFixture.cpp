// Sample instruments built in memory for the synth.
#include "support/SynthSampleFixture.h"

#include <algorithm>
#include <cmath>

namespace testsupport
{
SampleStroke sineStroke (double frequency, double sampleRate, int frames, double amplitude, double phase)
{
    SampleStroke s;
    s.channels = 1;
    s.sampleRate = sampleRate;
    s.frames = frames;
    // A sample of 32767 times this gain is 1.0. The amplitude has to stay within that value, or
    // the rounded samples no longer fit 16 bits.
    s.gain = 1.0f / 32767.0f;
    s.pcm[0].resize ((size_t) frames);
    const double w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    for (int i = 0; i < frames; ++i)
        s.pcm[0][(size_t) i] = (std::int16_t) std::lround (amplitude * std::sin (w * i + phase));
    return s;
}

SampleStroke loopedSineStroke (double frequency, double sampleRate, int frames, double amplitude,
                               std::uint32_t loopStart, std::uint32_t loopEnd, double loopLevel)
{
    // Phase keeps its default of 0. The loop bounds are stored as given, without a check against
    // frames or the sine's period, so a seamless loop depends on the caller's choice of both.
    SampleStroke s = sineStroke (frequency, sampleRate, frames, amplitude);
    s.loop = true;
    s.loopStart = loopStart;
    s.loopEnd = loopEnd;
    s.loopLevel = loopLevel;
    return s;
}

// Needs a root key for each stroke, in ascending order, because each zone ends just below the next
// root. Roots 48 and 60 give the key ranges 0 to 59 and 60 to 127.
std::unique_ptr<SampleData> instrument (std::vector<SampleStroke> strokes, std::vector<int> rootKeys)
{
    auto data = std::make_unique<SampleData>();
    data->name = "Synthesized";
    data->strokes = std::move (strokes);
    const int count = (int) data->strokes.size();
    for (int i = 0; i < count; ++i)
    {
        SampleZone z;
        z.stroke = i;
        z.rootKey = rootKeys[(size_t) i];
        // The first zone reaches down to key 0, so keys below the first root still find a stroke.
        z.keyLow = i == 0 ? 0 : rootKeys[(size_t) i];
        z.keyHigh = i + 1 < count ? rootKeys[(size_t) i + 1] - 1 : 127;
        data->zones.push_back (z);
    }
    // The table spells out the zone for each key and velocity; velocity plays no part in the
    // choice. Without strokes it holds -1 throughout.
    for (int k = 0; k < 128; ++k)
        for (int v = 0; v < 128; ++v)
        {
            std::int16_t zone = -1;
            for (int i = 0; i < count; ++i)
                if (k >= data->zones[(size_t) i].keyLow && k <= data->zones[(size_t) i].keyHigh)
                    zone = (std::int16_t) i;
            data->zoneTable[k][v] = zone;
        }
    return data;
}
} // namespace testsupport
