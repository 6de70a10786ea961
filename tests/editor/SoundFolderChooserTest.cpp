// The sound-folder chooser: which choices it accepts.
#include "editor/popups/SoundFolderChooser.h"
#include "support/TempHome.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

// Puts one path of each kind in a temporary folder and checks that accepts takes an existing
// folder, or a real archive under a bundle extension, and turns down the rest.
TEST (SoundFolderChooser, AcceptsFoldersAndBundlesOnly)
{
    testsupport::TempFolder dir;
    dir.file ("Sounds").createDirectory();
    testsupport::ZipWriter zip;
    zip.add ("Pianos/Grand.npno", { 1, 2, 3 });
    zip.writeTo (dir.file ("Library.nbundle"));
    // The same archive under three names, so only the extension can decide between them;
    // Fake.nbundle is the reverse, a right name with wrong content.
    zip.writeTo (dir.file ("Short.nsmpb"));
    zip.writeTo (dir.file ("Library.zip"));
    dir.file ("Fake.nbundle").replaceWithText ("not a zip archive");
    dir.file ("notes.txt").replaceWithText ("hello");

    struct Case { const char* what; juce::File chosen; bool accepted; };
    // "Gone" is never created, and an empty juce::File is what a cancelled chooser returns.
    const Case cases[] = {
        { "a folder", dir.file ("Sounds"), true },
        { "a bundle", dir.file ("Library.nbundle"), true },
        { "a bundle of another kind", dir.file ("Short.nsmpb"), true },
        { "an archive that is no bundle", dir.file ("Library.zip"), false },
        { "a bundle name on something else", dir.file ("Fake.nbundle"), false },
        { "a plain file", dir.file ("notes.txt"), false },
        { "a folder that is not there", dir.file ("Gone"), false },
        { "cancelled", juce::File(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (soundfolderchooser::accepts (c.chosen), c.accepted) << c.what;
}
