// Synthesized Nord Piano Library images for tests.
#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport
{
// Synthesizes Nord Piano Library (.npno) images byte by byte from the file layout, so
// tests and benchmarks never need recordings from elsewhere.
//
//   NpnoWriter w;                          // mono, one zone per key range you set
//   w.setZone (1, 0, 127);                 // zone ID 1 on every key
//   w.strokes.push_back (NpnoWriter::coded (1, w.blockWords(), {samples}, {{16, 2}}));
//   auto image = w.build();
//
// Every field has a plain default and can be set to a damaged value on purpose.
struct NpnoWriter
{
    // One block's code: sample width in bits (1..31) and predictor order (0..4).
    struct Code
    {
        int width = 16;
        int order = 0;
    };

    struct Stroke
    {
        int kindByte = 0;               // byte 4 of the entry: kind in bits 0..1
        int attenuationByte = 0;        // byte 5
        std::uint32_t frames = 0;       // frames per channel as written
        std::uint32_t blocks = 0;       // coded blocks as written
        std::int16_t history[2][4] {};  // predictor history in file order (oldest first)
        std::uint32_t loopStart = 0, loopLength = 0, loopGain = 0;
        std::uint8_t damper[2] {};
        std::vector<std::uint8_t> data; // the coded blocks, placed after the directory
        // Written instead of the computed offset (counted from the "CNSP" tag) when set.
        std::optional<std::uint32_t> dataOffset;
    };

    int version = 105;                   // little-endian at byte 20
    std::string fileType = "npno";       // bytes 8..11
    int cnspOffset = 32;                 // where the directory tag goes (< 125)
    std::string nameArea = "Test Grand"; // bytes written from D + 22 (at most 103)
    int format = 1124;
    int channels = 1;                    // written as is (1 or 2 for a valid file)
    std::uint8_t firstUndampedByte = 0;  // byte D + 1037
    std::array<std::int8_t, 128> keyMap {};     // zone ID per key, 0 for none
    std::array<std::uint16_t, 128> keyCounts {}; // strokes per key (0 everywhere: not used)
    std::optional<std::uint32_t> strokeCount;   // written instead of strokes.size() when set
    std::vector<Stroke> strokes;
    std::size_t gapAfterDirectory = 0;   // zero bytes between the directory and the data
    std::size_t trailingBytes = 0;       // zero bytes appended at the end

    // Sets zone ID id on keys low..high.
    void setZone (int id, int low, int high);

    // The block size in words this layout implies for a file without per-block gaps.
    int blockWords() const { return channels * 511; }

    // The image: header, directory, then each stroke's data in order (consecutive, so
    // the distance of the first two gives the block size).
    std::vector<std::uint8_t> build() const;

    // Offset of stroke i's data counted from the tag, as build() places it.
    std::uint32_t dataOffsetOf (std::size_t i) const;

    bool writeTo (const juce::File& file) const;

    // Frames one block of the given width decodes: (16 K - 16) / (channels x width) - 64.
    static int framesPerBlock (int channels, int blockWords, int width);

    // Codes the samples (one vector per channel, equal lengths) into blocks of
    // blockWords words, block j using codes[j % codes.size()], with the given history
    // (file order). frames is the sample count; the last block is filled with zero
    // residuals past the end, so a count that is not a whole number of blocks leaves
    // surplus frames (as a damaged file would). Throws std::invalid_argument when a
    // residual does not fit its width.
    static Stroke coded (int channels, int blockWords, const std::vector<std::vector<std::int32_t>>& samples,
                         const std::vector<Code>& codes, const std::int16_t (*history)[4] = nullptr);

    // One raw block: the code byte and the payload words (padded with zeros to K - 1).
    static std::vector<std::uint8_t> rawBlock (int blockWords, int code, const std::vector<std::uint16_t>& payload);
};
} // namespace testsupport
