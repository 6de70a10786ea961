// A decoded sample instrument and its loading.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One decoded stroke of a Nord Sample Library instrument.
struct SampleStroke
{
    std::vector<std::int16_t> pcm[2]; // samples per channel; pcm[1] empty for mono
    std::int32_t channels = 1;
    double sampleRate = 44100.0;
    float gain = 0.0f;                // pcm * gain: the loudest stroke peaks at 0.5
    std::int32_t frames = 0;          // length of pcm[0]
    bool loop = false;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;
    double loopLevel = 0.0;           // decay inside the loop, dB per second
};

struct SampleZone
{
    std::int32_t stroke = 0; // index into SampleData::strokes
    std::int32_t rootKey = 60;
    std::int32_t keyLow = 0;
    std::int32_t keyHigh = 127;
    std::int32_t velocityLow = 0;
    std::int32_t velocityHigh = 127;
};

// One loaded sample instrument. Built on a loader thread, then shared read-only with
// the audio thread through shared pointers; never modified after load() returns it.
struct SampleData
{
    juce::File file;
    juce::String name;
    juce::String info;
    std::vector<SampleStroke> strokes;
    std::vector<SampleZone> zones;
    double noteLevelDb[128] {};
    double noteDetuneCents[128] {};
    double levelDb = 0.0;
    double detuneCents = 0.0;
    std::int16_t zoneTable[128][128]; // [key][velocity] -> zone index, -1 without zones

    SampleData()
    {
        for (auto& row : zoneTable)
            for (auto& z : row)
                z = -1;
    }

    // Null with an error text on failure; null with the text untouched when cancelled.
    static std::unique_ptr<SampleData> load (const juce::File& file,
                                             std::atomic<float>& progress,
                                             const std::function<bool()>& cancelled,
                                             juce::String& error);
};
