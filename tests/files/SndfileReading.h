// Readers of pad files through the decoder library, for the file tests.
#pragma once

#include "files/SndfileFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace sndfiletest
{
inline std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
{
    SndfileAudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (new juce::FileInputStream (file), true));
}

// A reader that takes the file for longer than any MP3 of its size can be, so that reads
// go on until the decoder meets the end, which then sets the length it holds.
inline std::unique_ptr<juce::AudioFormatReader> openToItsEnd (const juce::File& file)
{
    auto reader = open (file);
    if (reader != nullptr)
        reader->lengthInSamples = file.getSize() * 12; // 1152 samples take 96 bytes at the least
    return reader;
}

// The frames the file holds, decoded from its start to its end; -1 when it does not open.
inline juce::int64 decodedLength (const juce::File& file)
{
    auto reader = openToItsEnd (file);
    if (reader == nullptr)
        return -1;
    juce::AudioBuffer<float> b ((int) reader->numChannels, 65536);
    for (juce::int64 at = 0; at < reader->lengthInSamples; at += 65536)
        reader->read (&b, 0, 65536, at, true, true);
    return reader->lengthInSamples;
}
} // namespace sndfiletest
