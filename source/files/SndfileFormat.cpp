// The pad-file reader over the decoder library, reading from the framework's streams.
#include "files/SndfileFormat.h"

#include <sndfile.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// The library reads through these; the user data is the framework's stream.
sf_count_t streamLength (void* user)
{
    return (sf_count_t) static_cast<juce::InputStream*> (user)->getTotalLength();
}

sf_count_t streamSeek (sf_count_t offset, int whence, void* user)
{
    auto* in = static_cast<juce::InputStream*> (user);
    juce::int64 target = offset;
    if (whence == SEEK_CUR)
        target += in->getPosition();
    else if (whence == SEEK_END)
        target += in->getTotalLength();
    if (target < 0)
        return -1;
    in->setPosition (target);
    return (sf_count_t) in->getPosition();
}

sf_count_t streamRead (void* destination, sf_count_t count, void* user)
{
    if (count <= 0)
        return 0;
    const auto n = (int) std::min<sf_count_t> (count, std::numeric_limits<int>::max());
    const auto got = static_cast<juce::InputStream*> (user)->read (destination, n);
    return got > 0 ? (sf_count_t) got : 0;
}

sf_count_t streamWrite (const void*, sf_count_t, void*) { return 0; }

sf_count_t streamTell (void* user)
{
    return (sf_count_t) static_cast<juce::InputStream*> (user)->getPosition();
}

SF_VIRTUAL_IO& virtualIo()
{
    static SF_VIRTUAL_IO io { streamLength, streamSeek, streamRead, streamWrite, streamTell };
    return io;
}

class SndfileReader : public juce::AudioFormatReader
{
public:
    SndfileReader (juce::InputStream* in, SNDFILE* f, const SF_INFO& info)
        : juce::AudioFormatReader (in, "Pad audio"), file (f), channels (info.channels)
    {
        sampleRate = (double) info.samplerate;
        numChannels = (unsigned int) info.channels;
        lengthInSamples = (juce::int64) info.frames;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    ~SndfileReader() override { sf_close (file); }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;

        if (startSampleInFile != position)
        {
            if (sf_seek (file, (sf_count_t) startSampleInFile, SEEK_SET) < 0)
            {
                position = -1;
                clear (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
                return false;
            }
            position = startSampleInFile;
        }

        // In pieces of a bounded size, whatever the channel count says.
        const int perPiece = std::max (1, kScratchFloats / channels);
        scratch.resize ((size_t) perPiece * (size_t) channels);
        int done = 0;
        while (done < numSamples)
        {
            const int want = std::min (perPiece, numSamples - done);
            const auto got = (int) sf_readf_float (file, scratch.data(), want);
            if (got <= 0)
                break;
            for (int c = 0; c < numDestChannels; ++c)
            {
                if (destChannels[c] == nullptr)
                    continue;
                auto* out = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + done;
                if (c < channels)
                    for (int i = 0; i < got; ++i)
                        out[i] = scratch[(size_t) (i * channels + c)];
                else
                    std::fill (out, out + got, 0.0f);
            }
            done += got;
            position += got;
        }

        // A file shorter than it said reads as silence where its audio ends.
        if (done < numSamples)
            clear (destChannels, numDestChannels, startOffsetInDestBuffer + done, numSamples - done);
        return true;
    }

private:
    static constexpr int kScratchFloats = 1 << 16;

    static void clear (int* const* dest, int numDest, int offset, int count)
    {
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                std::fill_n (reinterpret_cast<float*> (dest[c]) + offset, count, 0.0f);
    }

    SNDFILE* const file;
    const int channels;
    juce::int64 position = 0;
    std::vector<float> scratch;
};
} // namespace

SndfileAudioFormat::SndfileAudioFormat()
    : juce::AudioFormat ("Pad audio", juce::StringArray { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3" })
{
}

juce::AudioFormatReader* SndfileAudioFormat::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;

    SF_INFO info {};
    SNDFILE* file = sf_open_virtual (&virtualIo(), SFM_READ, &info, stream);
    const bool usable = file != nullptr && info.channels > 0 && info.samplerate > 0 && info.frames >= 0;
    if (! usable)
    {
        if (file != nullptr)
            sf_close (file);
        if (deleteStreamIfOpeningFails)
            delete stream;
        return nullptr;
    }
    // The library keeps its own scale: floats of full scale 1.0 for every encoding.
    sf_command (file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    return new SndfileReader (stream, file, info);
}

void registerPadFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new SndfileAudioFormat(), true);
   #if JUCE_MAC || JUCE_IOS
    formats.registerFormat (new juce::CoreAudioFormat(), false);
   #endif
}
