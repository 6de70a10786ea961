// Writing pad audio files in each format the pads read.
#include "support/PadFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sndfile.h>

#include <cmath>
#include <memory>
#include <vector>

namespace testsupport
{
namespace
{
// The framework has no MP3 writer; the decoder library's encoder makes one.
bool writeMp3 (const juce::File& file, double sampleRate, int channels, int frames,
               const std::function<float (int, int)>& sample)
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
    std::vector<float> interleaved ((size_t) frames * (size_t) channels);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            interleaved[(size_t) (i * channels + ch)] = sample (ch, i);
    const bool ok = sf_writef_float (out, interleaved.data(), frames) == frames;
    return sf_close (out) == 0 && ok;
}
} // namespace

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
    if (ext != ".wav")
        bits = std::min (bits, 24);

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bits, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    juce::AudioBuffer<float> buffer (channels, 4096);
    for (int start = 0; start < frames; start += 4096)
    {
        const int n = std::min (4096, frames - start);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, sample (ch, start + i));
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return false;
    }
    return true;
}

bool writeSinePad (const juce::File& file, double sampleRate, int frames, double hz, float amplitude, int mask)
{
    return writePadFile (file, sampleRate, 2, frames, [=] (int ch, int i) {
        if ((mask & (1 << ch)) == 0)
            return 0.0f;
        return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate);
    });
}
} // namespace testsupport
