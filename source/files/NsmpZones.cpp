// The zone maps of sample files in every layout they have had.
#include "files/NsmpFile.h"
#include "files/NsmpBytes.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

// The zone table's layout changed many times and is not described by the file: it is
// chosen by the map version and the generation, and for several layouts found by
// searching the map for the longest run of plausible records.
namespace nsmp
{
namespace
{
using namespace bytes;

struct Known
{
    std::unordered_map<std::uint32_t, std::int32_t> idToRoot; // strokes whose root byte is below 128
    std::unordered_set<std::uint32_t> allIds;                  // every stroke section
};

struct RawRef
{
    std::uint32_t id = 0;
    std::int32_t key = 0;
};

// A view of the map section's data; every read is checked against its length.
struct Map
{
    const std::uint8_t* p = nullptr;
    std::uint64_t size = 0;
    std::uint32_t version = 0;

    bool has (std::uint64_t offset, std::uint64_t width) const { return fits (offset, width, size); }
};

Known knownStrokes (const std::uint8_t* data, std::size_t size, const Info& info)
{
    Known k;
    for (const auto& s : info.sections)
    {
        if (! tagEndsWith (s, "stk") || ! fits (s.start, 4, size) || s.length < 4)
            continue;
        const auto id = u32 (data + s.start);
        k.allIds.insert (id);
        if (s.length >= 6 && fits (s.start, 6, size) && data[s.start + 5] < 128)
            k.idToRoot[id] = data[s.start + 5];
    }
    return k;
}

// Each stroke covers the keys from just above the next lower stroke's key up to its
// own; the lowest covers everything below.
std::vector<Zone> zonesFromStrokeRefs (std::vector<RawRef> refs, const Known& known)
{
    std::stable_sort (refs.begin(), refs.end(), [] (const RawRef& a, const RawRef& b) { return a.key > b.key; });
    std::vector<Zone> zones;
    zones.reserve (refs.size());
    for (size_t i = 0; i < refs.size(); ++i)
    {
        Zone z;
        z.keyA = refs[i].key;
        z.keyB = i + 1 < refs.size() ? refs[i + 1].key + 1 : 0;
        z.velocityA = 127;
        z.velocityB = 0;
        const auto root = known.idToRoot.find (refs[i].id);
        z.rootKey = root != known.idToRoot.end() ? root->second : refs[i].key;
        z.strokeId = std::int32_t (refs[i].id);
        zones.push_back (z);
    }
    return zones;
}

struct Run
{
    std::uint64_t start = 0;
    std::uint64_t count = 0;
};

// The longest run of consecutive accepted records starting anywhere from offset 6:
// most records first, then the fewest bytes left after the run, then the earlier
// start. run(s) = accept(s) ? 1 + run(s + record) : 0, computed from the end with a
// ring of the last `record` values, so the search is linear in the map's size.
template <typename Accept>
Run longestRun (const Map& map, std::uint64_t record, Accept accept)
{
    Run best;
    if (map.size < 6 || map.size - 6 < record)
        return best;
    std::vector<std::uint64_t> ring (record, 0); // run length at s + 1 .. s + record, by s % record
    const auto last = map.size - record;         // last start at which one record fits
    for (auto s = last + 1; s-- > 6;)
    {
        auto& slot = ring[s % record];
        // slot still holds run(s + record), or 0 when that record does not fit.
        const auto run = accept (map.p + s) ? 1 + (s + record <= last ? slot : 0) : 0;
        slot = run;
        if (run == 0)
            continue;
        const auto leftover = map.size - (s + run * record);
        const auto bestLeftover = map.size - (best.start + best.count * record);
        if (run > best.count || (run == best.count && leftover <= bestLeftover))
            best = { s, run };
    }
    return best;
}

//==============================================================================
bool accept16 (const std::uint8_t* r, const Known& known)
{
    return r[0] < 128 && r[1] < 128 && r[2] < 128
        && known.allIds.count (u32 (r + 8)) != 0
        && ((r[12] == 0 && r[13] == 1 && r[14] == 0) || r[7] == 1);
}

// Fields in the order of Zone; `extra` points at the three carried bytes.
Zone zoneOf (int velocityA, int velocityB, int keyA, int keyB, int rootKey, const std::uint8_t* extra, std::uint32_t id)
{
    return { velocityA, velocityB, keyA, keyB, rootKey, { extra[0], extra[1], extra[2] }, std::int32_t (id) };
}

Zone zoneFrom16 (const std::uint8_t* r) { return zoneOf (r[15], r[14], r[1], r[2], r[0], r + 3, u32 (r + 8)); }

bool acceptCodec2 (const std::uint8_t* r, const Known& known)
{
    if (known.idToRoot.count (r[0]) == 0 || r[7] >= 128)
        return false;
    if (r[8] == 0 && r[9] == 1)
        return true;
    if (r[1] == 16)
        return true;
    if (r[7] == 0)
        return false;
    for (int i : { 4, 5, 6, 8, 10, 11, 12, 13, 14 })
        if (r[i] != 0)
            return false;
    return true;
}

bool acceptCodec3 (const std::uint8_t* r, const Known& known)
{
    return r[0] == 0 && r[6] == 1 && r[3] >= 1 && r[3] <= 127 && known.idToRoot.count (u32 (r + 7)) != 0;
}

// Records of the stroke-reference layouts (codec 2 and 3): a record size, where the
// stroke ID and the key stand, and a test for plausible records.
struct RefSpec
{
    std::uint64_t size;
    std::uint64_t idOffset;
    int idWidth; // 1 or 4 bytes
    std::uint64_t keyOffset;
    bool (*accept) (const std::uint8_t*, const Known&);
};

std::vector<Zone> parseStrokeRefZoneRecords (const Map& map, const Known& known, const RefSpec& spec)
{
    const auto run = longestRun (map, spec.size, [&] (const std::uint8_t* r) { return spec.accept (r, known); });
    std::vector<RawRef> refs;
    refs.reserve (run.count);
    for (std::uint64_t i = 0; i < run.count; ++i)
    {
        const auto* r = map.p + run.start + i * spec.size;
        const auto id = spec.idWidth == 1 ? std::uint32_t (r[spec.idOffset]) : u32 (r + spec.idOffset);
        refs.push_back ({ id, std::int32_t (r[spec.keyOffset]) });
    }
    return zonesFromStrokeRefs (std::move (refs), known);
}

std::vector<Zone> run16 (const Map& map, const Known& known)
{
    std::vector<Zone> zones;
    if (map.size < 22 || known.allIds.empty())
        return zones;
    const auto run = longestRun (map, 16, [&] (const std::uint8_t* r) { return accept16 (r, known); });
    zones.reserve (run.count);
    for (std::uint64_t i = 0; i < run.count; ++i)
        zones.push_back (zoneFrom16 (map.p + run.start + i * 16));
    return zones;
}

//==============================================================================
std::vector<Zone> legacyTable15 (const Map& map, const Known& known)
{
    const RefSpec codec2 { 15, 0, 1, 7, acceptCodec2 };
    if (map.size >= 786)
    {
        const std::uint64_t count = u24 (map.p + 783);
        if (count != 0 && map.size - 786 == 15 * count)
        {
            std::vector<RawRef> refs;
            bool keysFit = true;
            for (std::uint64_t i = 0; i < count && keysFit; ++i)
            {
                const auto* r = map.p + 786 + 15 * i;
                refs.push_back ({ u24 (r), std::int32_t (r[9]) });
                keysFit = r[9] < 128;
            }
            if (keysFit)
                return zonesFromStrokeRefs (std::move (refs), known);
        }
    }
    return parseStrokeRefZoneRecords (map, known, codec2);
}

// A u16 equal to the stroke count followed by that many 12-byte records, the first
// such position from the end. Runs of accepted records are counted from the end as
// in longestRun, so each position is tested in constant time.
std::vector<Zone> legacyTable12 (const Map& map, const Known& known, std::int32_t strokeCount)
{
    if (strokeCount <= 0 || map.size == 0 || known.idToRoot.empty() || map.size < 14)
        return {};
    const auto n = std::uint64_t (strokeCount);
    const auto accept = [&] (const std::uint8_t* r) {
        return known.idToRoot.count (u24 (r)) != 0 && u32 (r + 6) <= 127 && u16 (r + 10) == 1;
    };

    std::uint64_t ring[12] {};
    const auto last = map.size - 12; // last offset at which one record fits
    for (auto q = last + 1; q-- > 0;)
    {
        auto& slot = ring[q % 12];
        const auto run = accept (map.p + q) ? 1 + (q + 12 <= last ? slot : 0) : 0;
        slot = run;
        if (q >= 2 && run >= n && u16 (map.p + q - 2) == n)
        {
            std::vector<RawRef> refs;
            for (std::uint64_t i = 0; i < n; ++i)
            {
                const auto* r = map.p + q + 12 * i;
                refs.push_back ({ u24 (r), std::int32_t (u32 (r + 6)) });
            }
            return zonesFromStrokeRefs (std::move (refs), known);
        }
    }
    return {};
}

std::vector<Zone> counted16 (const Map& map)
{
    std::vector<Zone> zones;
    if (map.size < 775)
        return zones;
    const std::uint64_t count = map.p[774];
    for (std::uint64_t i = 0; i < count && map.has (775 + 16 * i, 16); ++i)
        zones.push_back (zoneFrom16 (map.p + 775 + 16 * i));
    return zones;
}

bool grouped (const Map& map, const Known& known, std::uint64_t count, std::vector<Zone>& zones)
{
    std::uint64_t at = 1318;
    bool anyPair = false;
    for (std::uint64_t g = 0; g < count; ++g)
    {
        if (! map.has (at, 8))
            return false;
        const auto* h = map.p + at;
        const auto entries = u16 (h + 6);
        if (h[0] >= 128 || h[1] >= 128 || h[2] > h[0] || h[0] > h[1] || entries < 1 || entries > 64)
            return false;
        if (! map.has (at + 8, 8 * std::uint64_t (entries)))
            return false;
        anyPair = anyPair || entries >= 2;
        for (std::uint32_t e = 0; e < entries; ++e)
        {
            const auto* x = h + 8 + 8 * e;
            const auto id = u32 (x);
            if (known.allIds.count (id) == 0)
                return false;
            zones.push_back (zoneOf (x[7], x[6], h[1], h[2], h[0], h + 3, id));
        }
        at += 8 + 8 * std::uint64_t (entries);
    }
    return anyPair && map.size - at <= 8;
}

std::vector<Zone> modern (const Map& map, const Known& known, std::int32_t strokeCount)
{
    if (strokeCount <= 0)
        return {};
    if (map.size >= 1318)
    {
        const std::uint64_t count = map.p[1317];
        const auto tableEnd = 1318 + 16 * count;
        if (map.size >= 1334 && count != 0 && tableEnd <= map.size && map.size - tableEnd <= 8
            && accept16 (map.p + 1318, known))
        {
            std::vector<Zone> zones;
            for (std::uint64_t i = 0; i < count; ++i)
                zones.push_back (zoneFrom16 (map.p + 1318 + 16 * i));
            return zones;
        }
        if (count != 0)
        {
            std::vector<Zone> zones;
            if (grouped (map, known, count, zones))
                return zones;
        }
    }
    return run16 (map, known);
}
} // namespace

std::vector<Zone> readZones (const std::uint8_t* data, std::size_t size, const Info& info)
{
    if (data == nullptr || ! info.valid)
        return {};
    const Section* section = nullptr;
    for (const auto& s : info.sections)
        if (tagEndsWith (s, "map"))
        {
            section = &s;
            break;
        }
    if (section == nullptr || ! fits (section->start, section->length, size))
        return {};

    const Map map { data + section->start, section->length, section->version };
    const auto known = knownStrokes (data, size, info);

    if (info.legacy)
    {
        if (map.version == 10)
            return legacyTable15 (map, known);
        return legacyTable12 (map, known, info.strokeCount);
    }
    if (map.version == 12)
        return parseStrokeRefZoneRecords (map, known, { 11, 7, 4, 3, acceptCodec3 });
    if (map.version < 21)
        return counted16 (map);
    return modern (map, known, info.strokeCount);
}
} // namespace nsmp
