// Reads a sample library image the way a load does: container, level and tuning,
// zones, and every stroke section's audio. Any crash, out-of-bounds read or undefined
// behaviour on arbitrary bytes is a fault.
#include "files/NsmpFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto info = nsmp::readInfo (data, size);
    if (! info.valid)
        return 0;

    double level = 0, detune = 0, noteLevel[128], noteDetune[128];
    nsmp::readGlobalLevelDetune (data, size, info, level, detune);
    nsmp::readPerNote (data, size, info, noteLevel, noteDetune);

    volatile std::size_t sink = nsmp::readZones (data, size, info).size();
    int k = 0;
    for (const auto& section : info.sections)
    {
        if (! nsmp::tagEndsWith (section, "stk"))
            continue;
        nsmp::Stroke stroke;
        if (nsmp::decodeStrokeSection (data, size, info, section, k++, stroke))
            sink = sink + stroke.pcm[0].size() + stroke.pcm[1].size() + stroke.marks.size();
    }
    (void) sink;
    return 0;
}
