// MP3 pads whose first frame states their length in a VBRI header rather than a Xing or
// Info one: what length a pad learns from them, and when.
#include <gtest/gtest.h>

#include "files/SndfileFormat.h"
#include "support/PadFiles.h"
#include "support/TempHome.h"
#include "SndfileReading.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
void put16 (std::vector<unsigned char>& b, size_t at, unsigned v)
{
    b[at] = (unsigned char) (v >> 8);
    b[at + 1] = (unsigned char) v;
}

void put32 (std::vector<unsigned char>& b, size_t at, juce::uint32 v)
{
    for (int k = 0; k < 4; ++k)
        b[at + (size_t) k] = (unsigned char) (v >> (24 - 8 * k));
}

struct Mp3
{
    std::vector<unsigned char> bytes;
    int audioFrames = 0;   // MPEG frames after the header frame
    bool sameSize = true;  // every audio frame of one size
};

// Four seconds of 48 kHz stereo from the decoder library's encoder at a constant or a
// variable bit rate (a tone, noise, then silence, so that variable frames differ), its
// Xing or Info frame replaced by a frame of the first audio frame's size holding only a
// VBRI header that states `statedFrames` frames (the header frame itself included when
// -1 is given: that is, every frame of the file).
Mp3 vbriMp3 (const juce::File& scratch, bool constant, juce::int64 statedFrames = -1)
{
    Mp3 made;
    juce::Random random (57);
    const bool written = testsupport::writeMp3 (scratch, 48000.0, 2, 4 * 48000, [&random] (int ch, int i)
    {
        return i < 48000     ? 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (330.0 + 110.0 * ch) * i / 48000.0)
               : i < 2 * 48000 ? 0.5f * (random.nextFloat() * 2.0f - 1.0f)
                               : 0.0f;
    }, constant ? SF_BITRATE_MODE_CONSTANT : SF_BITRATE_MODE_VARIABLE);
    if (! written)
        return made;

    juce::MemoryBlock encoded;
    if (! scratch.loadFileAsData (encoded) || ! scratch.deleteFile())
        return made;
    const auto* data = static_cast<const unsigned char*> (encoded.getData());
    const int headerBytes = encoded.getSize() > 40 ? testsupport::mp3FrameBytes (data) : 0;
    if (headerBytes <= 0 || (std::memcmp (data + 36, "Info", 4) != 0 && std::memcmp (data + 36, "Xing", 4) != 0))
        return made;
    const size_t audioStart = (size_t) headerBytes;
    int firstSize = 0;
    for (size_t at = audioStart; at + 4 <= encoded.getSize(); ++made.audioFrames)
    {
        const int n = testsupport::mp3FrameBytes (data + at);
        if (n <= 0)
            return {};
        if (firstSize == 0)
            firstSize = n;
        made.sameSize = made.sameSize && n == firstSize;
        at += (size_t) n;
    }

    // The header frame: the first audio frame's header with no audio in it (its side
    // information all zero), and VBRI 32 bytes in: version, delay, quality, bytes,
    // frames, then an empty table of contents.
    std::vector<unsigned char> header ((size_t) firstSize, 0);
    std::memcpy (header.data(), data + audioStart, 4);
    const auto total = (juce::uint32) ((size_t) firstSize + encoded.getSize() - audioStart);
    std::memcpy (header.data() + 36, "VBRI", 4);
    put16 (header, 40, 1);
    put16 (header, 42, 576);
    put16 (header, 44, 75);
    put32 (header, 46, total);
    put32 (header, 50, (juce::uint32) (statedFrames < 0 ? made.audioFrames + 1 : statedFrames));
    put16 (header, 54, 0);
    put16 (header, 56, 1);
    put16 (header, 58, 2);
    put16 (header, 60, 1);

    made.bytes = header;
    made.bytes.insert (made.bytes.end(), data + audioStart, data + encoded.getSize());
    return made;
}

using sndfiletest::decodedLength;
using sndfiletest::open;
} // namespace

// A VBRI header states the frames of the whole file. At a constant bit rate that is what
// the file's size tells as well, so the pad opens on that length, which is the file's own;
// at a variable rate the size tells another length, so the pad walks the file for its own
// instead of trusting either. Either way it ends up with the length the file holds.
TEST (Mp3VbriLength, AFileWithAVbriHeaderLearnsItsTrueLength)
{
    testsupport::TempFolder tmp;
    struct Case
    {
        const char* what;
        bool constant;
        bool knownAtOpen;
    };
    const Case cases[] = {
        { "constant bit rate", true, true },
        { "variable bit rate", false, false },
    };
    for (const auto& c : cases)
    {
        const auto made = vbriMp3 (tmp.file ("scratch.mp3"), c.constant);
        ASSERT_FALSE (made.bytes.empty()) << c.what;
        ASSERT_EQ (made.sameSize, c.constant) << c.what << ": the encoder's frames";
        const auto file = tmp.file (c.constant ? "cbr.mp3" : "vbr.mp3");
        ASSERT_TRUE (file.replaceWithData (made.bytes.data(), made.bytes.size())) << c.what;
        const auto whole = decodedLength (file);
        ASSERT_GE (whole, (juce::int64) made.audioFrames * 1152) << c.what;

        auto reader = open (file);
        ASSERT_NE (reader, nullptr) << c.what;
        auto* steps = dynamic_cast<PadReaderSteps*> (reader.get());
        ASSERT_NE (steps, nullptr) << c.what;
        EXPECT_EQ (steps->lengthKnown(), c.knownAtOpen) << c.what;
        if (c.knownAtOpen)
        {
            EXPECT_EQ (reader->lengthInSamples, whole) << c.what << ": the stated length, as opened";
        }
        else
        {
            EXPECT_NE (reader->lengthInSamples, whole) << c.what << ": the estimate from the size is not the length";
        }

        for (int slices = 0; ! steps->learnLength (1.0); ++slices)
            ASSERT_LT (slices, 100000) << c.what;
        EXPECT_TRUE (steps->lengthKnown()) << c.what;
        EXPECT_EQ (reader->lengthInSamples, whole) << c.what;
    }
}
