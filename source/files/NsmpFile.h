// Nord Sample Library files (.nsmp, .nsmp3, .nsmp4): container, zones and strokes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Nord Sample Library files (.nsmp, .nsmp3, .nsmp4): a chain of tagged sections
// behind a small header, read from a complete in-memory image. Nothing here touches
// the file system or throws for bad data: damaged input gives an invalid Info, an
// empty list or false, and every read stays inside the image.
namespace nsmp
{
struct Section
{
    std::string tag;           // four characters; 9-byte headers read as '.' + three
    std::uint32_t version = 0;
    std::uint32_t length = 0;  // data bytes
    std::uint64_t start = 0;   // file offset of the data
    std::uint64_t end = 0;     // start + length, never past the image
};

struct Info
{
    bool valid = false;        // magic and file type matched
    bool legacy = false;       // 9-byte section headers
    std::int32_t generation = 0; // version / 100, 0 for the undefined version 65535
    std::int32_t version = 0;
    std::string name;          // from the "hdr" section, empty when absent
    std::string versionText;   // "4.05", or "120" / "undefined" for legacy files
    std::vector<Section> sections; // file order
    std::int32_t strokeCount = 0;  // sections whose tag ends with "stk"
};

// Checks the image and lists its sections; an image that is not a sample file gives
// an Info with valid false and everything else empty.
Info readInfo (const std::uint8_t* data, std::size_t size);

// Global level in dB and detune in cents from the map section; both 0 without one.
void readGlobalLevelDetune (const std::uint8_t* data, std::size_t size, const Info& info,
                            double& levelDb, double& detuneCents);

// Per-note level (dB) and detune (cents) by MIDI note; all 0 when the file carries no
// per-note table.
void readPerNote (const std::uint8_t* data, std::size_t size, const Info& info,
                  double (&levelDb)[128], double (&detuneCents)[128]);

// True for a section whose tag ends with the suffix (e.g. "stk").
bool tagEndsWith (const Section& section, const char* suffix);

//==============================================================================
// One zone as the map stores it. Ranges may come in either order and are not
// clamped here: whoever plays from them must clamp.
struct Zone
{
    std::int32_t velocityA = 0;
    std::int32_t velocityB = 0;
    std::int32_t keyA = 0;
    std::int32_t keyB = 0;
    std::int32_t rootKey = 0;
    std::int32_t extra[3] {};  // carried along, unread
    std::int32_t strokeId = 0; // as in the stroke section's header
};

// The zones of the map section, by the layout its version and the file's generation
// call for; empty when no layout fits. Linear in the map's size.
std::vector<Zone> readZones (const std::uint8_t* data, std::size_t size, const Info& info);

//==============================================================================
struct Mark
{
    std::uint32_t position = 0; // block header's distance from the stream start, in header units
    std::uint64_t samples = 0;  // samples of all channels before the block
    bool flag = false;
};

struct Stroke
{
    std::int32_t index = 0;
    std::uint32_t id = 0;
    std::int32_t channels = 1;
    std::int32_t sampleRate = 35002; // Hz
    std::int32_t rootKey = 60;
    double gain = 1.0;               // linear
    bool loopValid = false;
    std::uint32_t loopStart = 0;     // frames
    std::uint32_t loopEnd = 0;       // frames (the length of channel 0)
    bool loopOn = false;
    std::uint32_t loopMid = 0;       // frames
    double loopLevel = 0.0;
    std::vector<std::int32_t> pcm[2]; // pcm[1] only for stereo
    std::vector<Mark> marks;
};

// Finds and decodes the audio of one "stk" section. False when no decode is accepted
// (the stroke is then left untouched) or when the cancel test, asked between
// candidate decodes, says yes. An empty cancel test is never called.
bool decodeStrokeSection (const std::uint8_t* data, std::size_t size, const Info& info,
                          const Section& section, int strokeIndex, Stroke& stroke,
                          const std::function<bool()>& cancelled = {});
} // namespace nsmp
