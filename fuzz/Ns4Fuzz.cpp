// Decodes each input as an NS4 program image and reads every field as raw value,
// text and number, as the dump tool does, then translates it as the import does.
#include "ns4/Ns4Program.h"
#include "ns4/Ns4Tables.h"
#include "ns4/Ns4Translate.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const ns4::Program program (data, size);
    double sink = 0.0;
    for (int i = 0; i < ns4gen::fieldCount; ++i)
    {
        const auto& f = ns4gen::fields[i];
        for (int k = -1; k <= f.instances; ++k)
        {
            sink += (double) program.raw (f.section, f.name, k);
            sink += (double) program.text (f.section, f.name, k).length();
            sink += program.number (f.section, f.name, k);
        }
    }
    // Arbitrary ranges straight from the input, also ones that run past its end.
    if (size >= 4)
        sink += (double) ns4::readBits (data, size, (int) data[0] * 64 + data[1], (int) data[0] * 64 + data[1] + (data[2] & 63) - 16);
    const auto translated = ns4::translate (data, size, "Fuzz");
    sink += translated.notes.size() + (translated.program != nullptr ? translated.program->getNumChildElements() : 0);
    volatile double keep = sink;
    (void) keep;
    return 0;
}
