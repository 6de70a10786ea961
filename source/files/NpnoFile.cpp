// Parsing Nord Piano Library headers, key maps, zones and stroke directories.
#include "files/NpnoFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <map>
#include <set>

namespace npno
{
namespace
{
// Fixed layout of the header, as offsets from the "CNSP" tag.
constexpr std::size_t kNameStart = 22;
constexpr std::size_t kNameEnd = 125;
constexpr std::size_t kKeyMap = 140;
constexpr std::size_t kUndamped = 1037;
constexpr std::size_t kFormat = 1564;
constexpr std::size_t kChannels = 1566;
constexpr std::size_t kStrokeCount = 1568;
constexpr std::size_t kKeyCounts = 1570;
// The last fixed field, the 128 two-byte key counts, ends at 1570 + 256 = 1826, so one check that
// this many bytes follow the tag covers the reads of all the fields above.
constexpr std::size_t kDirectory = 1842;
constexpr std::size_t kEntrySize = 118;

std::uint32_t be16 (const std::uint8_t* p) { return (std::uint32_t (p[0]) << 8) | p[1]; }

std::uint32_t be32 (const std::uint8_t* p)
{
    // Each byte is widened before its shift: a byte of 0x80 or more, promoted to a signed int and
    // shifted by 24, would not fit.
    return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | p[3];
}

// Offset of the directory tag, searched only where the header can hold it: the tag's
// last byte must lie within the first 128 bytes.
int findCnsp (const std::uint8_t* data, std::size_t size)
{
    const std::size_t limit = std::min<std::size_t> (size, 128);

    for (std::size_t i = 0; i + 4 <= limit; ++i)
        if (data[i] == 'C' && data[i + 1] == 'N' && data[i + 2] == 'S' && data[i + 3] == 'P')
            return (int) i;

    return -1;
}

std::string trimBlanks (const std::string& s)
{
    auto b = s.find_first_not_of (' ');
    if (b == std::string::npos)
        return {};
    auto e = s.find_last_not_of (' ');
    return s.substr (b, e - b + 1);
}

// The first run of at least minRun printable bytes in [start, min(size, end)),
// trimmed of blanks at both ends.
std::string firstAsciiRun (const std::uint8_t* data, std::size_t size, std::size_t start,
                           std::size_t end, std::size_t minRun)
{
    end = std::min (end, size);
    std::size_t i = start;

    while (i < end)
    {
        while (i < end && ! (data[i] >= 0x20 && data[i] <= 0x7e))
            ++i;

        const std::size_t runStart = i;

        while (i < end && data[i] >= 0x20 && data[i] <= 0x7e)
            ++i;

        // The length is measured before trimming, so a run of three blanks ends the search and
        // gives an empty string.
        if (i - runStart >= minRun)
            return trimBlanks (std::string (reinterpret_cast<const char*> (data + runStart), i - runStart));
    }

    return {};
}
} // namespace

// Keeps just the fields that decide what decodeBlocks produces for a given header, so two
// directory entries with different index, group or attenuation still compare equal when they
// decode to the same samples.
StrokeData StrokeData::of (const StrokeInfo& stroke)
{
    StrokeData d;
    d.dataOffset = stroke.dataOffset;
    d.blocks = stroke.blocks;
    d.frames = stroke.frames;
    std::memcpy (d.history, stroke.history, sizeof (d.history));
    return d;
}

bool StrokeData::operator< (const StrokeData& other) const
{
    if (dataOffset != other.dataOffset)
        return dataOffset < other.dataOffset;
    if (blocks != other.blocks)
        return blocks < other.blocks;
    if (frames != other.frames)
        return frames < other.frames;
    // Byte order rather than numeric order, which is enough here: the set in parse needs a
    // consistent order and equality, not a meaningful ranking.
    return std::memcmp (history, other.history, sizeof (history)) < 0;
}

// Returns a position in zones, not the zone's id. Stroke groups are numbered to match these
// positions, so the result can be passed as the zone of strokeForAttenuation and releaseStrokeFor.
int Header::zoneForKey (int key) const
{
    if (key < 0 || key > 127)
        return -1;

    for (std::size_t z = 0; z < zones.size(); ++z)
        if (zones[z].lowKey <= key && key <= zones[z].highKey)
            return (int) z;

    return -1;
}

bool parse (const std::uint8_t* data, std::size_t size, Header& header, std::string& error)
{
    // Starts from an empty header so nothing of an earlier file remains. On failure the fields
    // read so far stay filled in, so callers must go by the return value.
    header = Header();

    if (data == nullptr || size < 48 || std::memcmp (data, "CBIN", 4) != 0 || std::memcmp (data + 8, "npno", 4) != 0)
    {
        error = "Not a Nord Piano (.npno) file.";
        return false;
    }

    header.version = (std::int32_t) (data[20] | (data[21] << 8));
    {
        const int whole = header.version / 100, hundredths = header.version % 100;
        // The hundredths are padded to two digits: 605 becomes "6.05", not "6.5".
        header.versionText = std::to_string (whole) + "." + (hundredths < 10 ? "0" : "") + std::to_string (hundredths);
    }

    const int cnsp = findCnsp (data, size);

    // findCnsp only returns a position with four bytes of the image behind it, so the subtraction
    // cannot wrap.
    if (cnsp < 0 || size - (std::size_t) cnsp < kDirectory)
    {
        error = "The piano file has no readable directory.";
        return false;
    }

    const std::size_t d = (std::size_t) cnsp;
    const std::uint8_t* base = data + d;
    header.cnspOffset = cnsp;

    {
        const auto text = firstAsciiRun (data, size, d + kNameStart, d + kNameEnd, 3);
        const auto hash = text.find ('#');
        std::string name = text.substr (0, hash);
        // The run was trimmed only at its ends, so a blank before the '#' is still there: "Soft
        // #A2" gives the name "Soft" and the suffix "A2".
        while (! name.empty() && name.back() == ' ')
            name.pop_back();
        header.name = name.empty() ? "Piano" : name;
        header.nameSuffix = hash == std::string::npos ? std::string() : text.substr (hash + 1);
    }

    header.firstUndampedKey = base[kUndamped] >= 21 ? base[kUndamped] : 109;

    header.format = (std::int32_t) be16 (base + kFormat);
    header.channels = (std::int32_t) be16 (base + kChannels);
    const std::size_t count = be16 (base + kStrokeCount);

    // The directory's end is compared by subtraction: the image already holds D + 1842 bytes.
    if ((header.channels != 1 && header.channels != 2) || count == 0
        || (size - d - kDirectory) / kEntrySize < count)
    {
        error = "The piano's stroke directory is damaged.";
        return false;
    }

    const int channels = header.channels;
    // Sized only after the count was checked against the bytes present, so a false count cannot
    // ask for more entries than the image holds.
    header.strokes.resize (count);

    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint8_t* e = base + kDirectory + kEntrySize * i;
        StrokeInfo& s = header.strokes[i];
        s.index = (std::int32_t) i;
        s.group = 0;
        s.kind = e[4] & 3;
        s.release = s.kind == 2;
        s.attenuation = (double) e[5] * (header.format < 1124 ? 5.0 : 1.0);
        s.frames = be32 (e + 6);
        // Stored offsets count from the tag, and the sum is made in 64 bits because it can pass
        // 2^32.
        s.dataOffset = (std::uint64_t) d + be32 (e + 0);
        s.blocks = (std::int32_t) be16 (e + 10);

        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < 4; ++k)
                s.history[c][k] = (std::int16_t) be16 (e + 12 + 8 * c + 2 * (3 - k));

        s.loopStart = be32 (e + 28);
        s.loopLength = be32 (e + 32);
        // Summed in 64 bits so a huge start cannot wrap into range. A loop may end exactly at the
        // last frame: start 1000 and length 500 fit 1500 frames. Start and length keep their raw
        // values when the loop is invalid, so loopValid must be asked first.
        s.loopValid = s.loopLength != 0 && (std::uint64_t) s.loopStart + s.loopLength <= s.frames;
        // Fixed point with 23 fraction bits: 4194304 reads as 0.5.
        s.loopGain = s.loopValid ? (double) be32 (e + 46) * (1.0 / 8388608.0) : 1.0;
        s.damper[0] = e[114];
        s.damper[1] = e[115];
    }

    {
        std::uint64_t sum = 0;
        for (int k = 0; k < 128; ++k)
            sum += be16 (base + kKeyCounts + 2 * k);

        // The counts are used only when they account for all strokes, which also keeps next within
        // the vector. Counts of 0, 3, 0, 2 for five strokes put strokes 0 to 2 in group 0 and 3 to
        // 4 in group 1.
        if (sum == count)
        {
            std::size_t next = 0;
            int group = 0;

            for (int k = 0; k < 128; ++k)
            {
                const std::size_t n = be16 (base + kKeyCounts + 2 * k);
                if (n == 0)
                    continue;

                for (std::size_t j = 0; j < n; ++j)
                    header.strokes[next++].group = group;

                ++group;
            }
        }
        else
        {
            int group = -1;

            for (auto& s : header.strokes)
            {
                // Without usable counts, an unattenuated stroke that is no release opens a group:
                // attenuations 0, 10, 0, 12 give groups 0, 0, 1, 1. The first stroke opens group 0
                // whatever it is.
                if (group < 0 || (s.attenuation == 0.0 && ! s.release))
                    ++group;
                s.group = group;
            }
        }
    }

    {
        std::map<int, Zone> byId;

        for (int k = 0; k < 128; ++k)
        {
            // Read as signed, so bytes from 128 up turn negative and leave the key unmapped, as 0
            // does.
            const int id = (std::int8_t) base[kKeyMap + (std::size_t) k];
            if (id < 1)
                continue;

            header.keyZone[k] = id;
            auto [it, isNew] = byId.try_emplace (id, Zone { id, k, k });
            if (! isNew)
            {
                it->second.lowKey = std::min (it->second.lowKey, k);
                it->second.highKey = std::max (it->second.highKey, k);
            }
        }

        // The map yields ascending ids, which fixes the position that each group number refers to.
        for (auto& [id, zone] : byId)
            header.zones.push_back (zone);
    }

    {
        int highestGroup = -1;
        for (auto& s : header.strokes)
            highestGroup = std::max (highestGroup, s.group);

        if (header.zones.empty() || (std::size_t) (highestGroup + 1) != header.zones.size())
        {
            error = "The piano's key map doesn't match its recordings.";
            return false;
        }
    }

    {
        // Block size in 64 bits: offsets reach past 2^32 and the quotient must still fit
        // the header's 32-bit field (a larger block could never fit an image anyway).
        std::int64_t words = (std::int64_t) channels * 511;
        bool readable = true;

        if (count >= 2 && header.strokes[0].blocks >= 1)
        {
            const auto& s0 = header.strokes[0];
            const auto& s1 = header.strokes[1];
            // The first two strokes are taken to lie back to back, so their distance over the
            // first one's blocks gives the block size: 20440 bytes and 10 blocks make 20440 / 20 =
            // 1022 words.
            const std::int64_t unit = 2 * (std::int64_t) s0.blocks;

            if (s1.dataOffset <= s0.dataOffset || (s1.dataOffset - s0.dataOffset) % (std::uint64_t) unit != 0)
                readable = false;
            else
                words = (std::int64_t) ((s1.dataOffset - s0.dataOffset) / (std::uint64_t) unit);
        }

        // A block needs its header word and at least one word of payload.
        if (! readable || words <= 1 || words > INT32_MAX)
        {
            error = "The piano's block size is unreadable.";
            return false;
        }

        header.blockWords = (std::int32_t) words;
    }

    {
        const std::uint64_t blockBytes = 2 * (std::uint64_t) header.blockWords;
        // Frames a block could hold at the narrowest width: an upper bound for any stroke.
        const std::int64_t maxFramesPerBlock = ((16 * (std::int64_t) header.blockWords - 16) / channels) - 64;

        for (auto& s : header.strokes)
        {
            // The offset is tested first, so the subtraction after it cannot wrap.
            const bool inside = s.dataOffset <= size && blockBytes * (std::uint64_t) s.blocks <= size - s.dataOffset;
            const bool enough = (std::int64_t) s.blocks * maxFramesPerBlock >= (std::int64_t) s.frames;

            if (! inside || ! enough)
            {
                error = "Piano stroke " + std::to_string (s.index) + " runs past the end of the file.";
                return false;
            }
        }
    }

    {
        // Every byte of coded data holds at most 16 bytes of samples (one bit per sample
        // at the narrowest width), so strokes that share no data never decode to more
        // than 16 times the file. Strokes of equal data are decoded once.
        const std::uint64_t limit = 16 * (std::uint64_t) size;
        std::uint64_t decoded = 0;
        std::set<StrokeData> seen;
        for (const auto& s : header.strokes)
        {
            if (! seen.insert (StrokeData::of (s)).second)
                continue;
            // Counted at two bytes a sample, the size decodeStroke16 puts out.
            decoded += (std::uint64_t) s.frames * (std::uint64_t) channels * 2;
            if (decoded > limit)
            {
                error = "The piano's strokes ask for more audio than the file holds.";
                return false;
            }
        }
    }

    return true;
}

double touchAttenuation (double velocity)
{
    if (velocity < 1.0)
        return 200.0;

    // Velocity 127 gives 0, 64 about 59.5, and anything up to 12.7 reaches the cap of 200.
    // Velocities below 1 have returned already, so the logarithm never sees zero.
    return std::clamp (-200.0 * std::log10 (std::min (velocity, 127.0) / 127.0), 0.0, 200.0);
}

// Relies on a zone's strokes of one kind standing in ascending attenuation, since the last layer
// whose threshold is reached wins. The first match is taken whatever the request; -1 means there
// is none.
int strokeForAttenuation (const Header& header, int zone, double attenuation, int kind)
{
    int chosen = -1;
    double a = 0.0;

    for (const auto& s : header.strokes)
    {
        if (s.group != zone || s.kind != kind)
            continue;

        const double b = s.attenuation;

        // A request at or past the (rounded-up) midpoint goes to the softer layer.
        if (chosen < 0 || attenuation >= b - std::trunc ((b - a) / 2.0))
            chosen = s.index;

        // Moves on even when the layer was not chosen, so each midpoint lies between neighbouring
        // layers.
        a = b;
    }

    return chosen;
}

int releaseStrokeFor (const Header& header, int zone)
{
    // The first release stroke in directory order is taken, whatever its attenuation.
    for (const auto& s : header.strokes)
        if (s.group == zone && s.release)
            return s.index;

    return -1;
}
} // namespace npno
