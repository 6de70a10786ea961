// Pad audio files read through the decoder library, damaged ones included.
#include <gtest/gtest.h>

#include "files/SndfileFormat.h"
#include "support/HostileXml.h"
#include "support/PadFiles.h"
#include "support/TempHome.h"
#include "SndfileReading.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace
{
using sndfiletest::decodedLength;
using sndfiletest::open;
using sndfiletest::openToItsEnd;

std::unique_ptr<juce::AudioFormatReader> openBytes (const juce::MemoryBlock& bytes)
{
    SndfileAudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader> (
        format.createReaderFor (new juce::MemoryInputStream (bytes, true), true));
}

float rms (const juce::AudioBuffer<float>& b, int channel, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
    return (float) std::sqrt (sum / (to - from));
}

void put32 (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    for (int k = 0; k < 4; ++k)
        b[at + (size_t) k] = (char) ((v >> (8 * k)) & 0xff);
}

// A 16-bit mono WAV of `frames` frames, header and all, built byte by byte.
juce::MemoryBlock wav (int frames)
{
    juce::MemoryBlock b (44 + (size_t) frames * 2, true);
    std::memcpy (b.getData(), "RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0data", 40);
    put32 (b, 4, (juce::uint32) (36 + frames * 2));
    put32 (b, 40, (juce::uint32) (frames * 2));
    return b;
}
} // namespace

TEST (SndfileFormat, ReadsEveryPadFormatByItsContent)
{
    testsupport::TempFolder tmp;
    struct Case { const char* file; float tolerance; };
    const Case cases[] = {
        { "C.wav", 1e-7f }, { "D.aif", 1e-6f }, { "E.flac", 1e-6f }, { "F.ogg", 0.0f }, { "G.mp3", 0.0f },
    };
    constexpr int frames = 48000;
    const auto sine = [] (int ch, int i) { return (ch == 0 ? 0.5f : 0.25f) * (float) std::sin (2.0 * M_PI * 440.0 * i / 48000.0); };
    for (const auto& c : cases)
    {
        const auto file = tmp.file (c.file);
        ASSERT_TRUE (testsupport::writePadFile (file, 48000.0, 2, frames, sine)) << c.file;
        // The name does not decide: the same bytes under a name of no format read too.
        const auto renamed = tmp.file (juce::String (c.file) + ".pad");
        ASSERT_TRUE (file.copyFileTo (renamed));
        for (const auto& f : { file, renamed })
        {
            auto reader = open (f);
            ASSERT_NE (reader, nullptr) << f.getFileName();
            EXPECT_EQ (reader->sampleRate, 48000.0) << c.file;
            EXPECT_EQ (reader->numChannels, 2u) << c.file;
            EXPECT_GE (reader->lengthInSamples, frames) << c.file;
            EXPECT_LE (reader->lengthInSamples, frames + 4096) << c.file;

            juce::AudioBuffer<float> buffer (2, frames);
            ASSERT_TRUE (reader->read (&buffer, 0, frames, 0, true, true)) << c.file;
            if (c.tolerance > 0.0f)
            {
                for (int i = 0; i < frames; i += 97)
                {
                    ASSERT_NEAR (buffer.getSample (0, i), sine (0, i), c.tolerance) << c.file << " frame " << i;
                    ASSERT_NEAR (buffer.getSample (1, i), sine (1, i), c.tolerance) << c.file << " frame " << i;
                }
            }
            else
            {
                // Lossy codes: the level of each channel, away from the ends.
                EXPECT_NEAR (rms (buffer, 0, 8000, 40000), 0.5f / std::sqrt (2.0f), 0.02f) << c.file;
                EXPECT_NEAR (rms (buffer, 1, 8000, 40000), 0.25f / std::sqrt (2.0f), 0.02f) << c.file;
            }
        }
    }
}

TEST (SndfileFormat, ReadsAnywhereAndSilenceBeyondTheEnd)
{
    testsupport::TempFolder tmp;
    const auto file = tmp.file ("A.wav");
    ASSERT_TRUE (testsupport::writePadFile (file, 44100.0, 1, 1000, [] (int, int i) { return (float) i / 1000.0f; }));
    auto reader = open (file);
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> b (2, 300);
    b.clear();
    ASSERT_TRUE (reader->read (&b, 0, 300, 900, true, true));
    EXPECT_FLOAT_EQ (b.getSample (0, 0), 0.9f);
    EXPECT_FLOAT_EQ (b.getSample (0, 99), 0.999f);
    for (int i = 100; i < 300; ++i)
        ASSERT_EQ (b.getSample (0, i), 0.0f) << i;
    ASSERT_TRUE (reader->read (&b, 0, 10, 500, true, true)) << "back again";
    EXPECT_FLOAT_EQ (b.getSample (0, 0), 0.5f);
}

TEST (SndfileFormat, HostileFilesAreRefusedOrReadSafely)
{
    juce::MemoryBlock hugeData = wav (64);
    put32 (hugeData, 40, 0xfffffff0u); // the data chunk claims 4 GB
    juce::MemoryBlock hugeRiff = wav (64);
    put32 (hugeRiff, 4, 0xfffffff0u);
    juce::MemoryBlock hugeFmt = wav (64);
    put32 (hugeFmt, 16, 0xfffffff0u); // the fmt chunk claims 4 GB
    juce::MemoryBlock manyChannels = wav (64);
    manyChannels[22] = (char) 0xff, manyChannels[23] = (char) 0xff;
    juce::MemoryBlock shortMp3;
    shortMp3.append ("\xff\xfb\x90\x64\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 19);
    juce::MemoryBlock id3Only;
    id3Only.append ("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10);
    juce::MemoryBlock noise;
    juce::Random random (7);
    for (int i = 0; i < 5000; ++i)
        noise.append ("\0", 1), noise[(size_t) i] = (char) random.nextInt (256);

    testsupport::TempFolder tmp;
    juce::MemoryBlock truncated[3];
    const char* names[3] = { "t.flac", "t.ogg", "t.mp3" };
    for (int k = 0; k < 3; ++k)
    {
        const auto f = tmp.file (names[k]);
        ASSERT_TRUE (testsupport::writePadFile (f, 44100.0, 2, 20000, [] (int, int i) { return 0.1f * (float) std::sin (i * 0.05); }));
        f.loadFileAsData (truncated[k]);
        truncated[k].setSize (truncated[k].getSize() / 3);
    }

    struct Case { const char* what; const juce::MemoryBlock* bytes; };
    const Case cases[] = {
        { "a data chunk of 4 GB", &hugeData }, { "a RIFF of 4 GB", &hugeRiff }, { "a fmt chunk of 4 GB", &hugeFmt },
        { "65535 channels", &manyChannels }, { "a 19-byte MP3", &shortMp3 }, { "a tag and nothing else", &id3Only },
        { "noise", &noise }, { "a FLAC cut short", &truncated[0] }, { "an Ogg cut short", &truncated[1] },
        { "an MP3 cut short", &truncated[2] },
    };
    for (const auto& c : cases)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto reader = openBytes (*c.bytes);
        if (reader != nullptr)
        {
            // Whatever it claims, reading a second of it stays in bounds and ends.
            juce::AudioBuffer<float> b ((int) juce::jmin (2u, reader->numChannels), 48000);
            reader->read (&b, 0, 48000, 0, true, b.getNumChannels() > 1);
            reader->read (&b, 0, 4096, reader->lengthInSamples / 2, true, b.getNumChannels() > 1);
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                for (int i = 0; i < 48000; i += 53)
                    ASSERT_TRUE (std::isfinite (b.getSample (ch, i))) << c.what;
        }
        EXPECT_LT (testsupport::elapsedMs (start), testsupport::kHangGuardMs) << c.what;
    }
}

namespace
{
// What the process writes to stderr while it lives, into a file (test-only: the product
// never moves the host's stderr).
struct StderrCapture
{
    explicit StderrCapture (const juce::File& f) : file (f)
    {
        std::fflush (stderr);
        saved = ::dup (2);
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2 (fd, 2);
        ::close (fd);
    }
    ~StderrCapture() { release(); }
    juce::String release()
    {
        if (saved >= 0)
        {
            std::fflush (stderr);
            ::dup2 (saved, 2);
            ::close (saved);
            saved = -1;
        }
        return file.loadFileAsString();
    }
    juce::File file;
    int saved = -1;
};
} // namespace

// A damaged MP3 is decoded without a word on stderr (the decoder would note every frame
// it skips there): what can be decoded plays, what cannot reads as silence, and one that
// is no MP3 at all opens as nothing.
TEST (SndfileFormat, DamagedMp3sSayNothingOnStderr)
{
    testsupport::TempFolder tmp;
    const auto good = tmp.file ("good.mp3");
    ASSERT_TRUE (testsupport::writePadFile (good, 44100.0, 2, 44100 * 4, [] (int, int i) { return 0.3f * (float) std::sin (i * 0.05); }));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (good.loadFileAsData (bytes));

    juce::MemoryBlock scrambled (bytes);
    juce::Random random (3);
    for (size_t at = 2000; at + 2000 < scrambled.getSize(); ++at)
        if (random.nextInt (3) == 0)
            scrambled[at] = (char) random.nextInt (256);
    juce::MemoryBlock tagThenNoise;
    tagThenNoise.append ("ID3\x04\x00\x00\x00\x00\x00\x00", 10);
    for (int i = 0; i < 20000; ++i)
        tagThenNoise.append ("\0", 1), tagThenNoise[(size_t) i + 10] = (char) random.nextInt (256);
    juce::MemoryBlock halfSilenced (bytes);
    std::memset ((char*) halfSilenced.getData() + halfSilenced.getSize() / 2, 0xff, halfSilenced.getSize() / 4);

    struct Case { const char* what; const juce::MemoryBlock* bytes; bool opens; };
    const Case cases[] = {
        { "every third byte replaced", &scrambled, true },
        { "a quarter of it overwritten", &halfSilenced, true },
        { "a tag followed by noise", &tagThenNoise, false },
    };
    for (const auto& c : cases)
    {
        StderrCapture capture (tmp.file ("stderr.txt"));
        auto reader = openBytes (*c.bytes);
        const bool opened = reader != nullptr;
        float level = 0.0f;
        if (reader != nullptr)
        {
            juce::AudioBuffer<float> b (2, (int) reader->lengthInSamples);
            reader->read (&b, 0, b.getNumSamples(), 0, true, true);
            level = rms (b, 0, 0, juce::jmin (20000, b.getNumSamples()));
        }
        const auto said = capture.release();
        EXPECT_TRUE (said.isEmpty()) << c.what << ": " << said.substring (0, 200);
        EXPECT_EQ (opened, c.opens) << c.what;
        if (c.opens)
        {
            EXPECT_GT (level, 0.05f) << c.what << ": its sound before the damage plays";
        }
    }
}

namespace
{
// A file stream that counts the bytes read through it.
struct CountingStream : juce::FileInputStream
{
    explicit CountingStream (const juce::File& f, juce::int64& counter) : juce::FileInputStream (f), count (counter) {}
    int read (void* destination, int bytes) override
    {
        const int got = juce::FileInputStream::read (destination, bytes);
        count += std::max (0, got);
        return got;
    }
    juce::int64& count;
};

// A reader that reads on, past any length the file states or the decoder estimates,
// until the file itself ends (it then says so in lengthInSamples).
// The frames from `from` on, decoded from the start of the file.
juce::AudioBuffer<float> decodedFrom (const juce::File& file, juce::int64 from, int frames)
{
    auto reader = openToItsEnd (file);
    juce::AudioBuffer<float> skip (2, 65536), out (2, frames);
    for (juce::int64 at = 0; at < from; at += 65536)
        reader->read (&skip, 0, (int) std::min<juce::int64> (65536, from - at), at, true, true);
    reader->read (&out, 0, frames, from, true, true);
    return out;
}

} // namespace

// A read that seeks gives the frames a read from the start gives, at any position: the
// frames before it are decoded again deep enough to refill the bit reservoir.
TEST (SndfileFormat, AnMp3ReadAfterASeekIsTheSameAsFromTheStart)
{
    testsupport::TempFolder tmp;
    const auto file = tmp.file ("take.mp3");
    ASSERT_GT (testsupport::writeLongMp3 (file, 1, true), 0);
    for (const juce::int64 at : { 1152, 24000, 30011, 50000, 70001 })
    {
        auto reader = open (file);
        juce::AudioBuffer<float> got (2, 2048);
        ASSERT_TRUE (reader->read (&got, 0, 2048, at, true, true));
        const auto expected = decodedFrom (file, at, 2048);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2048; ++i)
                ASSERT_EQ (got.getSample (ch, i), expected.getSample (ch, i)) << "from " << at << " channel " << ch << " frame " << i;
    }
}

// An MP3 opens on its first frames whatever its size, with a length its first frame states
// or one estimated from its size: nothing reads the file through to learn it.
TEST (SndfileFormat, AnMp3OpensOnItsFirstFramesAlone)
{
    testsupport::TempFolder tmp;
    for (const bool stated : { true, false })
    {
        const auto file = tmp.file (stated ? "stated.mp3" : "unstated.mp3");
        ASSERT_GT (testsupport::writeLongMp3 (file, 8 << 20, stated), 0);
        juce::int64 read = 0;
        SndfileAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new CountingStream (file, read), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_GT (reader->lengthInSamples, 0);
        EXPECT_LT (read, 256 * 1024) << (stated ? "stated" : "unstated") << ": bytes read to open a file of " << file.getSize();
    }
}

// A step of a walk ends at the first frame past its time, so a slice of the disk thread
// overruns its bound by one frame's parse at the most: given no time at all, each step of
// learning the length or finding the way in parses a single frame.
TEST (SndfileFormat, AnMp3StepOutOfTimeEndsAfterOneFrame)
{
    testsupport::TempFolder tmp;
    const auto file = tmp.file ("unstated.mp3");
    const auto frames = testsupport::writeLongMp3 (file, 1 << 16, false);
    ASSERT_GT (frames, 64);

    struct Case
    {
        const char* what;
        bool length; // learn the length, or find the way to the last frame
    };
    const Case cases[] = { { "learning the length", true }, { "finding the way in", false } };
    for (const auto& c : cases)
    {
        auto reader = open (file);
        auto* steps = dynamic_cast<PadReaderSteps*> (reader.get());
        ASSERT_NE (steps, nullptr) << c.what;
        const juce::int64 last = (frames - 1) * testsupport::kLongMp3FrameSamples;
        juce::int64 taken = 1;
        while (! (c.length ? steps->learnLength (0.0) : steps->reach (last, 0.0)) && taken <= frames + 4)
            ++taken;
        EXPECT_GE (taken, frames - 2) << c.what << ": steps taken for " << frames << " frames";
        EXPECT_LE (taken, frames + 4) << c.what;
    }
}

// What opening leaves out is done in steps of a bounded length: the length of a file that
// does not state it, and the way to a position far in. Both come out as a read of the whole
// file from the start would have them, and a file cut off short of the length it states
// is as long as what it holds.
TEST (SndfileFormat, AnMp3LearnsItsLengthAndFindsItsWayInSteps)
{
    testsupport::TempFolder tmp;
    const auto stated = tmp.file ("stated.mp3"), unstated = tmp.file ("unstated.mp3"), cut = tmp.file ("cut.mp3");
    const auto frames = testsupport::writeLongMp3 (stated, 1 << 20, true);
    const auto framesPerTake = testsupport::writeLongMp3 (tmp.file ("take.mp3"), 1, false);
    ASSERT_GT (frames, 0);
    ASSERT_GT (framesPerTake, 0);
    ASSERT_EQ (testsupport::writeLongMp3 (unstated, 1 << 20, false), frames);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (stated.loadFileAsData (bytes));
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() / 2));

    struct Case
    {
        const char* what;
        juce::File file;
        bool lengthKnown;
    };
    const Case cases[] = {
        { "a file stating its length", stated, true },
        { "a file stating none", unstated, false },
        { "a file cut off at half the length it states", cut, true },
    };
    for (const auto& c : cases)
    {
        const auto whole = decodedLength (c.file);
        auto reader = open (c.file);
        auto* steps = dynamic_cast<PadReaderSteps*> (reader.get());
        ASSERT_NE (steps, nullptr) << c.what;
        EXPECT_EQ (steps->lengthKnown(), c.lengthKnown) << c.what;
        if (! c.lengthKnown)
        {
            EXPECT_LT (reader->lengthInSamples, whole) << c.what << ": the estimate falls short";
            int slices = 1;
            while (! steps->learnLength (1.0))
                ++slices;
            EXPECT_GT (slices, 1) << c.what;
            EXPECT_TRUE (steps->lengthKnown());
        }
        else if (c.file == stated)
        {
            EXPECT_EQ (reader->lengthInSamples, whole) << c.what;
        }

        // Far in (half a second into a take, where its tone sounds), in slices, then read:
        // the frames a read from the start gives there.
        const juce::int64 far = frames / framesPerTake * 3 / 8 * framesPerTake * testsupport::kLongMp3FrameSamples + 24000;
        int slices = 1;
        while (! steps->reach (far, 1.0))
            ++slices;
        if (c.lengthKnown)
        {
            EXPECT_GT (slices, 1) << c.what;
        }
        if (c.file != cut)
        {
            EXPECT_EQ (reader->lengthInSamples, whole) << c.what;
        }
        juce::AudioBuffer<float> got (2, 4096);
        ASSERT_TRUE (reader->read (&got, 0, 4096, far, true, true)) << c.what;
        const auto expected = decodedFrom (c.file, far, 4096);
        float level = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4096; ++i)
            {
                ASSERT_EQ (got.getSample (ch, i), expected.getSample (ch, i)) << c.what << " channel " << ch << " frame " << i;
                level = std::max (level, std::abs (got.getSample (ch, i)));
            }
        EXPECT_GT (level, 0.1f) << c.what << ": the tone, not silence";

        // Beyond the end of what the cut file holds: it ends there.
        if (c.file == cut)
        {
            const auto reader2 = open (c.file);
            auto* steps2 = dynamic_cast<PadReaderSteps*> (reader2.get());
            const auto statedLength = reader2->lengthInSamples;
            while (! steps2->reach (statedLength * 3 / 4, 1.0)) {}
            EXPECT_EQ (reader2->lengthInSamples, whole) << c.what;
            EXPECT_LT (whole, statedLength * 3 / 4) << c.what;
        }
    }
}
