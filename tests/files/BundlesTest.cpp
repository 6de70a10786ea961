// Nord bundles: detection, listing, lookups, mapping and damaged or escaping entries.
#include <gtest/gtest.h>

#include "files/Bundles.h"
#include "support/Fifo.h"
#include "support/TempHome.h"
#include "support/ZipWriter.h"

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::TempFolder;
using testsupport::ZipWriter;

namespace
{
// Copies the mapped bytes so they can be compared after the mapping has gone. An empty mapping
// becomes an empty vector, which is how the tests express "nothing found"; the data pointer is not
// read in that case.
std::vector<std::uint8_t> contentOf (const bundles::Mapped& m)
{
    return m.empty() ? std::vector<std::uint8_t>() : std::vector<std::uint8_t> (m.data, m.data + m.size);
}

// Keeps the listing's order and its duplicates, so comparing the result checks both as well as the
// names.
std::vector<std::string> namesOf (const std::vector<bundles::Entry>& entries)
{
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back (e.name.toStdString());
    return names;
}

// A path string joined by hand, so no normalisation of the path's text happens on the way.
juce::File inside (const juce::File& bundle, const std::string& entry)
{
    // For Grand/Felt.npno the result reads <bundle path>/Grand/Felt.npno. The bundle is a regular
    // file, so the disk holds no such path; bundles::map and bundles::exists have to split it into
    // archive and entry.
    return juce::File (bundle.getFullPathName() + "/" + juce::String::fromUTF8 (entry.c_str()));
}

// Returns void because gtest's ASSERT macros need that. A failed write leaves this helper alone:
// the calling test is marked as failed but carries on with its next line.
void writeBytes (const juce::File& f, const std::vector<std::uint8_t>& bytes)
{
    ASSERT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
}
} // namespace

// Both conditions must hold: a known extension, matched without regard to case (x.NBUNDLE passes),
// and a local file header signature in the first four bytes.
TEST (Bundles, IsBundleByExtensionAndSignature)
{
    TempFolder tmp;
    const std::vector<std::uint8_t> zip = { 'P', 'K', 3, 4, 0, 0 };
    // The end-of-directory signature, which is what a zip without entries starts with. It shares
    // the "PK" with a usable bundle, so checking two bytes would not be enough.
    const std::vector<std::uint8_t> other = { 'P', 'K', 5, 6, 0, 0 };

    struct Case
    {
        const char* name;
        // A null pointer means that no file is written, which gives the missing-file case.
        const std::vector<std::uint8_t>* bytes;
        bool bundle;
    } cases[] = {
        { "Sounds.ns4pbundle", &zip, true }, { "x.npnob", &zip, true },      { "x.NBUNDLE", &zip, true },
        { "x.nsb", &zip, true },             { "x.nb", &zip, false },        { "x.zip", &zip, false },
        { "x.nbundlex", &zip, false },       { "y.ns4pbundle", &other, false }, { "x.bundle", &zip, false },
        { "missing.nbundle", nullptr, false },
    };

    for (const auto& c : cases)
    {
        const auto f = tmp.file (c.name);
        if (c.bytes != nullptr)
            writeBytes (f, *c.bytes);
        EXPECT_EQ (bundles::isBundle (f), c.bundle) << c.name;
    }

    // Three bytes match the signature as far as they go, but a partial read must not count as a
    // match.
    const auto shortFile = tmp.file ("short.nbundle");
    writeBytes (shortFile, { 'P', 'K', 3 });
    EXPECT_FALSE (bundles::isBundle (shortFile));
}

// Mixes usable entries with ones that must be left out, then checks the listing and the path
// lookups against the same archive. A name missing from the listing must not be reachable through
// a path either.
TEST (Bundles, ListsOnlyUsableEntriesThatStayInside)
{
    TempFolder tmp;
    ZipWriter zip;
    zip.add ("Grand/Felt.npno", ZipWriter::bytes ("felt"));
    // Method 8 is deflate. A mapping hands out the file's bytes as they lie, so an entry has to be
    // stored uncompressed to be usable.
    zip.add ("Deflated.npno", ZipWriter::bytes ("zz")).method = 8;
    // Three bytes are present while the header states nine. For a stored entry the two sizes must
    // agree.
    zip.add ("Sizes differ.npno", ZipWriter::bytes ("abc")).uncompressedSize = 9;
    zip.add ("Empty.npno", {});
    zip.add ("Pianos/", {});
    zip.add ("__MACOSX/._Grand.npno", ZipWriter::bytes ("fork"));
    // The "._" prefix is checked on the last part of the name, at the top level and inside
    // folders. An ordinary dot file such as Pianos/.hidden.npno stays listed.
    zip.add ("Grand/._Felt.npno", ZipWriter::bytes ("fork"));
    zip.add ("._Top.npno", ZipWriter::bytes ("fork"));
    zip.add ("../outside.npno", ZipWriter::bytes ("escape"));
    // The first ".." only returns to the bundle's root and the second leaves it, so looking at the
    // start of the name would miss this one.
    zip.add ("Grand/../../outside.npno", ZipWriter::bytes ("escape"));
    zip.add ("/etc/abs.npno", ZipWriter::bytes ("escape"));
    zip.add ("..\\outside.npno", ZipWriter::bytes ("escape"));
    zip.add ("Grand//Double.npno", ZipWriter::bytes ("x"));
    zip.add ("./Dot.npno", ZipWriter::bytes ("x"));
    zip.add ("..", ZipWriter::bytes ("x"));
    // The explicit length of 9 keeps the zero byte in the middle; a plain literal would end at
    // "Nul".
    zip.add (std::string ("Nul\0.npno", 9), ZipWriter::bytes ("x"));
    zip.add ("C:/Drive.npno", ZipWriter::bytes ("x"));
    // The 16 comment bytes sit between this entry's central header and the next one. The entries
    // added after it are found only if the reader skips them.
    zip.add ("Upright.npno", ZipWriter::bytes ("upright")).comment = "an entry comment";
    // Same name as the first entry but different content. Both are listed, while a lookup by path
    // gives this later one.
    zip.add ("Grand/Felt.npno", ZipWriter::bytes ("later felt"));
    zip.add ("Pianos/.hidden.npno", ZipWriter::bytes ("dot file"));
    zip.add ("Bad\xff\xfe/Name.npno", ZipWriter::bytes ("x"));  // not UTF-8
    zip.add ("Cut\xe2\x82", ZipWriter::bytes ("x"));            // a sequence cut short
    zip.add ("__MACOSX/Grand.npno", ZipWriter::bytes ("resource copy")); // left out for its folder alone

    const auto bundle = tmp.file ("Lib.nbundle");
    ASSERT_TRUE (zip.writeTo (bundle));
    // Puts a real file where the escaping names lead. Without it, a lookup that did leave the
    // bundle would still come back empty and the checks would pass for the wrong reason.
    writeBytes (tmp.file ("outside.npno"), ZipWriter::bytes ("plain file beside the bundle"));

    const auto listed = bundles::entries (bundle);
    EXPECT_EQ (namesOf (listed),
               (std::vector<std::string> { "Grand/Felt.npno", "Upright.npno", "Grand/Felt.npno", "Pianos/.hidden.npno" }));
    ASSERT_EQ (listed.size(), 4u);
    EXPECT_EQ (listed[0].headerOffset, 0u);
    EXPECT_EQ (listed[0].size, 4u);
    // Upright.npno is the entry at index 17 as added, counting from zero. Its offset must come
    // from its own header, not from its place in the filtered list, where it is index 1.
    EXPECT_EQ (listed[1].headerOffset, zip.localHeaderOffset (17));
    // "later felt" has 10 bytes and "felt" has 4, so the sizes show that duplicates keep their
    // archive order.
    EXPECT_EQ (listed[2].size, 10u);

    struct Case
    {
        const char* entry;
        const char* content; // nullptr: nothing found
    } cases[] = {
        { "Grand/Felt.npno", "later felt" }, // duplicates: the later one
        { "grand/felt.npno", nullptr },      // names are case-sensitive
        { "Grand\\Felt.npno", "later felt" },
        { "Upright.npno", "upright" },
        { "Deflated.npno", nullptr },
        { "Empty.npno", nullptr },
        { "__MACOSX/._Grand.npno", nullptr },
        { "__MACOSX/Grand.npno", nullptr },
        { "Missing.npno", nullptr },
        { "..\\outside.npno", nullptr },     // would climb out once the backslash is a separator
        { "Grand/..\\..\\outside.npno", nullptr },
        { "Grand//Double.npno", nullptr },
    };

    for (const auto& c : cases)
    {
        const auto path = inside (bundle, c.entry);
        const auto mapped = bundles::map (path);
        // An expected nullptr turns into an empty vector, the same value contentOf gives for an
        // empty mapping.
        EXPECT_EQ (contentOf (mapped), c.content ? ZipWriter::bytes (c.content) : std::vector<std::uint8_t>()) << c.entry;
        EXPECT_EQ (bundles::exists (path), c.content != nullptr) << c.entry;
    }

    // The plain bundle maps as a whole file.
    EXPECT_EQ (bundles::map (bundle).size, (size_t) bundle.getSize());
}

// A path exists when it is a regular file or a usable entry in a bundle. Folders do not count,
// whether on disk or implied by entry names: "Grand" is merely the front part of Grand/Felt.npno.
TEST (Bundles, ExistsForFilesAndBundleEntriesOnly)
{
    TempFolder tmp;
    ZipWriter zip;
    zip.add ("Grand/Felt.npno", ZipWriter::bytes ("felt"));
    const auto bundle = tmp.file ("Pianos.nbundle");
    ASSERT_TRUE (zip.writeTo (bundle));
    tmp.file ("Folder").createDirectory();
    writeBytes (tmp.file ("plain.npno"), ZipWriter::bytes ("plain"));
    // Starts with the right signature but has the wrong extension, so a path below it must not be
    // looked up as a bundle entry.
    writeBytes (tmp.file ("notabundle.txt"), ZipWriter::bytes ("PK\3\4 but not named as a bundle"));

    struct Case
    {
        juce::File path;
        bool exists;
    } cases[] = {
        { tmp.file ("Folder"), false },
        { tmp.file ("plain.npno"), true },
        { tmp.file ("missing.npno"), false },
        { bundle, true },
        { inside (bundle, "Grand/Felt.npno"), true },
        { inside (bundle, "Grand"), false },
        { tmp.file ("Folder/missing/Felt.npno"), false },   // nearest existing ancestor is a folder
        { inside (tmp.file ("notabundle.txt"), "x"), false },
        { juce::File(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bundles::exists (c.path), c.exists) << c.path.getFullPathName();

    EXPECT_TRUE (bundles::map (tmp.file ("Folder")).empty());
    EXPECT_TRUE (bundles::entries (tmp.file ("plain.npno")).empty());
    EXPECT_TRUE (bundles::entries (tmp.file ("missing.nbundle")).empty());
}

TEST (Bundles, ArchiveVariantsAndDamage)
{
    TempFolder tmp;
    const auto payload = ZipWriter::bytes ("the piano bytes");

    // Builds a zip64 extra record: id 1 and the data length as two little-endian bytes each, then
    // every value as eight. The length is passed separately so that it can disagree with the
    // values: (16, { 15 }) claims 16 bytes but holds 8.
    auto zip64Extra = [] (std::uint16_t dataLength, std::vector<std::uint64_t> values)
    {
        std::vector<std::uint8_t> extra = { 1, 0, (std::uint8_t) dataLength, (std::uint8_t) (dataLength >> 8) };
        for (auto v : values)
            for (int b = 0; b < 8; ++b)
                extra.push_back ((std::uint8_t) (v >> (8 * b)));
        return extra;
    };

    // build changes the writer before the image is made; damage edits the finished bytes. The
    // damage steps count from the end: without an archive comment the end record is the last 22
    // bytes, with the entry count 12 bytes before the end, the directory size at 10 and the
    // directory offset at 6. A zip64 locator's offset field starts 12 bytes before that record.
    struct Case
    {
        const char* what;
        std::function<void (ZipWriter&)> build;
        std::function<void (std::vector<std::uint8_t>&)> damage;
        std::vector<std::uint64_t> sizes; // listed entry sizes
        bool maps;                        // entry "P.npno" maps to the payload
    };

    const auto none = [] (std::vector<std::uint8_t>&) {};
    const Case cases[] = {
        { "plain", [] (ZipWriter&) {}, none, { 15 }, true },
        { "comment of 65535 bytes", [] (ZipWriter& z) { z.comment.assign (65535, 'c'); }, none, { 15 }, true },
        // The search window also spans the 20 bytes a zip64 locator takes, so an end
        // record behind a comment of up to 65555 bytes still lies inside it.
        { "comment filling the search window", [] (ZipWriter& z) { z.comment.assign (65555, 'c'); }, none, { 15 }, true },
        { "comment past the search window", [] (ZipWriter& z) { z.comment.assign (65556, 'c'); }, none, {}, false },
        { "zip64 end records", [] (ZipWriter& z) { z.zip64 = true; }, none, { 15 }, true },
        { "zip64 entry fields", [] (ZipWriter& z) { z.zip64 = true; z.entries[0].zip64Fields = true; }, none, { 15 }, true },
        { "local extra longer than the central one",
          [] (ZipWriter& z) { z.entries[0].localExtra.assign (37, 0xab); }, none, { 15 }, true },
        { "other extra records first",
          [] (ZipWriter& z) { z.entries[0].centralExtra = { 0x55, 0x54, 5, 0, 1, 2, 3, 4, 5 }; }, none, { 15 }, true },
        // A zip64 record that claims more than its extra field holds is not read into the
        // comment behind it: the fields keep their all-ones values.
        { "zip64 record longer than its extra field",
          [&] (ZipWriter& z)
          {
              // All ones in a 32-bit size field means that the real value is in the zip64 record,
              // so both sizes have to be looked up there.
              z.entries[0].compressedSize = 0xffffffffu;
              z.entries[0].uncompressedSize = 0xffffffffu;
              auto extra = zip64Extra (16, { 15 });
              z.entries[0].centralExtra = extra;
              // The comment directly follows the extra field in the central header, and these
              // eight bytes spell 15. A reader that believed the claimed length would take 15 for
              // both sizes and map the payload.
              z.entries[0].comment = std::string ("\x0f\0\0\0\0\0\0\0", 8);
          },
          none, { 0xffffffffu }, false },
        // Sizes near 2^64 that would wrap a sum of start and size back into the file.
        { "entry size that wraps",
          [&] (ZipWriter& z)
          {
              z.entries[0].compressedSize = 0xffffffffu;
              z.entries[0].uncompressedSize = 0xffffffffu;
              // The size is 2^64 - 21 and the data starts at 30 + 6 = 36. Added in 64 bits they
              // give 15, which looks like an end inside the file, so the bounds check must not
              // rely on that sum.
              z.entries[0].centralExtra = zip64Extra (16, { ~std::uint64_t (0) - 20, ~std::uint64_t (0) - 20 });
          },
          none, { ~std::uint64_t (0) - 20 }, false },
        { "local header offset past the end",
          [&] (ZipWriter& z)
          {
              // The sizes keep their normal fields, so the record holds just the offset, 2^64 - 9.
              // Adding the 30 header bytes would wrap to 21. The entry is still listed with its 15
              // bytes; mapping it is what fails.
              z.entries[0].centralExtra = zip64Extra (8, { ~std::uint64_t (0) - 8 });
          },
          [] (std::vector<std::uint8_t>& img)
          {
              // Turn the central header's offset field into all ones so the record applies.
              for (size_t i = 0; i + 4 <= img.size(); ++i)
                  if (img[i] == 'P' && img[i + 1] == 'K' && img[i + 2] == 1 && img[i + 3] == 2)
                  {
                      // The local header offset is the 4-byte field at byte 42 of the 46-byte
                      // central header. The archive has one entry, so the first match is the right
                      // one.
                      std::fill_n (img.begin() + (long) i + 42, 4, 0xff);
                      break;
                  }
          },
          { 15 }, false },
        { "no end record", [] (ZipWriter&) {}, [] (auto& img) { img.resize (img.size() - 22); }, {}, false },
        { "directory offset past the end", [] (ZipWriter&) {},
          [] (auto& img) { std::fill_n (img.end() - 6, 4, 0x7f); }, {}, false },
        { "directory size of zero", [] (ZipWriter&) {}, [] (auto& img) { std::fill_n (img.end() - 10, 4, 0); }, {}, false },
        { "entry count of zero", [] (ZipWriter&) {}, [] (auto& img) { std::fill_n (img.end() - 12, 2, 0); }, {}, false },
        { "truncated to the end record", [] (ZipWriter&) {},
          [] (auto& img) { img.erase (img.begin() + 4, img.end() - 22); }, {}, false },
        { "zip64 locator pointing past the end", [] (ZipWriter& z) { z.zip64 = true; },
          [] (auto& img) { std::fill_n (img.end() - 22 - 12, 8, 0x7f); }, {}, false },
        { "zip64 locator with the top bit set", [] (ZipWriter& z) { z.zip64 = true; },
          [] (auto& img) { std::fill_n (img.end() - 22 - 12, 8, 0xff); }, {}, false },
        // "Front.npno" with 5 bytes puts P.npno's local header at 30 + 10 + 5.
        { "local header signature missing",
          [] (ZipWriter& z)
          {
              z.add ("Front.npno", ZipWriter::bytes ("front"));
              // Moves the newly added last entry to the front. P.npno's header then starts at byte
              // 45, and damaging it leaves the file's first four bytes intact, so the file still
              // passes as a bundle.
              std::rotate (z.entries.rbegin(), z.entries.rbegin() + 1, z.entries.rend());
          },
          [] (auto& img) { img[45 + 2] = 9; }, { 5, 15 }, false },
    };

    // Gives each case its own file. Several images have the same length, and a reused path could
    // be answered from the directory cached for the previous case.
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ZipWriter zip;
        zip.add ("P.npno", payload);
        c.build (zip);
        auto image = zip.build();
        c.damage (image);
        const auto bundle = tmp.file ("Case" + juce::String (n++) + ".nbundle");
        writeBytes (bundle, image);

        // Listing and mapping are checked apart, because an entry can be listed from the central
        // directory and still fail to map when its local header or its range is bad.
        std::vector<std::uint64_t> sizes;
        for (const auto& e : bundles::entries (bundle))
            sizes.push_back (e.size);
        EXPECT_EQ (sizes, c.sizes);
        EXPECT_EQ (contentOf (bundles::map (inside (bundle, "P.npno"))), c.maps ? payload : std::vector<std::uint8_t>());
    }
}

// The cached directory counts as current while the file's size and modification time stay the
// same. Content is not compared, so the middle step expects the old listing on purpose.
TEST (Bundles, DirectoryIsReReadOnlyWhenTheFileChanges)
{
    TempFolder tmp;
    const auto bundle = tmp.file ("Cache.nbundle");
    ZipWriter first, second;
    first.add ("A.npno", ZipWriter::bytes ("one"));
    second.add ("B.npno", ZipWriter::bytes ("two"));
    // Equal lengths are a precondition: if the sizes differed, the rewrite alone would cause a new
    // read and the check on the kept directory would say nothing.
    ASSERT_EQ (first.build().size(), second.build().size());

    ASSERT_TRUE (first.writeTo (bundle));
    const auto stamp = juce::Time (2020, 1, 1, 12, 0);
    ASSERT_TRUE (bundle.setLastModificationTime (stamp));
    EXPECT_EQ (namesOf (bundles::entries (bundle)), std::vector<std::string> { "A.npno" });

    // Same size and time: the cached directory is kept, the file is not read again.
    ASSERT_TRUE (second.writeTo (bundle));
    // Rewriting the file changed its modification time; putting the stamp back makes the two
    // versions look alike to the cache.
    ASSERT_TRUE (bundle.setLastModificationTime (stamp));
    EXPECT_EQ (namesOf (bundles::entries (bundle)), std::vector<std::string> { "A.npno" });

    // Touched: read again.
    ASSERT_TRUE (bundle.setLastModificationTime (stamp + juce::RelativeTime::seconds (5)));
    EXPECT_EQ (namesOf (bundles::entries (bundle)), std::vector<std::string> { "B.npno" });
    EXPECT_EQ (contentOf (bundles::map (inside (bundle, "B.npno"))), ZipWriter::bytes ("two"));
    // Mapping must follow the newly read directory too, so the old name no longer resolves.
    EXPECT_TRUE (bundles::map (inside (bundle, "A.npno")).empty());
}

// A file mapping has to start on a page boundary, while entries start anywhere. The mapping must
// hide that difference and expose exactly the entry's bytes.
TEST (Bundles, MappedEntryIsExactlyItsBytesAtAnyAlignment)
{
    TempFolder tmp;
    ZipWriter zip;
    zip.prefix.clear();
    std::vector<std::uint8_t> big (20000);
    // Neighbouring bytes differ (3, 10, 17, ...), so a view that is off by a few bytes fails the
    // comparison.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (std::uint8_t) (i * 7 + 3);
    zip.add ("First.npno", big);                         // pushes the next entry off page boundaries
    // First.npno's data runs from 40 to 20040, so this entry's data starts at 20040 + 30 + 11 +
    // 5000 = 25081, which is no multiple of 4096. The long extra field is in the local header, so
    // its length has to be read from there.
    zip.add ("Second.npno", ZipWriter::bytes ("second")).localExtra.assign (5000, 0);
    const auto bundle = tmp.file ("Align.nbundle");
    ASSERT_TRUE (zip.writeTo (bundle));

    EXPECT_EQ (contentOf (bundles::map (inside (bundle, "First.npno"))), big);
    EXPECT_EQ (contentOf (bundles::map (inside (bundle, "Second.npno"))), ZipWriter::bytes ("second"));

    // A view outlives the bundle's cache entry and the file's name.
    auto view = bundles::map (inside (bundle, "First.npno"));
    // A mapping is tied to the file itself and not to its path, so the view must stay readable
    // after the rename.
    ASSERT_TRUE (bundle.moveFileTo (tmp.file ("Moved.nbundle")));
    EXPECT_EQ (contentOf (view), big);
}

TEST (Bundles, FifosAreNeverOpened)
{
    TempFolder tmp;
    // The two names take different routes: the first is treated as a plain file, while the second
    // passes the extension check and would next have its signature read.
    for (const char* name : { "Pipe.npno", "Pipe.nbundle" })
    {
        const auto fifo = tmp.file (name);
        ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

        // Opening a FIFO for reading waits for a writer; the calls run aside so a
        // regression fails here instead of hanging the test run.
        bool refused = false;
        // Two separate results: whether the calls came back without a writer, and, through
        // refused, whether each of them also gave the empty answer.
        EXPECT_TRUE (testsupport::returnsByItself (fifo, [&]
        {
            refused = bundles::map (fifo).empty() && ! bundles::isBundle (fifo) && bundles::entries (fifo).empty()
                      && bundles::map (inside (fifo, "x.npno")).empty();
        })) << name << " was opened";
        EXPECT_TRUE (refused) << name;
    }
}

// Names are judged part by part between slashes. Parts that are empty, "." or ".." are refused,
// while "..." and "a..b" are ordinary names. A backslash is refused anywhere, and so is a drive
// prefix like "C:", but the colon in "xy:z" is accepted.
TEST (Bundles, SafeEntryNames)
{
    struct Case
    {
        const char* name;
        bool safe;
    } cases[] = {
        { "Grand/Felt.npno", true }, { "Felt.npno", true },  { ".hidden", true },      { "a..b", true },
        { "...", true },             { "", false },          { "/abs", false },        { "a\\b", false },
        { "a//b", false },           { "./a", false },       { "a/.", false },         { "a/../b", false },
        { "..", false },             { "a/", false },        { "C:/x", false },        { "xy:z", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bundles::isSafeEntryName (juce::String::fromUTF8 (c.name)), c.safe) << c.name;
}
