// Reading Nord bundles: the ZIP directory, its cache, entry lookup and mapping.
#include "files/Bundles.h"

#include <algorithm>
#include <limits>
#include <map>

#include <sys/stat.h>

namespace bundles
{
namespace
{
struct Cached
{
    std::int64_t fileSize = -1;
    std::int64_t modified = 0;           // milliseconds
    std::vector<Entry> entries;          // central-directory order, duplicates included
    std::map<juce::String, size_t> byName; // a duplicated name maps to its later index
};

// Guards the cache and every record in it; taken by the message thread and by loaders.
juce::CriticalSection cacheLock;

std::map<juce::String, Cached>& cache()
{
    static std::map<juce::String, Cached> records;
    return records;
}

std::uint32_t le16 (const std::uint8_t* p) { return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8); }

std::uint32_t le32 (const std::uint8_t* p) { return le16 (p) | (le16 (p + 2) << 16); }

std::uint64_t le64 (const std::uint8_t* p) { return (std::uint64_t) le32 (p) | ((std::uint64_t) le32 (p + 4) << 32); }

bool hasSignature (const std::uint8_t* p, std::uint8_t a, std::uint8_t b)
{
    return p[0] == 'P' && p[1] == 'K' && p[2] == a && p[3] == b;
}

// Reads exactly count bytes at offset, or fails.
bool readAt (juce::FileInputStream& in, std::uint64_t offset, void* dest, size_t count)
{
    if (offset > (std::uint64_t) std::numeric_limits<std::int64_t>::max() || ! in.setPosition ((juce::int64) offset))
        return false;

    return count == 0 || in.read (dest, (int) count) == (int) count;
}

constexpr std::uint64_t kMaxDirectory = 64ull * 1024 * 1024;
constexpr size_t kEndRecord = 22;
constexpr size_t kLocator = 20;
constexpr size_t kSearchWindow = 65535 + kEndRecord + kLocator;

std::vector<Entry> readDirectory (const juce::File& bundle, std::uint64_t fileSize)
{
    std::vector<Entry> result;

    if (fileSize < kEndRecord || ! isBundle (bundle))
        return result;

    juce::FileInputStream in (bundle);
    if (! in.openedOk())
        return result;

    const size_t windowSize = (size_t) std::min<std::uint64_t> (fileSize, kSearchWindow);
    const std::uint64_t windowStart = fileSize - windowSize;
    std::vector<std::uint8_t> window (windowSize);

    if (! readAt (in, windowStart, window.data(), windowSize))
        return result;

    // The end record nearest the end of the file; a damaged one is not second-guessed.
    size_t end = windowSize - kEndRecord + 1;
    bool found = false;
    while (end-- > 0)
        if (hasSignature (window.data() + end, 5, 6))
        {
            found = true;
            break;
        }

    if (! found)
        return result;

    const std::uint8_t* eocd = window.data() + end;
    std::uint64_t count = le16 (eocd + 10);
    std::uint64_t dirSize = le32 (eocd + 12);
    std::uint64_t dirOffset = le32 (eocd + 16);

    if (end >= kLocator && (count == 0xffff || dirSize == 0xffffffffu || dirOffset == 0xffffffffu)
        && hasSignature (eocd - kLocator, 6, 7))
    {
        const std::uint64_t recordOffset = le64 (eocd - kLocator + 8);
        std::uint8_t record[56];

        if ((recordOffset >> 63) != 0 || recordOffset > fileSize || fileSize - recordOffset < sizeof (record)
            || ! readAt (in, recordOffset, record, sizeof (record)) || ! hasSignature (record, 6, 6))
            return result;

        count = le64 (record + 32);
        dirSize = le64 (record + 40);
        dirOffset = le64 (record + 48);
    }

    // Bounds by subtraction: a sum of a lying offset and size could wrap in 64 bits.
    if (dirSize < 46 || dirSize > kMaxDirectory || count == 0 || dirOffset > fileSize
        || dirSize > fileSize - dirOffset)
        return result;

    std::vector<std::uint8_t> dir ((size_t) dirSize);
    if (! readAt (in, dirOffset, dir.data(), dir.size()))
        return result;

    size_t pos = 0;
    for (std::uint64_t i = 0; i < count && dir.size() - pos >= 46; ++i)
    {
        const std::uint8_t* h = dir.data() + pos;
        if (! hasSignature (h, 1, 2))
            break;

        const size_t nameLength = le16 (h + 28);
        const size_t extraLength = le16 (h + 30);
        const size_t commentLength = le16 (h + 32);
        const size_t rest = dir.size() - pos - 46;

        if (nameLength + extraLength > rest)
            break;

        const std::uint32_t method = le16 (h + 10);
        std::uint64_t compressed = le32 (h + 20);
        std::uint64_t uncompressed = le32 (h + 24);
        std::uint64_t headerOffset = le32 (h + 42);
        const std::uint8_t* name = h + 46;
        const std::uint8_t* extra = name + nameLength;

        // Each record is bounded by the end of this header's extra field, never by the directory's.
        for (size_t e = 0; extraLength - e >= 4;)
        {
            const std::uint32_t id = le16 (extra + e);
            const size_t length = le16 (extra + e + 2);
            const size_t body = e + 4;
            if (length > extraLength - body)
                break;

            if (id == 1)
            {
                size_t at = 0;
                auto widen = [&] (std::uint64_t& field)
                {
                    if (field != 0xffffffffu)
                        return;
                    if (length - at >= 8)
                    {
                        field = le64 (extra + body + at);
                        at += 8;
                    }
                };
                widen (uncompressed);
                widen (compressed);
                widen (headerOffset);
            }

            e = body + length;
        }

        pos += 46 + nameLength + extraLength;
        pos = commentLength > dir.size() - pos ? dir.size() : pos + commentLength;

        // A NUL cannot survive the conversion to text, so it is refused on the raw bytes.
        if (std::find (name, name + nameLength, 0) != name + nameLength)
            continue;

        // The padded copy keeps the text conversion inside its buffer on a truncated
        // multi-byte sequence at the end of the name.
        std::string raw (reinterpret_cast<const char*> (name), nameLength);
        raw.append (4, '\0');

        // A name that is not well-formed UTF-8 names no file anyone could ask for, and
        // the text classes misbehave on it: leave such an entry out.
        if (! juce::CharPointer_UTF8::isValidString (raw.data(), (int) nameLength))
            continue;

        const auto entryName = juce::String::fromUTF8 (raw.data(), (int) nameLength);
        const auto lastComponent = entryName.fromLastOccurrenceOf ("/", false, false);

        if (method != 0 || compressed != uncompressed || compressed == 0 || entryName.endsWithChar ('/')
            || entryName.startsWith ("__MACOSX/") || lastComponent.startsWith ("._") || ! isSafeEntryName (entryName))
            continue;

        result.push_back ({ entryName, headerOffset, uncompressed });
    }

    return result;
}

// The caller holds cacheLock.
Cached& lookup (const juce::File& bundle)
{
    const auto status = statusOf (bundle);
    const std::int64_t size = status.exists ? status.size : 0;
    const std::int64_t modified = status.exists ? status.modifiedMs : 0;

    auto& record = cache()[bundle.getFullPathName()];

    if (record.fileSize == size && record.modified == modified)
        return record;

    record.fileSize = size;
    record.modified = modified;
    record.entries.clear();
    record.byName.clear();

    if (status.regular)
    {
        try
        {
            record.entries = readDirectory (bundle, (std::uint64_t) size);
        }
        catch (const std::bad_alloc&)
        {
            record.entries.clear();
        }
    }

    for (size_t i = 0; i < record.entries.size(); ++i)
        record.byName[record.entries[i].name] = i;

    return record;
}

bool findEntry (const juce::File& path, juce::File& bundle, Entry& entry)
{
    if (path.getFullPathName().isEmpty() || path.exists())
        return false;

    for (auto parent = path.getParentDirectory();; parent = parent.getParentDirectory())
    {
        if (parent.getFullPathName().equalsIgnoreCase (parent.getParentDirectory().getFullPathName()))
            return false;
        if (parent.isDirectory())
            return false;
        if (parent.exists())
        {
            bundle = parent;
            break;
        }
    }

    const auto name = path.getFullPathName()
                          .substring (bundle.getFullPathName().length() + 1)
                          .replaceCharacter ('\\', '/');

    // Only names that stay inside the bundle are ever resolved.
    if (! isSafeEntryName (name))
        return false;

    const juce::ScopedLock lock (cacheLock);
    auto& record = lookup (bundle);
    auto it = record.byName.find (name);

    if (it == record.byName.end())
        return false;

    entry = record.entries[it->second];
    return true;
}

Mapped mapRange (const juce::File& file, std::uint64_t start, std::uint64_t length)
{
    Mapped view;

    constexpr auto largest = (std::uint64_t) std::numeric_limits<std::int64_t>::max();
    if (length == 0 || length > largest || start > largest - length)
        return view;

    auto owner = std::make_unique<juce::MemoryMappedFile> (
        file, juce::Range<juce::int64> ((juce::int64) start, (juce::int64) (start + length)),
        juce::MemoryMappedFile::readOnly);

    const auto range = owner->getRange();

    // The mapping starts at a page boundary at or before start; it must reach the end
    // of the wanted bytes (the file may have shrunk since it was measured).
    if (owner->getData() == nullptr || range.getStart() > (juce::int64) start
        || range.getEnd() < (juce::int64) (start + length))
        return view;

    view.data = static_cast<const std::uint8_t*> (owner->getData()) + (start - (std::uint64_t) range.getStart());
    view.size = (size_t) length;
    view.owner = std::move (owner);
    return view;
}

Mapped mapEntry (const juce::File& bundle, const Entry& entry)
{
    const auto status = statusOf (bundle);
    if (! status.regular)
        return {};

    const auto fileSize = (std::uint64_t) status.size;
    juce::FileInputStream in (bundle);
    std::uint8_t local[30];

    if (! in.openedOk() || entry.headerOffset > fileSize || fileSize - entry.headerOffset < sizeof (local)
        || ! readAt (in, entry.headerOffset, local, sizeof (local)) || ! hasSignature (local, 3, 4))
        return {};

    // The local lengths can differ from the central directory's; they place the data.
    const std::uint64_t start = entry.headerOffset + sizeof (local) + le16 (local + 26) + le16 (local + 28);

    if (start > fileSize || entry.size > fileSize - start)
        return {};

    return mapRange (bundle, start, entry.size);
}
} // namespace

bool isSafeEntryName (const juce::String& name)
{
    // A NUL cannot reach a juce::String; the directory reader refuses it on the raw bytes.
    if (name.isEmpty() || name.startsWithChar ('/') || name.containsChar ('\\'))
        return false;

    // A drive prefix would make the name absolute where such paths exist.
    if (name.length() >= 2 && name[1] == ':' && juce::CharacterFunctions::isLetter (name[0]))
        return false;

    // Every '/'-separated component must be a real name: not empty, "." or "..".
    for (int start = 0;;)
    {
        const int slash = name.indexOfChar (start, '/');
        const auto part = name.substring (start, slash < 0 ? name.length() : slash);
        if (part.isEmpty() || part == "." || part == "..")
            return false;
        if (slash < 0)
            return true;
        start = slash + 1;
    }
}

FileStatus statusOf (const juce::File& file)
{
    FileStatus status;
    struct stat st {};

    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &st) != 0)
        return status;

    status.exists = true;
    status.regular = S_ISREG (st.st_mode);
    status.size = (std::int64_t) st.st_size;
   #if JUCE_MAC
    status.modifiedMs = (std::int64_t) st.st_mtimespec.tv_sec * 1000 + st.st_mtimespec.tv_nsec / 1000000;
   #else
    status.modifiedMs = (std::int64_t) st.st_mtim.tv_sec * 1000 + st.st_mtim.tv_nsec / 1000000;
   #endif
    return status;
}

bool isBundle (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase().substring (1);

    // At least three characters: "x.nb" is no bundle, though the sound-folder listing's
    // patterns ("*.n*bundle", "*.n*b") offer it as a candidate.
    if (extension.length() < 3 || ! extension.startsWithChar ('n')
        || ! (extension.endsWith ("bundle") || extension.endsWithChar ('b')))
        return false;

    const auto status = statusOf (file);
    if (! status.regular || status.size < 4)
        return false;

    juce::FileInputStream in (file);
    std::uint8_t magic[4];

    return in.openedOk() && in.read (magic, 4) == 4 && hasSignature (magic, 3, 4);
}

std::vector<Entry> entries (const juce::File& bundle)
{
    const juce::ScopedLock lock (cacheLock);

    try
    {
        return lookup (bundle).entries;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

bool exists (const juce::File& path)
{
    if (path.getFullPathName().isEmpty() || path.isDirectory())
        return false;

    if (path.exists())
        return true;

    juce::File bundle;
    Entry entry;

    try
    {
        return findEntry (path, bundle, entry);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

Mapped map (const juce::File& path)
{
    try
    {
        const auto status = statusOf (path);

        if (status.exists)
            return status.regular ? mapRange (path, 0, (std::uint64_t) status.size) : Mapped();

        juce::File bundle;
        Entry entry;

        if (findEntry (path, bundle, entry))
            return mapEntry (bundle, entry);
    }
    catch (const std::bad_alloc&)
    {
    }

    return {};
}
} // namespace bundles
