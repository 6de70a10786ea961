// The sample file container: generations, sections, tags, name and per-note values.
#include "files/NsmpFile.h"
#include "files/NsmpBytes.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace nsmp
{
namespace
{
using namespace bytes;

// Reads a sample file's header and chain of sections from an in-memory image, then takes the name,
// the global level and detune, and the per-note values from chosen sections. readInfo comes first:
// it checks the magic and type, has nsmpLayout settle where the chain starts and how long its
// headers are, and stores what parseSections finds. The later readers take that Info with the same
// data and size, look up the map section by tag suffix, and leave zeros when it is missing or too
// short. No state is kept between calls, so an Info must be passed with its own image.
struct Layout
{
    std::uint64_t firstSection = 44;
    std::uint64_t headerSize = 12;
    bool legacy = false;
};

bool textAt (const std::uint8_t* data, std::size_t size, std::uint64_t offset, const char* text)
{
    const auto n = std::strlen (text);
    // The bounds test runs before memcmp, so a marker beyond the end of a short image counts as
    // absent.
    return fits (offset, n, size) && std::memcmp (data + offset, text, n) == 0;
}

int generationOf (std::uint32_t version) { return version == 65535 ? 0 : int (version / 100); }

// The header layout changed over the generations and is not stored as such: it is
// told by marker bytes, and failing those, by the generation.
Layout nsmpLayout (const std::uint8_t* data, std::size_t size)
{
    if (size >= 48 && textAt (data, size, 44, "NSMP"))
        return { 44, 12, false };
    if (textAt (data, size, 24, "NSMP"))
        return { 24, 12, false };
    if (textAt (data, size, 24, "NWS"))
        return { 24, 9, true };
    // The version is little-endian: bytes 0x95 0x01 give 405, hence generation 4 and the 12-byte
    // default at the end.
    const auto generation = size >= 22 ? generationOf (data[20] | (std::uint32_t (data[21]) << 8)) : 0;
    if (generation == 1 || generation == 2)
        return { 44, 9, true };
    return { 44, 12, false };
}

char tagChar (std::uint8_t b) { return b >= 0x20 && b <= 0x7E ? char (b) : '.'; }

std::vector<Section> parseSections (const std::uint8_t* data, std::size_t size)
{
    const auto layout = nsmpLayout (data, size);
    std::vector<Section> sections;
    auto offset = layout.firstSection;
    // Each pass moves on by at least one header, so zero-length sections cannot stall the loop.
    while (fits (offset, layout.headerSize, size))
    {
        const auto* h = data + offset;
        Section s;
        std::uint64_t length = 0;
        if (layout.headerSize == 12)
        {
            for (int i = 0; i < 4; ++i)
                s.tag += tagChar (h[i]);
            s.version = u32 (h + 4);
            length = u32 (h + 8);
        }
        else
        {
            // The leading dot keeps tags at four characters, so suffix tests such as "stk" work
            // for both header sizes.
            s.tag = ".";
            for (int i = 0; i < 3; ++i)
                s.tag += tagChar (h[i]);
            s.version = u16 (h + 3);
            length = u32 (h + 5);
        }
        const auto start = offset + layout.headerSize;
        // A length that runs past the image ends the walk; the sections already listed stay, each
        // with its end within size.
        if (! fits (start, length, size))
            break;
        s.length = std::uint32_t (length);
        s.start = start;
        s.end = start + length;
        sections.push_back (std::move (s));
        offset = start + length;
    }
    return sections;
}

std::optional<Section> findTag (const Info& info, const char* suffix)
{
    for (const auto& s : info.sections)
        if (tagEndsWith (s, suffix))
            return s;
    return std::nullopt;
}

bool printable (std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

std::string trimmed (const std::string& s)
{
    const auto blank = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t a = 0, b = s.size();
    while (a < b && blank (s[a]))
        ++a;
    while (b > a && blank (s[b - 1]))
        --b;
    return s.substr (a, b - a);
}

// The header section holds the name among other bytes: the first printable run of
// two or more characters, or the run still open at the end of the data.
std::string readName (const std::uint8_t* data, std::size_t size, const Section& section)
{
    const auto end = std::min<std::uint64_t> (section.end, size);
    std::string run;
    for (auto i = section.start; i < end; ++i)
    {
        if (printable (data[i]))
        {
            run += char (data[i]);
            continue;
        }
        // Bytes 00 41 00 47 72 61 6E 64 00 give "Grand": the lone "A" is dropped as a run of one.
        if (run.size() >= 2)
            return trimmed (run);
        run.clear();
    }
    return trimmed (run);
}

// A field of 1048576 is 0 dB and 524288 about -6.02 dB; zero gets a fixed floor because its
// logarithm is minus infinity.
double levelFrom (std::uint32_t field) { return field == 0 ? -96.0 : 20.0 * std::log10 (double (field) / 1048576.0); }
// 256 steps make 100 cents, so -128 gives -50.
double detuneFrom (std::int32_t field) { return double (field) * 100.0 / 256.0; }
} // namespace

bool tagEndsWith (const Section& section, const char* suffix)
{
    const auto n = std::strlen (suffix);
    // The size test comes first because the unsigned subtraction would wrap for a tag shorter than
    // the suffix.
    return section.tag.size() >= n && section.tag.compare (section.tag.size() - n, n, suffix) == 0;
}

Info readInfo (const std::uint8_t* data, std::size_t size)
{
    Info info;
    // The minimum of 48 bytes also covers the unchecked reads of the type and version below.
    if (data == nullptr || size < 48 || std::memcmp (data, "CBIN", 4) != 0)
        return info;

    std::string type (reinterpret_cast<const char*> (data + 8), 4);
    while (! type.empty() && (type.back() == '\0' || type.back() == ' '))
        type.pop_back();
    if (type != "nsmp")
        return info;

    const auto layout = nsmpLayout (data, size);
    info.valid = true;
    info.legacy = layout.legacy;
    info.version = std::int32_t (data[20] | (std::uint32_t (data[21]) << 8));
    info.generation = generationOf (std::uint32_t (info.version));

    if (info.legacy)
    {
        info.versionText = info.version == 65535 ? std::string ("undefined") : std::to_string (info.version);
    }
    else
    {
        const auto minor = info.version % 100;
        info.versionText = std::to_string (info.generation) + "." + (minor < 10 ? "0" : "") + std::to_string (minor);
    }

    info.sections = parseSections (data, size);
    if (const auto hdr = findTag (info, "hdr"))
        info.name = readName (data, size, *hdr);
    for (const auto& s : info.sections)
        if (tagEndsWith (s, "stk"))
            ++info.strokeCount;
    return info;
}

void readGlobalLevelDetune (const std::uint8_t* data, std::size_t size, const Info& info,
                            double& levelDb, double& detuneCents)
{
    levelDb = 0.0;
    detuneCents = 0.0;
    const auto map = findTag (info, "map");
    if (! map || map->length < 6 || ! fits (map->start, 6, size))
        return;
    levelDb = levelFrom (u24 (data + map->start));
    detuneCents = detuneFrom (s24 (data + map->start + 3));
}

void readPerNote (const std::uint8_t* data, std::size_t size, const Info& info,
                  double (&levelDb)[128], double (&detuneCents)[128])
{
    for (int n = 0; n < 128; ++n)
        levelDb[n] = detuneCents[n] = 0.0;

    const auto map = findTag (info, "map");
    if (info.legacy || ! map || map->version == 12)
        return;
    const std::uint64_t record = info.generation >= 4 ? 10 : 6;
    // The table follows the 6 global bytes: 6 + 128 * 6 = 774 bytes are needed before generation
    // 4, and 6 + 128 * 10 = 1286 from it on.
    const auto needed = 6 + 128 * record;
    if (map->length < needed || ! fits (map->start, needed, size))
        return;

    for (int n = 0; n < 128; ++n)
    {
        // With 10-byte records, note 60 sits at 6 + 600 = 606; level and signed detune take the
        // first six bytes.
        const auto* r = data + map->start + 6 + std::uint64_t (n) * record;
        levelDb[n] = levelFrom (u24 (r));
        detuneCents[n] = detuneFrom (s24 (r + 3));
    }
}
} // namespace nsmp
