// The pad-file reader over the decoder library, reading from the framework's streams.
#include "files/SndfileFormat.h"

#include <mpg123.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Both decoders read through the framework's streams: a seek to an offset from the start,
// the position or the end, giving the new position (-1 when it cannot be reached), and a
// read of up to `count` bytes, giving the bytes read (0 at the end).
juce::int64 seekStream (juce::InputStream& in, juce::int64 offset, int whence)
{
    juce::int64 target = offset;
    if (whence == SEEK_CUR)
        target += in.getPosition();
    else if (whence == SEEK_END)
        target += in.getTotalLength();
    if (target < 0 || ! in.setPosition (target))
        return -1;
    return in.getPosition();
}

juce::int64 readStream (juce::InputStream& in, void* destination, juce::int64 count)
{
    if (count <= 0)
        return 0;
    const auto got = in.read (destination, (int) std::min<juce::int64> (count, std::numeric_limits<int>::max()));
    return got > 0 ? got : 0;
}

// The library reads through these; the user data is the framework's stream.
sf_count_t streamLength (void* user)
{
    return (sf_count_t) static_cast<juce::InputStream*> (user)->getTotalLength();
}

sf_count_t streamSeek (sf_count_t offset, int whence, void* user)
{
    return (sf_count_t) seekStream (*static_cast<juce::InputStream*> (user), (juce::int64) offset, whence);
}

sf_count_t streamRead (void* destination, sf_count_t count, void* user)
{
    return (sf_count_t) readStream (*static_cast<juce::InputStream*> (user), destination, (juce::int64) count);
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

// A reader over a decoder that gives interleaved float frames; the decoders differ only
// in how they seek and read.
class InterleavedReader : public juce::AudioFormatReader
{
public:
    InterleavedReader (juce::InputStream* in, int numChannels, double rate, juce::int64 frames)
        : juce::AudioFormatReader (in, "Pad audio"), channels (numChannels)
    {
        sampleRate = rate;
        this->numChannels = (unsigned int) numChannels;
        lengthInSamples = frames;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;

        if (startSampleInFile != position)
        {
            if (! seekTo (startSampleInFile))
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
            const int got = std::min (want, readInterleaved (scratch.data(), want));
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

protected:
    virtual bool seekTo (juce::int64 frame) = 0;
    // Up to `frames` frames into `out`; 0 or less at the end or on an error.
    virtual int readInterleaved (float* out, int frames) = 0;

    // The decoder was moved by other means: the next read starts at `frame` without a
    // seek, or seeks first when `frame` is -1.
    void decoderAt (juce::int64 frame) noexcept { position = frame; }

    const int channels;

private:
    static constexpr int kScratchFloats = 1 << 16;

    static void clear (int* const* dest, int numDest, int offset, int count)
    {
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                std::fill_n (reinterpret_cast<float*> (dest[c]) + offset, count, 0.0f);
    }

    juce::int64 position = 0;
    std::vector<float> scratch;
};

class SndfileReader : public InterleavedReader
{
public:
    SndfileReader (juce::InputStream* in, SNDFILE* f, const SF_INFO& info)
        : InterleavedReader (in, info.channels, (double) info.samplerate, (juce::int64) info.frames), file (f)
    {
    }

    ~SndfileReader() override { sf_close (file); }

private:
    bool seekTo (juce::int64 frame) override { return sf_seek (file, (sf_count_t) frame, SEEK_SET) >= 0; }
    int readInterleaved (float* out, int frames) override { return (int) sf_readf_float (file, out, frames); }

    SNDFILE* const file;
};

// MPEG audio is decoded here with the decoder's own messages switched off: through the
// library above it would print a note to stderr for every damaged frame it skips (millions
// for a damaged file), where the host's log would have to take them.
ssize_t mpegRead (void* user, void* destination, size_t count)
{
    return (ssize_t) readStream (*static_cast<juce::InputStream*> (user), destination,
                                 (juce::int64) std::min<size_t> (count, (size_t) std::numeric_limits<juce::int64>::max()));
}

off_t mpegSeek (void* user, off_t offset, int whence)
{
    return (off_t) seekStream (*static_cast<juce::InputStream*> (user), (juce::int64) offset, whence);
}

struct MpegHandleDeleter
{
    void operator() (mpg123_handle* h) const
    {
        mpg123_close (h);
        mpg123_delete (h);
    }
};
using MpegHandle = std::unique_ptr<mpg123_handle, MpegHandleDeleter>;

// MPEG audio states its length only in an optional header frame (Xing, Info or VBRI) and
// can only be walked frame by frame: the decoder finds its way to a position by parsing
// every frame before it, once (it keeps an index of what it has parsed). So the reader
// opens on the first frames alone, with the stated length or the decoder's estimate from
// the file size, and leaves the walks to the steps its streaming thread takes.
class MpegReader : public InterleavedReader, public PadReaderSteps
{
public:
    MpegReader (juce::InputStream* in, MpegHandle h, int numChannels, long rate, juce::int64 frames, bool stated)
        : InterleavedReader (in, numChannels, (double) rate, frames), handle (std::move (h)), known (stated)
    {
    }

    bool lengthKnown() const override { return known; }

    bool learnLength (double budgetMs) override
    {
        if (known)
            return true;
        return walk (std::numeric_limits<off_t>::max(), budgetMs);
    }

    bool reach (juce::int64 frame, double budgetMs) override
    {
        const int perFrame = std::max (1, mpg123_spf (handle.get()));
        // Two frames beyond the one that holds the position, so the seek below is one the
        // decoder's index of parsed frames answers at once.
        if (! walk ((off_t) (frame / perFrame + 2), budgetMs))
            return false;
        if (frame >= lengthInSamples)
            return true; // the file ended before it
        decoderAt (mpg123_seek (handle.get(), (off_t) frame, SEEK_SET) == (off_t) frame ? frame : -1);
        return true;
    }

private:
    bool seekTo (juce::int64 frame) override { return mpg123_seek (handle.get(), (off_t) frame, SEEK_SET) >= 0; }

    // Parses frames on from the furthest one parsed so far until MPEG frame `untilFrame`,
    // the end of the file or the end of the budget; false when the budget ran out first.
    // At the end of the file the decoder knows the length it holds.
    bool walk (off_t untilFrame, double budgetMs)
    {
        if (ended || walkedFrames >= untilFrame)
            return true;
        auto* h = handle.get();
        decoderAt (-1);
        if (mpg123_tellframe (h) != walkedFrames && mpg123_seek_frame (h, walkedFrames, SEEK_SET) < 0)
            return atEnd();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds ((juce::int64) (budgetMs * 1000.0));
        while (walkedFrames < untilFrame)
        {
            const int result = mpg123_framebyframe_next (h);
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                return atEnd();
            walkedFrames = std::max (walkedFrames, mpg123_tellframe (h) + 1);
            // After every frame: one can take long (a read the disk is slow to answer, the
            // decoder's index thinned), and a clock read costs far less than a frame.
            if (std::chrono::steady_clock::now() > deadline)
                return false;
        }
        return true;
    }

    bool atEnd()
    {
        ended = true;
        const auto length = mpg123_length (handle.get());
        if (length >= 0)
            lengthInSamples = (juce::int64) length;
        known = true;
        return true;
    }

    int readInterleaved (float* out, int frames) override
    {
        const size_t frameBytes = sizeof (float) * (size_t) channels;
        size_t filled = 0;
        const size_t wanted = (size_t) frames * frameBytes;
        while (filled < wanted)
        {
            size_t done = 0;
            const int result = mpg123_read (handle.get(), reinterpret_cast<unsigned char*> (out) + filled,
                                            wanted - filled, &done);
            filled += done;
            if (result == MPG123_NEW_FORMAT)
            {
                // The format is held to the first one; a stream that cannot keep it ends.
                long rate = 0;
                int numChannels = 0, encoding = 0;
                if (mpg123_getformat (handle.get(), &rate, &numChannels, &encoding) != MPG123_OK
                    || numChannels != channels || encoding != MPG123_ENC_FLOAT_32)
                    break;
                continue;
            }
            if (result == MPG123_DONE)
            {
                // A file that ends before the length it stated (cut off, or an estimate
                // too long): from now on it is as long as what it holds.
                const auto end = mpg123_tell (handle.get());
                const auto length = mpg123_length (handle.get());
                const auto held = (juce::int64) std::min (end, length >= 0 ? length : end);
                if (held >= 0 && held < lengthInSamples)
                    lengthInSamples = held;
                known = true;
                break;
            }
            if (result != MPG123_OK || done == 0)
                break;
        }
        walkedFrames = std::max (walkedFrames, mpg123_tellframe (handle.get()));
        return (int) (filled / frameBytes);
    }

    MpegHandle handle;
    bool known;             // lengthInSamples is the file's own
    bool ended = false;     // a walk met the end of the file
    off_t walkedFrames = 0; // MPEG frames parsed from the start: seeks within them are quick
};

bool isFrameHeader (const unsigned char* b) noexcept
{
    return b[0] == 0xff && (b[1] & 0xe0) == 0xe0 && ((b[1] >> 3) & 3) != 1 && ((b[1] >> 1) & 3) != 0;
}

// The stream position after the ID3 tags that lie at `start` (up to eight of them).
juce::int64 afterTags (juce::InputStream& in, juce::int64 start, bool& tagged)
{
    juce::int64 at = start;
    tagged = false;
    unsigned char b[10] {};
    for (int tags = 0; tags < 8; ++tags)
    {
        in.setPosition (at);
        if (in.read (b, (int) sizeof (b)) < 10 || b[0] != 'I' || b[1] != 'D' || b[2] != '3')
            break;
        // The tag's size: four 7-bit bytes, then a footer of ten when its flag is set.
        const juce::int64 size = ((juce::int64) (b[6] & 0x7f) << 21) | ((b[7] & 0x7f) << 14) | ((b[8] & 0x7f) << 7) | (b[9] & 0x7f);
        at += 10 + size + ((b[5] & 0x10) != 0 ? 10 : 0);
        tagged = true;
    }
    return at;
}

// Up to `count` bytes from after the ID3 tags at the stream's position, which is kept;
// the number read.
int readAfterTags (juce::InputStream& in, unsigned char* out, int count, bool& tagged)
{
    const auto start = in.getPosition();
    in.setPosition (afterTags (in, start, tagged));
    const int got = in.read (out, count);
    in.setPosition (start);
    return got;
}

// True when the stream, after any ID3 tags, starts with an MPEG audio frame header, or
// holds only tags and no container the other library reads. The stream's position is
// kept.
bool looksLikeMpeg (juce::InputStream& in)
{
    bool tagged = false;
    unsigned char b[4] {};
    const int got = readAfterTags (in, b, (int) sizeof (b), tagged);
    const auto magic = [&] (const char* m) { return got >= 4 && std::memcmp (b, m, 4) == 0; };
    const bool container = magic ("RIFF") || magic ("RF64") || magic ("FORM") || magic ("fLaC") || magic ("OggS");
    return (got >= 2 && isFrameHeader (b)) || (tagged && ! container);
}

juce::uint32 bigEndian32 (const unsigned char* b) noexcept
{
    return ((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[2] << 8) | b[3];
}

// The number of frames the stream's first frame states, as a Xing or Info header (at the
// end of its side information) or a VBRI header (32 bytes in) does; 0 when it states none.
// The stream's position is kept.
juce::uint32 statedFrames (juce::InputStream& in)
{
    bool tagged = false;
    unsigned char b[64] {};
    const int got = readAfterTags (in, b, (int) sizeof (b), tagged);
    if (got < (int) sizeof (b) || ! isFrameHeader (b) || ((b[1] >> 1) & 3) != 1)
        return 0; // only layer III frames carry these headers
    const bool mpeg1 = ((b[1] >> 3) & 3) == 3;
    const bool mono = ((b[3] >> 6) & 3) == 3;
    const unsigned char* xing = b + 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    if ((std::memcmp (xing, "Xing", 4) == 0 || std::memcmp (xing, "Info", 4) == 0) && (bigEndian32 (xing + 4) & 1) != 0)
        return bigEndian32 (xing + 8);
    if (std::memcmp (b + 36, "VBRI", 4) == 0)
        return bigEndian32 (b + 36 + 14);
    return 0;
}

MpegHandle openMpeg (juce::InputStream* stream, long& rate, int& channels, juce::int64& frames, bool& stated)
{
    // Needed by the decoder's older releases, harmless in newer ones.
    static const int initialised = mpg123_init();
    juce::ignoreUnused (initialised);

    int error = 0;
    MpegHandle h (mpg123_new (nullptr, &error));
    if (h == nullptr)
        return nullptr;
    // The tags are skipped unread: nothing here uses them, and a large picture in one
    // would otherwise be read as the file opens.
    mpg123_param (h.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_SKIP_ID3V2, 0.0);
    // After a seek, enough frames before it are decoded (and dropped) to refill the deepest
    // bit reservoir a layer III frame can draw on (511 bytes, over frames of 60 bytes of
    // data at the least): with fewer, the first frames after a seek come out wrong, and a
    // looping pad seeks at every pass of its seam.
    mpg123_param (h.get(), MPG123_PREFRAMES, 10, 0.0);
    // A seek parses on from the nearest frame the decoder's index holds, in one call that
    // cannot be cut short: with the default thousand entries a file of a gigabyte keeps
    // one every few thousand frames, tens of milliseconds of parsing on the disk thread.
    // This many (half a megabyte) keep it to a few hundred frames at 4 GB.
    mpg123_param (h.get(), MPG123_INDEX_SIZE, 1 << 16, 0.0);
    mpg123_format_none (h.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates (&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format (h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    const auto framesInHeader = statedFrames (*stream);
    int encoding = 0;
    if (mpg123_replace_reader_handle (h.get(), mpegRead, mpegSeek, nullptr) != MPG123_OK
        || mpg123_open_handle (h.get(), stream) != MPG123_OK
        || mpg123_getformat (h.get(), &rate, &channels, &encoding) != MPG123_OK
        || rate <= 0 || channels <= 0 || encoding != MPG123_ENC_FLOAT_32)
        return nullptr;
    // The first frame's format for the whole stream.
    mpg123_format_none (h.get());
    mpg123_format (h.get(), rate, channels, MPG123_ENC_FLOAT_32);
    // The length the header states, as the decoder took it (less the encoder's delay and
    // padding), or its estimate from the file size; 0 when it has none.
    stated = framesInHeader > 0 && mpg123_framelength (h.get()) == (off_t) framesInHeader;
    frames = std::max ((juce::int64) 0, (juce::int64) mpg123_length (h.get()));
    return h;
}
} // namespace

SndfileAudioFormat::SndfileAudioFormat()
    : juce::AudioFormat ("Pad audio", juce::StringArray { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3" })
{
}

juce::AudioFormatReader* SndfileAudioFormat::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;

    if (looksLikeMpeg (*stream))
    {
        long rate = 0;
        int channels = 0;
        juce::int64 frames = 0;
        bool stated = false;
        if (auto handle = openMpeg (stream, rate, channels, frames, stated))
            return new MpegReader (stream, std::move (handle), channels, rate, frames, stated);
        if (deleteStreamIfOpeningFails)
            delete stream;
        return nullptr;
    }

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
