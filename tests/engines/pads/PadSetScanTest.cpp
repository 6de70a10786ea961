// Tests of the drone-pad folder scan.
#include "engines/pads/PadSetScan.h"
#include "support/BytesRead.h"
#include "support/Fifo.h"
#include "support/HangGuard.h"
#include "support/PadFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

using palisade::scanPadSet;

namespace
{
// Creates the parent folder first, since a file can't be written into a folder that does not
// exist. A case can therefore name a nested path such as "a/b/c/D.wav" and have the whole chain
// made by one call.
void touch (const juce::File& f)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText ("x"); // the scan reads no contents
}

// Gives the file picked for pitch class pc (0 is C, 11 is B) relative to root, so that
// expectations hold wherever the temporary folder lies. pc indexes info.files unchecked.
juce::String chosen (const palisade::PadSetInfo& info, int pc, const juce::File& root)
{
    const auto& path = info.files[(size_t) pc];
    // The empty path is caught before it becomes a juce::File, so a key without a file compares
    // equal to "".
    return path.isEmpty() ? juce::String() : juce::File (path).getRelativePathFrom (root);
}
} // namespace

// Each case lists competing files for one pitch class and the one that must win. Every file holds
// just "x", which no reader can open, so the order of preference alone decides.
TEST (PadSetScan, ChoosesOneFilePerPitchClass)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> files;
        int pitchClass;
        const char* expected; // relative path, "" for none
    };
    // The order of a case's files is the order of their creation and must not matter: A.wav is
    // made before A.aiff, yet A.aiff wins. Folder numbers compare as values, so x9 comes before
    // x10 although '1' sorts before '9' as text. Accidentals wrap round the octave: B# is 11 + 1 =
    // 12, thus 0, and Cb is 0 - 1, thus 11. The escaped bytes are the UTF-8 forms of the sharp and
    // flat signs.
    const Case cases[] = {
        { "lossless before compressed", { "C.mp3", "C.wav" }, 0, "C.wav" },
        { "nearer folder first", { "sub/Db.wav", "C#.wav" }, 1, "C#.wav" },
        { "natural order ignoring case", { "A.wav", "A.aiff" }, 9, "A.aiff" },
        { "digits compared by value", { "x10/G.wav", "x9/G.wav" }, 7, "x9/G.wav" },
        { "lower-case letter", { "c.wav" }, 0, "c.wav" },
        { "lower-case sharp", { "c#.wav" }, 1, "c#.wav" },
        { "cut at underscore", { "Eb_soft.flac" }, 3, "Eb_soft.flac" },
        { "cut at space", { "Bb Pad 2.wav" }, 10, "Bb Pad 2.wav" },
        { "cut at dash", { "F-warm.ogg" }, 5, "F-warm.ogg" },
        { "B sharp wraps to C", { "B#.wav" }, 0, "B#.wav" },
        { "C flat wraps to B", { "Cb.wav" }, 11, "Cb.wav" },
        { "F flat is E", { "Fb.aif" }, 4, "Fb.aif" },
        { "upper-case flat letter", { "EB.wav" }, 3, "EB.wav" },
        { "unicode sharp", { "F\xe2\x99\xaf.wav" }, 6, "F\xe2\x99\xaf.wav" },
        { "unicode flat", { "A\xe2\x99\xad.wav" }, 8, "A\xe2\x99\xad.wav" },
        { "trimmed name", { " D .wav" }, 2, " D .wav" },
        { "upper-case extension", { "E.WAV" }, 4, "E.WAV" },
        { "every listed extension", { "G.m4a" }, 7, "G.m4a" },
        { "caf is lossless", { "G.caf", "G.ogg" }, 7, "G.caf" },
        { "octave number is no pad", { "C2.wav" }, 0, "" },
        { "cut to C2 still no pad", { "C2 warm.wav" }, 0, "" },
        { "cut to C is a pad", { "C warm.wav" }, 0, "C warm.wav" },
        { "leading separator cuts nothing", { "-C.wav" }, 0, "" },
        { "dot file skipped", { "._C.wav" }, 0, "" },
        { "hidden file skipped", { ".C.wav" }, 0, "" },
        { "unknown extension skipped", { "C.txt", "C.mid" }, 0, "" },
        { "not a note letter", { "H.wav" }, 11, "" },
        { "other second character", { "Cx.wav" }, 0, "" },
        { "three levels down used", { "a/b/c/D.wav" }, 2, "a/b/c/D.wav" },
        { "four levels down ignored", { "a/b/c/d/D.wav" }, 2, "" },
        { "hidden folder still walked", { ".store/E.wav" }, 4, ".store/E.wav" },
    };

    for (const auto& c : cases)
    {
        // A fresh folder for each case keeps the files of earlier cases from competing.
        testsupport::TempFolder tmp;
        // The scan gets a subfolder with a fixed name, so that folderName can be compared with a
        // known text.
        const auto root = tmp.folder().getChildFile ("Pads");
        root.createDirectory();
        for (auto* f : c.files)
            touch (root.getChildFile (f));
        const auto info = scanPadSet (root);
        // The expected path goes through CharPointer_UTF8 because juce::String takes a plain const
        // char* as ASCII, which would spoil the sharp and flat signs.
        EXPECT_EQ (chosen (info, c.pitchClass, root), juce::String (juce::CharPointer_UTF8 (c.expected))) << c.what;
        EXPECT_EQ (info.folderName, "Pads") << c.what;
        EXPECT_EQ (info.folderPath, root.getFullPathName()) << c.what;
        int expectedKeys = juce::String (c.expected).isEmpty() ? 0 : 1;
        EXPECT_LE (expectedKeys, info.getNumKeys()) << c.what;
    }
}

// Checks the count of keys against the text describing them: one wording for none, one for all
// twelve, and otherwise a list of the missing keys.
TEST (PadSetScan, DescribesMissingKeys)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> files;
        int keys;
        const char* text;
    };
    // Missing keys are named upwards from C and with sharps, whatever spelling the files use. Ten
    // files without C# and F leave 12 - 10 = 2 names; the files Db, Eb, Gb, Ab and Bb fill the
    // same keys as C#, D#, F#, G# and A#.
    const Case cases[] = {
        { "empty folder", {}, 0, "no pad files found" },
        { "two missing", { "C.wav", "D.wav", "D#.wav", "E.wav", "F#.wav", "G.wav", "G#.wav", "A.wav", "A#.wav", "B.wav" },
          10, "missing C#, F" },
        { "all twelve by flats", { "C.wav", "Db.wav", "D.wav", "Eb.wav", "E.wav", "F.wav", "Gb.wav", "G.wav", "Ab.wav",
                                   "A.wav", "Bb.wav", "B.wav" },
          12, "all 12 keys" },
        { "only C and G", { "C.wav", "G.wav" }, 2, "missing C#, D, D#, E, F, F#, G#, A, A#, B" },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        for (auto* f : c.files)
            touch (tmp.file (f));
        const auto info = scanPadSet (tmp.folder());
        EXPECT_EQ (info.getNumKeys(), c.keys) << c.what;
        EXPECT_EQ (info.describe(), c.text) << c.what;
    }

    // An info no scan has filled counts no keys and holds empty strings.
    palisade::PadSetInfo empty;
    EXPECT_EQ (empty.getNumKeys(), 0);
    EXPECT_TRUE (empty.folderName.isEmpty() && empty.folderPath.isEmpty());
}

TEST (PadSetScan, MissingFolderKeepsItsName)
{
    testsupport::TempFolder tmp;
    // Neither "gone" nor "My Pads" is created, so the name and path can come from the requested
    // path alone.
    const auto missing = tmp.file ("gone/My Pads");
    const auto info = scanPadSet (missing);
    EXPECT_EQ (info.folderName, "My Pads");
    EXPECT_EQ (info.folderPath, missing.getFullPathName());
    EXPECT_EQ (info.getNumKeys(), 0);

    touch (tmp.file ("plain.wav")); // a file, not a folder
    EXPECT_EQ (scanPadSet (tmp.file ("plain.wav")).getNumKeys(), 0);
}

// The links are made after the files because inner must exist before anything can be placed in it.
// Paths are reported through the link, not as the place it leads to.
TEST (PadSetScan, SymbolicLinksAreFollowedWithoutLooping)
{
    testsupport::TempFolder tmp;
    const auto root = tmp.file ("Pads");
    touch (root.getChildFile ("inner/C.wav"));
    touch (tmp.file ("elsewhere/G.wav"));
    touch (tmp.file ("target.wav"));
    // inner/back points at the pad folder itself, inner/loop at its own folder.
    ASSERT_EQ (::symlink (root.getFullPathName().toRawUTF8(), root.getChildFile ("inner/back").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (root.getChildFile ("inner").getFullPathName().toRawUTF8(),
                          root.getChildFile ("inner/loop").getFullPathName().toRawUTF8()), 0);
    // elsewhere lies beside the pad folder, so its G.wav can be reached through this link only.
    ASSERT_EQ (::symlink (tmp.file ("elsewhere").getFullPathName().toRawUTF8(), root.getChildFile ("linked").getFullPathName().toRawUTF8()), 0);
    // The link's own name decides the key: "target" names no note, but "A" does.
    ASSERT_EQ (::symlink (tmp.file ("target.wav").getFullPathName().toRawUTF8(), root.getChildFile ("A.wav").getFullPathName().toRawUTF8()), 0);
    // symlink succeeds even though its target does not exist; the failure shows only when the link
    // is followed.
    ASSERT_EQ (::symlink (tmp.file ("nowhere.wav").getFullPathName().toRawUTF8(), root.getChildFile ("B.wav").getFullPathName().toRawUTF8()), 0);

    const auto info = scanPadSet (root);
    EXPECT_EQ (chosen (info, 0, root), "inner/C.wav");
    EXPECT_EQ (chosen (info, 7, root), "linked/G.wav") << "a linked folder is walked";
    EXPECT_EQ (chosen (info, 9, root), "A.wav") << "a linked file is used";
    EXPECT_EQ (chosen (info, 11, root), "") << "a dangling link is skipped";
    // C, G and A. The loops lead to C.wav again by longer paths, which must neither replace the
    // nearer one nor add a key.
    EXPECT_EQ (info.getNumKeys(), 3);
}

TEST (PadSetScan, DeepTreesAreNotWalkedBeyondTheUsedLevels)
{
    testsupport::TempFolder tmp;
    const auto root = tmp.file ("Pads");
    // A chain far deeper than any used file; every level holds a pad name.
    auto dir = root;
    for (int level = 0; level < 40; ++level)
    {
        // Level 0 is the pad folder itself, so the F.wav of level 2 lies at d/d/F.wav, within the
        // three levels used. The other levels hold a G.wav, of which the nearest must win.
        touch (dir.getChildFile (level == 2 ? "F.wav" : "G.wav"));
        dir = dir.getChildFile ("d");
    }
    const auto info = scanPadSet (root);
    EXPECT_EQ (chosen (info, 5, root), "d/d/F.wav");
    EXPECT_EQ (chosen (info, 7, root), "G.wav");
    EXPECT_EQ (info.getNumKeys(), 2);
}

TEST (PadSetScan, ChoosesAmongTheFilesThisPlatformCanPlay)
{
    testsupport::TempFolder tmp;
    const auto root = tmp.folder();
    // C: a core-audio file this platform cannot read, and a WAV it can: the WAV plays.
    tmp.file ("C.caf").replaceWithData ("caff\0\x01\0\0desc", 12);
    // C.caf would come first by order, as both formats count as lossless; only its being
    // unreadable lets the WAV win. 4410 frames at 44100 Hz last a tenth of a second.
    ASSERT_TRUE (testsupport::writeSinePad (tmp.file ("C.wav"), 44100.0, 4410, 261.6, 0.5f));
    // D: a FIFO first in order, and a readable file after it.
    ASSERT_TRUE (testsupport::makeFifo (tmp.file ("D.aif")));
    ASSERT_TRUE (testsupport::writeSinePad (tmp.file ("D.wav"), 44100.0, 4410, 293.7, 0.5f));
    // E: nothing readable: the first in order stays, so playing it says why it is silent.
    touch (tmp.file ("E.aif"));
    touch (tmp.file ("E.wav"));
    palisade::PadSetInfo info;
    // Opening a FIFO to read normally blocks until a writer comes, so the scan runs under a guard.
    // info is declared outside because the lambda fills it by reference.
    EXPECT_TRUE (testsupport::returnsByItself (tmp.file ("D.aif"), [&] { info = scanPadSet (root); }));
    EXPECT_EQ (chosen (info, 0, root), "C.wav");
    EXPECT_EQ (chosen (info, 2, root), "D.wav");
    EXPECT_EQ (chosen (info, 4, root), "E.aif");
}

// Choosing among a key's files opens each on its first frames only: a long MP3 does not
// hold the scan (the message thread) while it is read through.
TEST (PadSetScan, ChoosingAmongAKeysFilesReadsOnlyTheirStart)
{
    testsupport::TempFolder tmp;
    ASSERT_GT (testsupport::writeLongMp3 (tmp.file ("C soft.mp3"), 32 << 20, false), 0);
    // A second file for the same key gives the scan a choice to make.
    ASSERT_GT (testsupport::writeLongMp3 (tmp.file ("C.mp3"), 1, false), 0);
    // The counter belongs to this thread, so the scan must run here. Reading it after the files
    // are written leaves their preparation out of the difference.
    const auto before = testsupport::bytesReadByThisThread();
    const auto info = scanPadSet (tmp.folder());
    const auto read = testsupport::bytesReadByThisThread() - before;
    EXPECT_EQ (chosen (info, 0, tmp.folder()), "C soft.mp3");
    // 1 << 20 is a thirty-second of the 32 << 20 asked for the long file, which is also the one
    // chosen.
    EXPECT_LT (read, 1 << 20) << "bytes read by the scan";
}

// /proc and /sys are virtual trees made by the kernel, so the scan must come back from them
// promptly and without keys.
TEST (PadSetScan, AFolderOfASpecialFileSystemGivesNothingAtOnce)
{
    for (const char* folder : { "/proc", "/sys" })
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (scanPadSet (juce::File (folder)).getNumKeys(), 0) << folder;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, testsupport::kHangGuardMs) << folder;
    }
}
