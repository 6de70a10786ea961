#pragma once

#include "files/NpnoFile.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pianotune
{
// Measured tuning of one zone's recording, used by the string-resonance model.
struct Zone
{
    float cents = 0.0f;          // pitch offset from the nominal key, -39..39; 0 when not valid
    float inharmonicity = 0.0f;  // coefficient B; the root key's default when not valid
    bool valid = false;
};
} // namespace pianotune

// One decoded stroke (recording) of a piano.
struct PianoStroke
{
    npno::StrokeInfo info;
    std::vector<std::int16_t> pcm[2]; // info.frames samples per channel; pcm[1] empty for mono
    float gain = 1.0f;                // pcm * gain peaks at 1.0; 0 for a silent stroke
};

// One loaded piano. Built on a loader thread, then shared read-only with the audio
// thread through shared pointers; never modified after load() returns it.
struct PianoData
{
    juce::File file;                       // plain file, or bundle path + entry path
    npno::Header header;
    std::vector<PianoStroke> strokes;      // same index as header.strokes
    std::vector<pianotune::Zone> tuning;   // same index as header.zones

    // Maps, parses and decodes the file (on worker threads), then analyses the tuning.
    // Null with an error text on failure; null with the text untouched when cancelled.
    // An empty cancel test is never called.
    static std::unique_ptr<PianoData> load (const juce::File& file,
                                            std::atomic<float>& progress,
                                            const std::function<bool()>& cancelled,
                                            juce::String& error);

    // What load() plans with; the product uses the defaults. Tests set the CPU count to
    // check the worker count, and a thread limit to take the path where starting a
    // worker thread fails.
    struct LoadOptions
    {
        int logicalCpus = 0;                // 0: the machine's logical CPU count
        int threadLimit = 1 << 30;          // worker threads that may start before starting fails
        int* workersStarted = nullptr;      // receives the number of worker threads that ran
    };

    static std::unique_ptr<PianoData> load (const juce::File& file,
                                            std::atomic<float>& progress,
                                            const std::function<bool()>& cancelled,
                                            juce::String& error,
                                            const LoadOptions& options);

    // Decoding threads for a piano of the given stroke count: one per stroke, at most
    // one per logical CPU and never more than 12.
    static int workerCount (std::size_t strokes, int logicalCpus);

    // "Grand Bright (XL)": tidied name, then the tidied suffix in parentheses.
    juce::String displayName() const;
};
