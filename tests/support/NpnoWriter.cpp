// Writing synthesized piano files: header, key map, zones and coded strokes.
#include "support/NpnoWriter.h"

#include <algorithm>
#include <stdexcept>

namespace testsupport
{
namespace
{
// Assembles a piano file in memory from the writer's fields and encodes samples into the strokes
// it holds. coded turns samples into blocks of packed prediction residuals, and build lays out the
// header, the key map, a directory with one entry per stroke and then the stroke data, which
// writeTo puts on disk. Offsets in the directory count from the CNSP header, not from the start of
// the file. Some fields can override what build would work out, so a file may contradict its own
// contents.
constexpr std::size_t kDirectory = 1842;
constexpr std::size_t kEntrySize = 118;

// High byte first: 0x1234 is stored as 0x12, 0x34.
void put16 (std::uint8_t* p, std::uint32_t v)
{
    p[0] = (std::uint8_t) (v >> 8);
    p[1] = (std::uint8_t) v;
}

void put32 (std::uint8_t* p, std::uint32_t v)
{
    put16 (p, v >> 16);
    put16 (p + 2, v & 0xffff);
}

// The predictor coefficients of order 0..4, written out here independently of the reader.
constexpr std::int64_t kCoefficients[5][4] = {
    { 0, 0, 0, 0 }, { 1, 0, 0, 0 }, { 2, -1, 0, 0 }, { 3, -3, 1, 0 }, { 4, -6, 4, -1 },
};
} // namespace

void NpnoWriter::setZone (int id, int low, int high)
{
    // Keys past either end of the map do not exist: they are left out.
    for (int k = std::max (low, 0); k <= std::min (high, (int) keyMap.size() - 1); ++k)
        keyMap[(size_t) k] = (std::int8_t) id;
}

// Offset of stroke i's data from the CNSP header; passing the number of strokes gives the end of
// the data, which build uses for the size. With two strokes and no gap, the first starts at 1842 +
// 2 * 118 = 2078.
std::uint32_t NpnoWriter::dataOffsetOf (std::size_t i) const
{
    const std::size_t count = strokes.size();
    std::size_t offset = kDirectory + kEntrySize * count + gapAfterDirectory;

    for (std::size_t j = 0; j < i; ++j)
        offset += strokes[j].data.size();

    return (std::uint32_t) offset;
}

std::vector<std::uint8_t> NpnoWriter::build() const
{
    const std::size_t d = (std::size_t) cnspOffset;
    std::size_t total = d + dataOffsetOf (strokes.size()) + trailingBytes;
    total = std::max<std::size_t> (total, 48);
    std::vector<std::uint8_t> image (total, 0);
    std::uint8_t* base = image.data() + d;

    std::copy_n ("CBIN", 4, image.begin());
    for (size_t i = 0; i < 4 && i < fileType.size(); ++i)
        image[8 + i] = (std::uint8_t) fileType[i];
    // The version is stored low byte first, unlike the fields written by put16 and put32.
    image[20] = (std::uint8_t) (version & 0xff);
    image[21] = (std::uint8_t) ((version >> 8) & 0xff);

    std::copy_n ("CNSP", 4, base);
    // At most 103 bytes are copied, so a long name area ends before the key map at 140.
    std::copy_n (nameArea.begin(), std::min<std::size_t> (nameArea.size(), 103), base + 22);
    for (int k = 0; k < 128; ++k)
        base[140 + k] = (std::uint8_t) keyMap[(size_t) k];
    base[1037] = firstUndampedByte;
    put16 (base + 1564, (std::uint32_t) format);
    put16 (base + 1566, (std::uint32_t) channels);
    put16 (base + 1568, strokeCount.value_or ((std::uint32_t) strokes.size()));
    for (int k = 0; k < 128; ++k)
        put16 (base + 1570 + 2 * k, keyCounts[(size_t) k]);

    for (std::size_t i = 0; i < strokes.size(); ++i)
    {
        const auto& s = strokes[i];
        std::uint8_t* e = base + kDirectory + kEntrySize * i;
        const std::uint32_t placed = dataOffsetOf (i);
        // An override changes only the offset the entry states; the data itself still goes to the
        // computed place below.
        put32 (e, s.dataOffset.value_or (placed));
        e[4] = (std::uint8_t) s.kindByte;
        e[5] = (std::uint8_t) s.attenuationByte;
        put32 (e + 6, s.frames);
        put16 (e + 10, s.blocks);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 4; ++k)
                put16 (e + 12 + 8 * c + 2 * k, (std::uint16_t) s.history[c][k]);
        put32 (e + 28, s.loopStart);
        put32 (e + 32, s.loopLength);
        put32 (e + 46, s.loopGain);
        e[114] = s.damper[0];
        e[115] = s.damper[1];
        std::copy (s.data.begin(), s.data.end(), base + placed);
    }

    return image;
}

bool NpnoWriter::writeTo (const juce::File& file) const
{
    const auto image = build();
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (image.data(), image.size());
}

// Takes one header word off the block, divides the remaining bits by the bits per frame, dropping
// any part frame, and subtracts 64. Two channels, 1024 words and width 8 give 16368 / 16 - 64 =
// 959. Small blocks give zero or less; channels and width must not be zero.
int NpnoWriter::framesPerBlock (int channels, int blockWords, int width)
{
    return (16 * blockWords - 16) / (channels * width) - 64;
}

std::vector<std::uint8_t> NpnoWriter::rawBlock (int blockWords, int code, const std::vector<std::uint16_t>& payload)
{
    std::vector<std::uint8_t> block (2 * (size_t) blockWords, 0);
    block[1] = (std::uint8_t) code;
    // The first word is the header, so at most blockWords - 1 payload words fit: longer payloads
    // are cut, and shorter ones leave zeros.
    for (size_t i = 0; i < payload.size() && i + 1 < (size_t) blockWords; ++i)
        put16 (block.data() + 2 + 2 * i, payload[i]);
    return block;
}

NpnoWriter::Stroke NpnoWriter::coded (int channels, int blockWords,
                                      const std::vector<std::vector<std::int32_t>>& samples,
                                      const std::vector<Code>& codes, const std::int16_t (*history)[4])
{
    if (codes.empty() || samples.size() < (size_t) channels)
        throw std::invalid_argument ("coded: no codes or too few channels");

    Stroke stroke;
    // The first channel sets the length; every other channel used must hold at least as many
    // samples, as they are read unchecked.
    const std::size_t frames = samples[0].size();
    stroke.frames = (std::uint32_t) frames;

    std::int64_t state[2][4] {}; // newest first
    for (int c = 0; c < 2 && history != nullptr; ++c)
        for (int k = 0; k < 4; ++k)
        {
            stroke.history[c][k] = history[c][k];
            // The stroke keeps its history oldest first, the predictor newest first, hence the
            // reversal. Both rows are read even for one channel.
            state[c][k] = history[c][3 - k];
        }

    std::size_t n = 0;
    std::size_t idle = 0;

    for (std::size_t j = 0; n < frames; ++j)
    {
        const Code code = codes[j % codes.size()];
        // The code byte holds the order above five bits of width: order 2 with width 8 gives 72.
        auto block = rawBlock (blockWords, (code.order << 5) | code.width, {});
        const int perBlock = framesPerBlock (channels, blockWords, code.width);
        std::uint64_t acc = 0; // bits not yet written, the oldest lowest
        int accBits = 0;
        std::size_t word = 0;

        if (perBlock <= 0 && ++idle > codes.size())
            throw std::invalid_argument ("coded: no code yields frames");

        for (int f = 0; f < perBlock; ++f, ++n)
            for (int c = 0; c < channels; ++c)
            {
                // Order 0 predicts 0, so the residual is the sample itself; order 2 continues a
                // straight line, so 7 then 10 predicts 13.
                std::int64_t predicted = 0;
                for (int k = 0; k < code.order; ++k)
                    predicted += kCoefficients[code.order][k] * state[c][k];

                // Past the last sample the target is the prediction itself, so the rest of the
                // block is filled with zero residuals while the stroke's frame count stays the
                // true one.
                const std::int64_t target = n < frames ? samples[(size_t) c][n] : (std::int32_t) (std::uint32_t) predicted;
                // Residual modulo 2^32, as the format's predictor wraps.
                const auto residual = (std::int32_t) (std::uint32_t) (std::uint64_t) (target - predicted);
                // Width 8 allows residuals from -128 to 127.
                const std::int64_t limit = std::int64_t (1) << (code.width - 1);

                if (residual < -limit || residual >= limit)
                    throw std::invalid_argument ("coded: residual does not fit its width");

                const auto value = (std::uint32_t) residual & (std::uint32_t) ((std::uint64_t (1) << code.width) - 1);
                // Values fill each word from its lowest bit: 1, 2 and 3 at width 5 give 1 + 64 +
                // 3072 = 0x0C41.
                acc |= (std::uint64_t) value << accBits;
                accBits += code.width;
                while (accBits >= 16)
                {
                    put16 (block.data() + 2 + 2 * word++, (std::uint32_t) (acc & 0xffff));
                    acc >>= 16;
                    accBits -= 16;
                }

                // Storing the sum wrapped to 32 bits keeps the history equal to the decoded
                // samples, even where the residual wrapped.
                const auto sample = (std::int64_t) (std::int32_t) (std::uint32_t) (std::uint64_t) (predicted + residual);
                state[c][3] = state[c][2];
                state[c][2] = state[c][1];
                state[c][1] = state[c][0];
                state[c][0] = sample;
            }

        // The last few bits, fewer than 16, still need a word of their own; its upper bits stay
        // zero.
        if (accBits > 0 && word + 1 < (std::size_t) blockWords)
            put16 (block.data() + 2 + 2 * word, (std::uint32_t) (acc & 0xffff));

        stroke.data.insert (stroke.data.end(), block.begin(), block.end());
        ++stroke.blocks;
    }

    return stroke;
}
} // namespace testsupport
