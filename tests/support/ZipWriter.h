// Stored ZIP archives for the bundle tests.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport
{
// Writes ZIP archives whose entries are stored (never compressed), with switches for
// the variants a bundle reader must cope with:
//
//   ZipWriter zip;
//   zip.add ("Grand/Felt.npno", pianoImage);
//   zip.add ("Pianos/", {});                       // a folder entry
//   zip.entries.back().method = 8;                 // claims to be deflated
//   zip.zip64 = true;                              // zip64 end records, all-ones fields
//   zip.writeTo (folder.getChildFile ("Lib.nbundle"));
//
// Duplicate names are simply added twice.
struct ZipWriter
{
    struct Entry
    {
        std::string name;                  // raw bytes of the name, as stored
        std::vector<std::uint8_t> data;    // written as is after the local header
        std::uint16_t method = 0;          // 0 stored; 8 claims deflate (data still raw)
        std::vector<std::uint8_t> localExtra;   // extra field of the local header
        std::vector<std::uint8_t> centralExtra; // extra field of the central header (before any zip64 record)
        std::optional<std::uint32_t> compressedSize;   // written instead of data.size() when set
        std::optional<std::uint32_t> uncompressedSize; // likewise
        bool zip64Fields = false;          // all-ones sizes and offset, real values in an ID 1 record
        std::string comment;               // per-entry comment in the central directory
    };

    std::vector<Entry> entries;
    std::string comment;       // archive comment after the end record (up to 65535 bytes written)
    bool zip64 = false;        // zip64 end record and locator; the end record's fields all ones
    std::vector<std::uint8_t> prefix; // bytes before the first local header (empty: "PK" 3 4 first)

    Entry& add (const std::string& name, std::vector<std::uint8_t> data);

    std::vector<std::uint8_t> build() const;

    // Offset of entry i's local header in build()'s output.
    std::uint64_t localHeaderOffset (std::size_t i) const;

    bool writeTo (const juce::File& file) const;

    // Bytes from a text, for small entry contents.
    static std::vector<std::uint8_t> bytes (const std::string& text);
};
} // namespace testsupport
