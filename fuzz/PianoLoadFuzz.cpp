// Loads any input as a piano file the way a piano loader does: mapped, parsed, every
// stroke decoded on worker threads, the tuning analysed.
#include "FuzzHome.h"
#include "files/PianoData.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = fuzzhome::folder().getChildFile ("Input.npno");
    if (! fuzzhome::writeInput (file, data, size))
        return 0;
    std::atomic<float> progress { 0.0f };
    juce::String error;
    auto piano = PianoData::load (file, progress, {}, error);
    if (piano != nullptr)
    {
        volatile auto sink = piano->displayName().length() + piano->tuning.size();
        (void) sink;
    }
    return 0;
}
