// Nord bundle files: which files are bundles, their usable entries, and mapped views.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

// Nord bundles are ZIP archives that carry pianos, samples and programs. They are
// never unpacked: a sound inside one is named by a path that runs through the bundle
// file as if it were a folder ("<bundle path>/<entry path>"), and only stored
// (uncompressed) entries are used, mapped straight from the archive.
// The same functions accept plain files, so callers never care where a sound lies.
namespace bundles
{
// One usable archive entry.
struct Entry
{
    juce::String name;           // path inside the archive as stored, '/'-separated
    std::uint64_t headerOffset = 0; // file offset of the entry's local header
    std::uint64_t size = 0;         // byte count (stored, so compressed == uncompressed)
};

// A read-only view of a plain file or of one bundle entry. Move-only; the bytes stay
// valid while the view lives.
struct Mapped
{
    std::unique_ptr<juce::MemoryMappedFile> owner;
    const std::uint8_t* data = nullptr;
    size_t size = 0;

    Mapped() = default;
    Mapped (Mapped&&) noexcept = default;
    Mapped& operator= (Mapped&&) noexcept = default;
    Mapped (const Mapped&) = delete;
    Mapped& operator= (const Mapped&) = delete;

    bool empty() const { return data == nullptr || size == 0; }
};

// What one stat of a file says, so that the regular-file test, the size and the time
// belong to the same file. Opening anything but a regular file could block the caller
// (a FIFO waits for its writer); this opens nothing.
struct FileStatus
{
    bool exists = false;
    bool regular = false;
    std::int64_t size = 0;
    std::int64_t modifiedMs = 0; // ms since 1970
};
FileStatus statusOf (const juce::File& file);

// True for a file whose extension (lower case, no dot, 3+ characters) starts with 'n'
// and ends with "bundle" or 'b', and whose first four bytes are "PK" 3 4.
bool isBundle (const juce::File& file);

// The bundle's usable entries in central-directory order (duplicates included);
// empty for anything that is not a readable bundle.
std::vector<Entry> entries (const juce::File& bundle);

// An existing plain file, or a missing path that names an entry inside a bundle.
bool exists (const juce::File& path);

// The whole plain file, or exactly one stored bundle entry, mapped read-only;
// an empty view when neither can be had.
Mapped map (const juce::File& path);

// True for an entry name that stays inside its bundle when it is appended to the
// bundle's path: not empty, not absolute, no backslash or NUL, and no empty, "."
// or ".." component. Names that fail are never listed nor mapped.
bool isSafeEntryName (const juce::String& name);
} // namespace bundles
