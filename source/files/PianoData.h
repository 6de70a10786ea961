// A decoded piano with its strokes and tuning, and its loading.
#pragma once

#include "files/NpnoFile.h"

#include <juce_core/juce_core.h>

#include <array>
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

// One decoded stroke (recording) of a piano. Strokes whose directory entries name the
// same coded data play one decoded recording together: a piano file can point any
// number of strokes at one stretch of data, and each copy would cost the full decoded
// size again.
struct PianoStroke
{
    using Channels = std::array<std::vector<std::int16_t>, 2>;

    npno::StrokeInfo info;
    // The two channels of the recording this stroke plays, its own or one it shares:
    // info.frames samples per channel, pcm[1] empty for mono. Read as pcm[0], pcm[1].
    std::vector<std::int16_t>* pcm;
    float gain = 1.0f; // pcm * gain peaks at 1.0; 0 for a silent stroke

    PianoStroke();
    PianoStroke (const npno::StrokeInfo& strokeInfo, Channels channels = {}, float strokeGain = 1.0f);
    // A copy has a recording of its own; a move hands the recording on.
    PianoStroke (const PianoStroke& other);
    PianoStroke (PianoStroke&& other) noexcept;
    PianoStroke& operator= (const PianoStroke& other);
    PianoStroke& operator= (PianoStroke&& other) noexcept;

    // From now on plays the recording of `other` (shared, not copied), with its gain.
    void shareRecordingOf (const PianoStroke& other);
    bool sharesRecordingWith (const PianoStroke& other) const { return recording == other.recording; }

private:
    std::shared_ptr<Channels> recording;
};

// One loaded piano. Built on a loader thread, then shared read-only with the audio
// thread through shared pointers; never modified after load() returns it.
struct PianoData
{
    juce::File file;                       // plain file, or bundle path + entry path
    npno::Header header;
    std::vector<PianoStroke> strokes;      // same index as header.strokes; equal data shared
    std::vector<pianotune::Zone> tuning;   // same index as header.zones

    // Maps, parses and decodes the file (on worker threads), then analyses the tuning.
    // Strokes that name the same coded data are decoded once and share the recording.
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
