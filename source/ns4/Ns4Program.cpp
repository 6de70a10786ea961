// Reading fields of an NS4 program image through the generated layout tables.
#include "ns4/Ns4Program.h"

#include "ns4/Ns4Tables.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ns4
{
namespace
{
// "section:name" -> field index, built once over static keys so a lookup never
// allocates.
struct FieldMap
{
    std::vector<std::string> keys;
    std::unordered_map<std::string_view, int> index;

    FieldMap()
    {
        keys.reserve (ns4gen::fieldCount);
        for (int i = 0; i < ns4gen::fieldCount; ++i)
            keys.push_back (std::string (1, ns4gen::fields[i].section) + ":" + ns4gen::fields[i].name);
        for (int i = 0; i < ns4gen::fieldCount; ++i)
            index.emplace (keys[(size_t) i], i);
    }
};

const FieldMap& fieldMap()
{
    static const FieldMap map;
    return map;
}

// The value texts as framework strings, made once: a text read is then a reference
// count, not an allocation and a UTF-8 check.
const std::vector<juce::String>& stringTable()
{
    static const std::vector<juce::String> table = []
    {
        std::vector<juce::String> t ((size_t) ns4gen::stringCount);
        for (int i = 0; i < ns4gen::stringCount; ++i)
            if (ns4gen::strings[i] != nullptr)
                t[(size_t) i] = juce::String::fromUTF8 (ns4gen::strings[i]);
        return t;
    }();
    return table;
}

int widthOf (const ns4gen::FieldSpec& f)
{
    return f.lastBit[0] - f.firstBit[0] + 1;
}

std::uint32_t readVersion (const std::vector<std::uint8_t>& b)
{
    return ((std::uint32_t) b[44] << 24) | ((std::uint32_t) b[45] << 16) | ((std::uint32_t) b[46] << 8) | b[47];
}

int slowFieldIndex (char section, const char* name)
{
    char key[160];
    const auto length = std::strlen (name);
    if (length + 2 > sizeof (key))
        return -1;
    key[0] = section;
    key[1] = ':';
    std::memcpy (key + 2, name, length);
    const auto& map = fieldMap().index;
    const auto it = map.find (std::string_view (key, length + 2));
    return it == map.end() ? -1 : it->second;
}
} // namespace

int fieldIndex (char section, const char* name)
{
    if (name == nullptr)
        return -1;
    // The import asks for the same few hundred names (string literals) over and over:
    // a small per-thread cache keyed by the name's address answers most lookups, each
    // hit confirmed by comparing the name, so a reused buffer can never mislead it.
    struct Slot
    {
        const char* name = nullptr;
        char section = 0;
        int index = -1;
    };
    thread_local Slot cache[1024];
    auto& slot = cache[((reinterpret_cast<std::uintptr_t> (name) >> 3) ^ (std::uintptr_t) (unsigned char) section) & 1023];
    if (slot.name == name && slot.section == section && slot.index >= 0
        && std::strcmp (ns4gen::fields[slot.index].name, name) == 0)
        return slot.index;
    const int index = slowFieldIndex (section, name);
    if (index >= 0)
        slot = { name, section, index };
    return index;
}

double leadingNumber (const juce::String& text)
{
    const auto t = text.trim().toStdString();
    size_t i = 0;
    const auto digits = [&]
    {
        const auto start = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i - start;
    };
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    const auto numberStart = i;
    auto count = digits();
    if (i < t.size() && t[i] == '.')
    {
        ++i;
        count += digits();
    }
    if (count == 0)
        return 0.0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E'))
    {
        const auto mark = i++;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (digits() == 0)
            i = mark;
    }
    double value = 0.0;
    std::from_chars (t.data() + numberStart, t.data() + i, value);
    return negative ? -value : value;
}

std::int64_t readBits (const std::uint8_t* bytes, std::size_t size, int first, int last)
{
    if (bytes == nullptr || first < 0 || last < first || last - first > 31 || (std::size_t) (last / 8) >= size)
        return -1;
    // At most 32 bits span at most five bytes: gather them, then cut the range out.
    const int firstByte = first >> 3, lastByte = last >> 3;
    std::uint64_t word = 0;
    for (int b = firstByte; b <= lastByte; ++b)
        word = (word << 8) | bytes[b];
    const int width = last - first + 1;
    word >>= 7 - (last & 7);
    return (std::int64_t) (word & ((std::uint64_t { 1 } << width) - 1));
}

Program::Program (const std::uint8_t* data, std::size_t size)
{
    if (! acceptsHeader (data, size))
        return;
    bytes.assign (data, data + size);
    valid = true;
    version = (std::int32_t) readVersion (bytes);
}

Program::Program (std::vector<std::uint8_t> b, bool v, std::int32_t ver)
    : bytes (std::move (b)), valid (v), version (ver)
{
}

bool Program::acceptsHeader (const std::uint8_t* data, std::size_t size)
{
    return data != nullptr && size >= 48 && std::memcmp (data, "CBIN", 4) == 0
           && (std::memcmp (data + 8, "ns4p", 4) == 0 || std::memcmp (data + 8, "ns4l", 4) == 0);
}

std::int64_t Program::rawAt (int field, int instance) const
{
    if (! valid || field < 0 || field >= ns4gen::fieldCount)
        return -1;
    const auto& f = ns4gen::fields[field];
    if (instance < 0 || instance >= f.instances)
        return -1;
    if (f.minVersion > 0 && version < f.minVersion)
        return -1;
    return readBits (bytes.data(), bytes.size(), f.firstBit[instance], f.lastBit[instance]);
}

juce::String Program::textAt (int field, int instance) const
{
    const auto v = rawAt (field, instance);
    if (v < 0)
        return {};
    const auto& f = ns4gen::fields[field];
    if (f.table < 0)
        return juce::String ((juce::int64) v);

    // The qualifiers' raw values pick the row; their own minimum versions are not
    // checked and a missing qualifier counts as 0.
    std::uint64_t row = 0;
    for (const int q : f.qualifiers)
    {
        if (q < 0 || q >= ns4gen::fieldCount)
            break;
        const auto& qf = ns4gen::fields[q];
        const auto qi = std::min (instance, qf.instances - 1);
        const auto qv = readBits (bytes.data(), bytes.size(), qf.firstBit[qi], qf.lastBit[qi]);
        row = (row << widthOf (qf)) | (std::uint64_t) std::max<std::int64_t> (qv, 0);
    }
    const auto& table = ns4gen::tables[f.table];
    const auto slot = (row << widthOf (f)) + (std::uint64_t) v;
    if (slot >= table.size())
        return {};
    const auto s = table[slot];
    const auto& strings = stringTable();
    return s < strings.size() ? strings[s] : juce::String();
}

std::int64_t Program::raw (char section, const char* name, int instance) const
{
    return rawAt (fieldIndex (section, name), instance);
}

juce::String Program::text (char section, const char* name, int instance) const
{
    return textAt (fieldIndex (section, name), instance);
}

double Program::number (char section, const char* name, int instance) const
{
    return leadingNumber (text (section, name, instance));
}
} // namespace ns4
