// Loads any input as a sample file the way a sample loader does.
#include "FuzzHome.h"
#include "files/SampleData.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = fuzzhome::folder().getChildFile ("Input.nsmp4");
    if (! fuzzhome::writeInput (file, data, size))
        return 0;
    std::atomic<float> progress { 0.0f };
    juce::String error;
    auto sample = SampleData::load (file, progress, {}, error);
    if (sample != nullptr)
    {
        volatile auto sink = sample->name.length() + sample->info.length();
        (void) sink;
    }
    return 0;
}
