// Opens any input as a pad audio file and reads it as the pad streams do: from the
// start, from a position in the middle, and past the end.
#include "files/SndfileFormat.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static SndfileAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (data, size, false), true));
    if (reader == nullptr)
        return 0;

    static juce::AudioBuffer<float> buffer (2, 4096);
    const bool stereo = reader->numChannels > 1;
    // A bounded amount per input, whatever length the file claims.
    for (juce::int64 start = 0; start < juce::jmin<juce::int64> (reader->lengthInSamples, 1 << 16); start += 4096)
        reader->read (&buffer, 0, 4096, start, true, stereo);
    reader->read (&buffer, 0, 4096, reader->lengthInSamples / 2, true, stereo);
    reader->read (&buffer, 0, 4096, reader->lengthInSamples - 100, true, stereo);
    return 0;
}
