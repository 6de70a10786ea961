// Pad audio files and pad folders for the drone tests.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace testsupport
{
// Writes a pad file with JUCE's own writers; the format follows the extension
// (.wav, .aif/.aiff, .flac, .ogg; .mp3 through the decoder library's encoder).
// sample(channel, frame) gives each value.
// WAV at 32 bits is stored as float, so test signals come back exactly.
bool writePadFile (const juce::File& file, double sampleRate, int channels, int frames,
                   const std::function<float (int channel, int frame)>& sample, int bitsPerSample = 32);

// An MP3 through the decoder library's encoder (the framework has no MP3 writer), at the
// encoder's own bit-rate mode, or at `bitrateMode` (SF_BITRATE_MODE_CONSTANT, ...).
bool writeMp3 (const juce::File& file, double sampleRate, int channels, int frames,
               const std::function<float (int channel, int frame)>& sample, int bitrateMode = -1);

// A sine of the given amplitude on the chosen channels (mask bit 0 left, bit 1 right).
bool writeSinePad (const juce::File& file, double sampleRate, int frames, double hz, float amplitude,
                   int channelMask = 3);

// An MP3 of at least `bytes` bytes (48 kHz stereo, each repeat 2 s: a tone whose last
// half second is silent), made by repeating the frames of one encoded take. With
// `stateLength` its first frame states the whole length, as an encoder writes it; without,
// nothing does, and a decoder's estimate from the file size falls short (the first frames
// are the largest). Gives the number of MPEG frames of audio, or 0 when it could not be
// written.
juce::int64 writeLongMp3 (const juce::File& file, juce::int64 bytes, bool stateLength);

// The length in bytes of the MPEG-1 layer III frame whose header is at `b`, or 0 when
// no such header is there (four bytes are read).
int mp3FrameBytes (const unsigned char* b);

// Samples per MPEG frame of those files.
constexpr int kLongMp3FrameSamples = 1152;
} // namespace testsupport
