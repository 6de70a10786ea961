// Synthesized Nord Sample Library files for tests and benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Synthesizes sample library files for tests and benchmarks: file headers of every
// layout, sections, zone-map records of every map version, and stroke sections with
// real predictive-coded audio, so that decoded samples can be compared exactly.
namespace testsupport::nsmpw
{
using Bytes = std::vector<std::uint8_t>;

// Big-endian field writes; the vector grows as needed.
void put8 (Bytes& b, size_t at, std::uint32_t v);
void put16 (Bytes& b, size_t at, std::uint32_t v);
void put24 (Bytes& b, size_t at, std::uint32_t v);
void put32 (Bytes& b, size_t at, std::uint32_t v);
void append (Bytes& b, const Bytes& more);

//==============================================================================
enum class Coding
{
    samples4, // 4-byte headers, samples interleaved across blocks (generation 3)
    words4,   // 4-byte headers, words interleaved per block (generation 4)
    samples3  // 3-byte headers, samples interleaved (legacy files)
};

struct Stream
{
    Bytes bytes;
    std::vector<std::uint32_t> blockPositions; // each data block's header position, in header units
    std::vector<std::uint64_t> blockSamples;   // samples of all channels before each block
};

struct StreamSpec
{
    Coding coding = Coding::samples4;
    int channels = 1;
    int order = 2;            // predictor order of every block (0..7)
    int firstOrder = -1;      // order of the first block; -1: same as order
    int framesPerBlock = 256;
    bool mark = true;         // set the mark bit on every data block
    bool endMarker = true;    // close the stream with an end header
};

// Codes pcm[0] (and pcm[1] for stereo) with the smallest sample width per block.
// Throws std::runtime_error when a residual needs more than 16 bits.
Stream encode (const std::vector<std::int32_t> (&pcm)[2], const StreamSpec& spec);

// Raw block header value (the 24 bits after the ignored byte of 4-byte headers).
std::uint32_t blockHeader (std::uint32_t n, std::uint32_t order, std::uint32_t width, bool mark, bool flag = false);

//==============================================================================
struct StrokeFields
{
    std::uint32_t id = 1;
    std::uint32_t rootKey = 60;
    std::uint32_t rate = 44100;
    std::uint32_t hint = 1;
    std::uint32_t gain = 0;        // u24, x 2^-20; 0 means 1.0
    std::uint32_t loop[4] {};      // stream positions L1..L4
    std::int32_t loopLevel = 0;    // s24
};

// Stroke section data: the fixed fields, 0xFF filler up to streamOffset, the stream,
// then `trailing` zero bytes.
Bytes strokeData (const StrokeFields& fields, const Bytes& stream, size_t streamOffset, size_t trailing = 0);

//==============================================================================
enum class Layout
{
    marker44, // "NSMP" marker section at 44, 12-byte headers
    marker24, // "NSMP" marker section at 24, 12-byte headers
    nws24,    // "NWS" marker section at 24, 9-byte headers
    plain44   // sections from 44, 9-byte headers for generations 1 and 2, else 12
};

struct SectionSpec
{
    std::string tag;        // 4 characters for 12-byte headers, the last 3 are used for 9-byte ones
    std::uint32_t version = 0;
    Bytes data;
};

bool nineByteHeaders (Layout layout, std::uint32_t version);
Bytes file (std::uint32_t version, Layout layout, const std::vector<SectionSpec>& sections);

// Name section data: a zero byte, then the name.
Bytes hdrData (const std::string& name);

// Map section start: global level (u24) and detune (s24).
Bytes mapHead (std::uint32_t level = 1u << 20, std::int32_t detune = 0);

//==============================================================================
// Zone-map records.
Bytes record16 (int root, int keyA, int keyB, std::uint32_t id, int velocityA, int velocityB);
Bytes groupHeader (int root, int upper, int lower, int entries);
Bytes groupEntry (std::uint32_t id, int velocityA, int velocityB);
Bytes codec2Record (int id, int key);  // accepted through bytes 8, 9 = 0, 1
Bytes codec3Record (int key, std::uint32_t id);
Bytes legacy15Record (std::uint32_t id, int key);
Bytes legacy12Record (std::uint32_t id, std::uint32_t key);

//==============================================================================
// A whole instrument with default choices: generation 4 codes words, 3 and legacy
// files code samples; streams at offset 96 (newer) or 60 (legacy); order-2 blocks,
// every block marked.
struct InstrumentStroke
{
    StrokeFields fields;
    std::vector<std::int32_t> pcm[2];
    int channels = 1;
    int loopBlocks[4] = { -1, -1, -1, -1 }; // block indices for L1..L4; -1 leaves the loop 0
    int framesPerBlock = 256;
};

struct Instrument
{
    std::uint32_t version = 305;       // 305, 405, or 120 / 200 for legacy files
    std::string name = "Test Strings";
    std::uint32_t mapVersion = 15;
    Bytes mapData = mapHead();         // empty: no map section
    std::vector<InstrumentStroke> strokes;
};

Bytes instrument (const Instrument& instrument);
} // namespace testsupport::nsmpw
