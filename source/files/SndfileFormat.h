// Pad audio files read through the decoder library behind the framework's reader interface.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Pad audio files (WAV, AIFF, FLAC, Ogg Vorbis, MP3) read through a decoder library that
// is built and fuzzed for files from anywhere, behind the framework's reader interface:
// the framework's own readers trust lengths in the file (a chunk length becomes an
// allocation, a short MP3 writes past its buffers). Read only.
class SndfileAudioFormat : public juce::AudioFormat
{
public:
    SndfileAudioFormat();

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    // A reader for any stream the library recognises by its content, whatever the
    // name; null (and the stream deleted when asked) for anything else.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;
};

// Gives a format manager the readers of pad files: the one above, then on macOS the
// system's decoder for the forms it alone reads (.m4a, .caf).
void registerPadFormats (juce::AudioFormatManager& formats);
