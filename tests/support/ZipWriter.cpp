// Writing stored ZIP archives with their damaged and unusual forms.
#include "support/ZipWriter.h"

namespace testsupport
{
namespace
{
// Low byte first, as ZIP stores its numbers; bits above the lowest 16 are dropped, so 0x12345 is
// written as 45 23.
void le16 (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back ((std::uint8_t) v);
    out.push_back ((std::uint8_t) (v >> 8));
}

void le32 (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    le16 (out, v & 0xffff);
    le16 (out, v >> 16);
}

void le64 (std::vector<std::uint8_t>& out, std::uint64_t v)
{
    le32 (out, (std::uint32_t) v);
    le32 (out, (std::uint32_t) (v >> 32));
}

// Each ZIP record opens with "PK" and two bytes for its type: 3 4 a local header, 1 2 a central
// one, 5 6 the end record, 6 6 and 6 7 the zip64 end record and its locator.
void signature (std::vector<std::uint8_t>& out, std::uint8_t a, std::uint8_t b)
{
    out.insert (out.end(), { 'P', 'K', a, b });
}

void append (std::vector<std::uint8_t>& out, const std::string& s) { out.insert (out.end(), s.begin(), s.end()); }
} // namespace

// The reference points into the vector, so a further add() may invalidate it; set the entry's
// fields before adding the next.
ZipWriter::Entry& ZipWriter::add (const std::string& name, std::vector<std::uint8_t> data)
{
    Entry e;
    e.name = name;
    e.data = std::move (data);
    entries.push_back (std::move (e));
    return entries.back();
}

std::vector<std::uint8_t> ZipWriter::bytes (const std::string& text) { return { text.begin(), text.end() }; }

std::uint64_t ZipWriter::localHeaderOffset (std::size_t i) const
{
    std::uint64_t offset = prefix.size();
    // 30 is the fixed part of a local header, so this must change along with what build() writes
    // there. It counts the bytes really stored, not a claimed size: a one-letter name with 5 bytes
    // of data and no extra field puts the next header 36 further on.
    for (std::size_t j = 0; j < i; ++j)
        offset += 30 + entries[j].name.size() + entries[j].localExtra.size() + entries[j].data.size();
    return offset;
}

std::vector<std::uint8_t> ZipWriter::build() const
{
    std::vector<std::uint8_t> out (prefix);

    for (const auto& e : entries)
    {
        // The overrides change only what the headers claim; the data still goes out whole.
        const auto csize = e.compressedSize.value_or ((std::uint32_t) e.data.size());
        const auto usize = e.uncompressedSize.value_or ((std::uint32_t) e.data.size());
        signature (out, 3, 4);
        le16 (out, 20);       // version needed
        le16 (out, 0);        // flags
        le16 (out, e.method);
        le32 (out, 0);        // time, date
        le32 (out, 0);        // crc (not checked by readers of stored bundles)
        le32 (out, e.zip64Fields ? 0xffffffffu : csize);
        le32 (out, e.zip64Fields ? 0xffffffffu : usize);
        le16 (out, (std::uint32_t) e.name.size());
        le16 (out, (std::uint32_t) e.localExtra.size());
        append (out, e.name);
        out.insert (out.end(), e.localExtra.begin(), e.localExtra.end());
        out.insert (out.end(), e.data.begin(), e.data.end());
    }

    // Taken before the first central header is written, so it counts the prefix and all the local
    // entries.
    const std::uint64_t dirOffset = out.size();

    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        const auto csize = e.compressedSize.value_or ((std::uint32_t) e.data.size());
        const auto usize = e.uncompressedSize.value_or ((std::uint32_t) e.data.size());
        // A copy, so the zip64 record can be appended while the entry itself stays unchanged.
        std::vector<std::uint8_t> extra (e.centralExtra);

        if (e.zip64Fields)
        {
            le16 (extra, 1);
            // Three 8-byte values follow, in the fixed order uncompressed size, compressed size,
            // offset; the header's own size fields have the compressed one first.
            le16 (extra, 24);
            le64 (extra, usize);
            le64 (extra, csize);
            le64 (extra, localHeaderOffset (i));
        }

        signature (out, 1, 2);
        le16 (out, 45);       // made by
        le16 (out, 20);       // needed
        le16 (out, 0);        // flags
        le16 (out, e.method);
        le32 (out, 0);        // time, date
        le32 (out, 0);        // crc
        le32 (out, e.zip64Fields ? 0xffffffffu : csize);
        le32 (out, e.zip64Fields ? 0xffffffffu : usize);
        le16 (out, (std::uint32_t) e.name.size());
        // The length of the extended copy, which is 28 bytes above centralExtra when the zip64
        // record was added.
        le16 (out, (std::uint32_t) extra.size());
        le16 (out, (std::uint32_t) e.comment.size());
        le16 (out, 0);        // disk
        le16 (out, 0);        // internal attributes
        le32 (out, 0);        // external attributes
        le32 (out, e.zip64Fields ? 0xffffffffu : (std::uint32_t) localHeaderOffset (i));
        append (out, e.name);
        out.insert (out.end(), extra.begin(), extra.end());
        append (out, e.comment);
    }

    // Has to be measured before the zip64 records, which are not part of the directory.
    const std::uint64_t dirSize = out.size() - dirOffset;

    if (zip64)
    {
        const std::uint64_t recordOffset = out.size();
        signature (out, 6, 6);
        // The record is 56 bytes long, less 4 for its signature and 8 for this field.
        le64 (out, 44);       // size of the rest of the record
        le16 (out, 45);
        le16 (out, 45);
        le32 (out, 0);
        le32 (out, 0);
        // The count is written twice, once for this disk and once for the whole archive, which is
        // a single disk here.
        le64 (out, entries.size());
        le64 (out, entries.size());
        le64 (out, dirSize);
        le64 (out, dirOffset);

        signature (out, 6, 7);
        le32 (out, 0);
        // The locator gives the place of the zip64 end record, since a reader starts from the end
        // of the archive and works back.
        le64 (out, recordOffset);
        le32 (out, 1);
    }

    signature (out, 5, 6);
    le16 (out, 0);
    le16 (out, 0);
    // All ones sends a reader to the zip64 record for the real value; the size and offset below
    // work the same way.
    le16 (out, zip64 ? 0xffff : (std::uint32_t) entries.size());
    le16 (out, zip64 ? 0xffff : (std::uint32_t) entries.size());
    le32 (out, zip64 ? 0xffffffffu : (std::uint32_t) dirSize);
    le32 (out, zip64 ? 0xffffffffu : (std::uint32_t) dirOffset);
    le16 (out, (std::uint32_t) std::min<std::size_t> (comment.size(), 65535));
    append (out, comment);
    return out;
}

bool ZipWriter::writeTo (const juce::File& file) const
{
    // The whole archive is built in memory first, then replaces whatever the file held. The parent
    // folder is created when needed, and a failed write returns false.
    const auto image = build();
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (image.data(), image.size());
}
} // namespace testsupport
