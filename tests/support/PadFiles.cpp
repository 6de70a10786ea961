// Writing pad audio files in each format the pads read.
#include "support/PadFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace testsupport
{
// Writes generated signals to audio files, taking each value from a callback given channel and
// frame. writePadFile picks a JUCE format by extension and hands .mp3 to writeMp3, which encodes
// through libsndfile; writeSinePad is a thin layer over writePadFile. writeLongMp3 encodes one
// short take with writeMp3, measures its frames with mp3FrameBytes and repeats them to reach the
// wanted size. Failures come back as false or 0, and a partly written file may then remain.
bool writeMp3 (const juce::File& file, double sampleRate, int channels, int frames,
               const std::function<float (int, int)>& sample, int bitrateMode)
{
    SF_INFO info {};
    info.samplerate = (int) sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    SNDFILE* out = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (out == nullptr)
        return false;
    // The mode has to be set before the first samples are written; a negative value keeps the
    // encoder's default.
    if (bitrateMode >= 0)
        sf_command (out, SFC_SET_BITRATE_MODE, &bitrateMode, sizeof (bitrateMode));
    std::vector<float> interleaved ((size_t) frames * (size_t) channels);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            interleaved[(size_t) (i * channels + ch)] = sample (ch, i);
    const bool ok = sf_writef_float (out, interleaved.data(), frames) == frames;
    // Closing comes first in the condition so that it also happens after a short write.
    return sf_close (out) == 0 && ok;
}

bool writePadFile (const juce::File& file, double sampleRate, int channels, int frames,
                   const std::function<float (int, int)>& sample, int bits)
{
    const auto ext = file.getFileExtension().toLowerCase();
    std::unique_ptr<juce::AudioFormat> format;
    int quality = 0;
    if (ext == ".wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else if (ext == ".aif" || ext == ".aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (ext == ".flac")
        format = std::make_unique<juce::FlacAudioFormat>(), bits = std::min (bits, 24);
    else if (ext == ".ogg")
        format = std::make_unique<juce::OggVorbisAudioFormat>(), bits = 16, quality = 5;
    else if (ext == ".mp3")
        return writeMp3 (file, sampleRate, channels, frames, sample);
    else
        return false;
    // 32 bits stay possible for WAV only; the other formats get at most 24.
    if (ext != ".wav")
        bits = std::min (bits, 24);

    file.getParentDirectory().createDirectory();
    // A JUCE file output stream appends to an existing file, so an old one must go first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bits, {}, quality));
    // A failed createWriterFor leaves the stream with its caller, so the unique_ptr still frees it
    // here.
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    juce::AudioBuffer<float> buffer (channels, 4096);
    for (int start = 0; start < frames; start += 4096)
    {
        // The last chunk may be short: 10000 frames go out as 4096, 4096 and 1808. The callback
        // gets the frame number within the whole file.
        const int n = std::min (4096, frames - start);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, sample (ch, start + i));
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return false;
    }
    return true;
}

int mp3FrameBytes (const unsigned char* b)
{
    static const int kbps[16] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    static const int rates[4] = { 44100, 48000, 32000, 0 };
    // The mask ignores the CRC bit, so frames with and without a checksum pass. The zeros in the
    // tables reject the free and invalid bit-rate codes and the reserved sample rate.
    if (b[0] != 0xff || (b[1] & 0xfe) != 0xfa || kbps[b[2] >> 4] == 0 || rates[(b[2] >> 2) & 3] == 0)
        return 0;
    // 1152 samples are 144 bytes per bit of rate per sample, plus one byte if the padding bit is
    // set. 128 kbps at 48000 Hz gives 384; at 44100 Hz it gives 417, or 418 padded.
    return 144 * kbps[b[2] >> 4] * 1000 / rates[(b[2] >> 2) & 3] + ((b[2] >> 1) & 1);
}

namespace
{
// Overwrites four bytes big-endian; the block must already reach that far, as it does not grow.
void put32 (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    for (int k = 0; k < 4; ++k)
        b[at + (size_t) k] = (char) ((v >> (24 - 8 * k)) & 0xff);
}
} // namespace

juce::int64 writeLongMp3 (const juce::File& file, juce::int64 bytes, bool stateLength)
{
    const auto take = file.getSiblingFile (file.getFileNameWithoutExtension() + ".take.mp3");
    const bool written = writeMp3 (take, 48000.0, 2, 96000, [] (int ch, int i)
    {
        return i >= 72000 ? 0.0f : 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (330.0 + 110.0 * ch) * i / 48000.0);
    });
    juce::MemoryBlock encoded;
    if (! written || ! take.loadFileAsData (encoded) || ! take.deleteFile())
        return 0;

    // The first frame is the encoder's header frame; the rest is audio.
    const auto* data = static_cast<const unsigned char*> (encoded.getData());
    const int headerBytes = encoded.getSize() > 4 ? mp3FrameBytes (data) : 0;
    // In an MPEG-1 stereo frame the tag follows 4 header bytes and 32 bytes of side information,
    // hence 36.
    if (headerBytes <= 0 || std::memcmp (data + 36, "Info", 4) != 0 && std::memcmp (data + 36, "Xing", 4) != 0)
        return 0;
    juce::int64 framesPerTake = 0;
    // Counts the audio frames by stepping from header to header. Bytes that are no valid header
    // end the whole call with 0, so only a take made purely of frames is repeated.
    for (size_t at = (size_t) headerBytes; at + 4 <= encoded.getSize(); ++framesPerTake)
    {
        const int n = mp3FrameBytes (data + at);
        if (n <= 0)
            return 0;
        at += (size_t) n;
    }
    const auto takeBytes = (juce::int64) encoded.getSize() - headerBytes;
    // Rounds up, with at least one repeat: 100000 bytes from takes of 40000 need 3.
    const auto repeats = std::max<juce::int64> (1, (bytes + takeBytes - 1) / takeBytes);
    const auto frames = repeats * framesPerTake;

    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return 0;
    if (stateLength)
    {
        // The header's frame count and byte count, for the whole file.
        juce::MemoryBlock header (data, (size_t) headerBytes);
        // The tag and its flags take 8 bytes, then come the frame count and the byte count. The
        // frame count leaves out the header frame, while the byte count includes it.
        put32 (header, 36 + 8, (juce::uint32) frames);
        put32 (header, 36 + 12, (juce::uint32) (headerBytes + repeats * takeBytes));
        out.write (header.getData(), header.getSize());
    }
    for (juce::int64 r = 0; r < repeats; ++r)
        if (! out.write (data + headerBytes, (size_t) takeBytes))
            return 0;
    out.flush();
    return out.getStatus().wasOk() ? frames : 0;
}

bool writeSinePad (const juce::File& file, double sampleRate, int frames, double hz, float amplitude, int mask)
{
    return writePadFile (file, sampleRate, 2, frames, [=] (int ch, int i) {
        // A channel whose mask bit is clear is silent but still written, so the file has two
        // channels for any mask.
        if ((mask & (1 << ch)) == 0)
            return 0.0f;
        return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate);
    });
}
} // namespace testsupport
