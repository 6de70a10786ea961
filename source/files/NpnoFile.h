// Nord Piano Library files (.npno): header, key map, zones and strokes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Nord Piano Library files (.npno): header, key map, zones and stroke directory,
// read from a complete in-memory image. Nothing here touches the file system or
// throws for bad data: parse() returns false with a message instead.
namespace npno
{
struct Zone
{
    std::int32_t id = 0;       // zone ID 1..127; the engine takes id + 4 as the root key
    std::int32_t lowKey = 0;   // lowest MIDI key whose key-map byte holds this ID
    std::int32_t highKey = 0;  // highest such key
};

struct StrokeInfo
{
    std::int32_t index = 0;        // position in the directory
    std::int32_t group = 0;        // zone (index into Header::zones)
    std::int32_t kind = 0;         // 0 normal, 1 pedal-down set, 2 release (3 kept as read)
    bool release = false;          // kind == 2
    double attenuation = 0.0;      // tenths of a dB, 0 = loudest layer
    std::uint32_t frames = 0;      // frames per channel
    std::uint64_t dataOffset = 0;  // absolute file offset of the first coded block
    std::int32_t blocks = 0;       // number of coded blocks
    std::int32_t history[2][4] {}; // predictor history per channel, newest first
    bool loopValid = false;
    std::uint32_t loopStart = 0;
    std::uint32_t loopLength = 0;
    double loopGain = 1.0;         // linear, 1.0 when there is no valid loop
    std::int32_t damper[2] {};     // 0..255 as read; 0 means "use the engine's default"
};

// What a stroke's decoded recording depends on: strokes with equal data decode to the
// same samples, so a reader may decode them once.
struct StrokeData
{
    std::uint64_t dataOffset = 0;
    std::int32_t blocks = 0;
    std::uint32_t frames = 0;
    std::int32_t history[2][4] {};

    static StrokeData of (const StrokeInfo& stroke);
    bool operator< (const StrokeData& other) const;
};

struct Header
{
    std::string name;        // text before the first '#', trailing blanks removed; "Piano" if empty
    std::string nameSuffix;  // text after the first '#'
    std::string versionText; // "1.05"
    std::int32_t version = 0;
    std::int32_t cnspOffset = -1;
    std::int32_t format = 0;      // below 1124 the attenuation bytes count in steps of 5
    std::int32_t channels = 1;
    std::int32_t blockWords = 0;  // size of one coded block in 16-bit words
    std::int32_t firstUndampedKey = 109;
    std::int32_t keyZone[128];    // zone ID per MIDI key, -1 for none
    std::vector<Zone> zones;      // by ascending ID; a zone's index is its group number
    std::vector<StrokeInfo> strokes;

    Header()
    {
        for (auto& z : keyZone)
            z = -1;
    }

    // Index into zones of the first zone whose key range holds the key, else -1.
    // Audio thread: scans only, never allocates.
    int zoneForKey (int key) const;
};

// Resets the header to its defaults, then reads the image. False with a message on
// the first failing check. Among the checks: the recordings of the strokes, each
// different stretch of data counted once, decode to no more than the coded data can
// hold (16 bytes of samples per byte at the narrowest sample width), so a small file
// that points many strokes at overlapping data cannot ask for gigabytes.
bool parse (const std::uint8_t* data, std::size_t size, Header& header, std::string& error);

// Attenuation (tenths of a dB, 0..200) that a shaped velocity 0..127 asks for.
double touchAttenuation (double velocity);

// Directory index of the stroke of the zone and kind whose attenuation is nearest;
// -1 when the zone has no stroke of that kind. Audio thread safe.
int strokeForAttenuation (const Header& header, int zone, double attenuation, int kind);

// Directory index of the zone's first release stroke, or -1.
int releaseStrokeFor (const Header& header, int zone);

// Decodes one stroke into 32-bit samples per channel (out[1] empty for mono).
// Reentrant; never reads outside the image.
bool decodeStroke (const std::uint8_t* data, std::size_t size, const Header& header,
                   const StrokeInfo& stroke, std::vector<std::int32_t> (&out)[2], std::string& error);

// Decodes one stroke into 16-bit samples per channel (right empty for mono), with the
// magnitude of its largest 32-bit sample. A peak of 32768 or more means that some
// samples did not fit 16 bits and were cut short: decode such a stroke with
// decodeStroke. scratch is working room that the caller may keep from stroke to
// stroke. Reentrant; never reads outside the image.
bool decodeStroke16 (const std::uint8_t* data, std::size_t size, const Header& header, const StrokeInfo& stroke,
                     std::vector<std::int16_t>& left, std::vector<std::int16_t>& right, std::int64_t& peak,
                     std::vector<std::int32_t> (&scratch)[2], std::string& error);
} // namespace npno
