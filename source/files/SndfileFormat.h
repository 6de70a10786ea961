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

// What a pad reader may still have to do after it opened before a stream can play from
// a frame: learn the length of a compressed file that does not state it, and find the way
// to a frame far into a file that can only be walked frame by frame. Opening reads only
// the start of the file, so a check that a file opens never waits for this; the thread
// that streams does it in steps of bounded length, serving other streams, taking new
// requests and stopping between them. A reader without such work is not one of these.
class PadReaderSteps
{
public:
    virtual ~PadReaderSteps() = default;

    // True once the reader's lengthInSamples is the file's own, not an estimate.
    virtual bool lengthKnown() const = 0;
    // Walks on through the file for about `budgetMs`; true once the length is known.
    virtual bool learnLength (double budgetMs) = 0;
    // Walks on towards `frame` for about `budgetMs`; true once a read from `frame`
    // starts at once, or the file turned out to end before it (lengthInSamples then
    // says where).
    virtual bool reach (juce::int64 frame, double budgetMs) = 0;
};

// Gives a format manager the readers of pad files: the one above, then on macOS the
// system's decoder for the forms it alone reads (.m4a, .caf).
void registerPadFormats (juce::AudioFormatManager& formats);
