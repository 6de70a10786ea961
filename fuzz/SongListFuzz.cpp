// Reads any input as the song list, and selects its songs.
#include "FuzzHome.h"
#include "processor/SongStore.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzzhome::folder();
    if (! fuzzhome::writeInput (SongStore::file(), data, size))
        return 0;
    volatile int sink = 0;
    for (const auto& song : SongStore::load())
        sink = sink + song.program.flatIndex() + song.transpose + song.name.length();
    (void) sink;
    return 0;
}
