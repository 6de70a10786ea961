// Parses any input as a piano file and decodes every stroke the parser accepts.
#include "files/NpnoFile.h"

// Input the parser rejects ends the run early; accepted input goes through both stroke decoders,
// then the zone and key lookups, with results discarded.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    npno::Header header;
    std::string error;

    if (! npno::parse (data, size, header, error))
        return 0;

    // Declared outside the loop, so each stroke decodes into buffers and a peak left by the one
    // before.
    std::vector<std::int32_t> out[2], scratch[2];
    std::vector<std::int16_t> left, right;
    std::int64_t peak = 0;
    for (const auto& stroke : header.strokes)
    {
        npno::decodeStroke (data, size, header, stroke, out, error);
        npno::decodeStroke16 (data, size, header, stroke, left, right, peak, scratch, error);
    }

    for (int zone = 0; zone < (int) header.zones.size(); ++zone)
    {
        npno::strokeForAttenuation (header, zone, 30.0, 0);
        npno::releaseStrokeFor (header, zone);
    }

    // Goes one step beyond both ends of the MIDI key range 0 to 127.
    for (int key = -1; key <= 128; ++key)
        header.zoneForKey (key);

    return 0;
}
