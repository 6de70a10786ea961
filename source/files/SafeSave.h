// Saving a user file whole or not at all, keeping the old one on failure.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <memory>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

// Saving a user file so that a save which cannot write all of its bytes (a full disk, a
// quota) reports failure and leaves the previous file as it was: the bytes go to a
// temporary file beside the target, every write, the flush and the stream's status are
// checked, and only then does the temporary file replace the target.
namespace safesave
{
// Writes `size` bytes as the new content of `target`. False when anything failed; the
// target is then untouched and the temporary file removed. The temporary file is written
// in the folder first looked at and replaces the target only if the target is still the
// version of the file (or the absence) first seen there: the same inode, size, and times
// of the last write and change to the nanosecond, in a folder that still has its name.
// The last look and the rename leave no gap: the new file and the old swap names (where
// the file system can), and anything other than the old file that comes out is put back.
// The folder is synced after (once the new file has taken the name, the save is done,
// even when the file system refuses that sync).
// Temporary files older than a minute that a killed save of the same name left, or a
// killed copy kept of it (".<name>.unreadable.saving-...", ".<name>2.unreadable.saving-..."),
// are removed first.
// A name the system itself cannot look up (too many levels of links, say) gets nothing. A target that is a symbolic
// link keeps its link: the file it leads to (links followed as the system follows them,
// physicalpath) is the one written (beside it, then renamed). Only a regular file is
// replaced, or a missing one made: a name that leads to a folder, a FIFO, a socket or a
// device gets nothing, and a FIFO is never opened. The new file takes the old one's mode
// (where the file system keeps modes) and, where this process may set them, its owner and
// group.
bool replace (const juce::File& target, const void* data, std::size_t size);

// The element in the given text form (the framework's default: UTF-8 declaration,
// "\r\n" line ends, two-space indent, attribute wrap after 60 characters).
bool replaceWithXml (const juce::File& target, const juce::XmlElement& element,
                     const juce::XmlElement::TextFormat& format = {});

// What a save whose first look its caller took came to.
enum class Outcome
{
    done,    // the file holds the new bytes
    failed,  // nothing was written (no room, no permission, no regular file ...)
    changed  // another writer changed the file (or the folder) since the first look: nothing
             // was written over it, and the caller reads it again before it saves anew
};

// The same, with the first look taken by the caller (before it read the file it replaces),
// the temporary file going into the folder that look holds open. How the new file may take
// the name from the old one:
enum class Taking
{
    anyRename, // the caller holds the lock every writer of the file takes (or there is no
               // such lock for anyone): where the file system cannot swap two names, a rename
               // right after the last check
    swapOnly   // another writer holds that lock and may rename meanwhile: only by swapping the
               // two names, which leaves no gap between the check and the rename; `failed`
               // where the file system cannot swap them, the old file left as it is
};
class FirstLook;
Outcome replace (const FirstLook& look, const void* data, std::size_t size, Taking taking = Taking::anyRename);
Outcome replaceWithXml (const FirstLook& look, const juce::XmlElement& element,
                        const juce::XmlElement::TextFormat& format = {}, Taking taking = Taking::anyRename);

// A save's first look at its target, taken before the caller reads what the save will
// replace, so that a stand-in put in the file's place after that read is never replaced;
// and the folder the file really lies in, held open until the look goes, so that a lock
// taken on folder() and the save's rename are in one folder even when the folder is moved
// aside and made again meanwhile.
class FirstLook
{
public:
    explicit FirstLook (const juce::File& named);
    ~FirstLook();

    // The folder held open; -1 when it could not be opened.
    int folder() const noexcept { return folderFd; }
    // The file the name led to (links followed as the system follows them); none when the
    // name leads nowhere a file can be.
    const juce::File& target() const noexcept { return landed; }

    // Looks at the name again, in the same folder: after the caller itself moved the file
    // aside (to keep a copy of a damaged one), say.
    void lookAgain();

    FirstLook (const FirstLook&) = delete;
    FirstLook& operator= (const FirstLook&) = delete;

private:
    friend Outcome replaceAs (const juce::File&, const void*, std::size_t, const FirstLook*, Taking);
    friend Outcome replace (const FirstLook&, const void*, std::size_t, Taking);

    juce::File named, landed; // the name given and the file it leads to
    int folderFd = -1;
    bool replaceable = false; // a regular file or nothing, where the system itself lands
   #if ! JUCE_WINDOWS
    struct stat seen {};
   #endif
};

// Makes `file`, which must not exist yet (nor be a link, even a dangling one), holding
// exactly these bytes, with the permissions of `mode` (less the process's mask) and, where
// this process may set them, the given owner and group (-1: this process's). The bytes go
// to a hidden temporary file first; every write, the flush to the disk and the closing are
// checked, and the bytes are read back and compared; only then does the file take its
// name (never replacing anything that took it meanwhile). False, and nothing left at
// `file`, unless all of them are there; true once the file has its name, even when the
// folder's sync that follows is refused.
bool createWhole (const juce::File& file, const void* data, std::size_t size, int mode, int owner = -1, int group = -1);

// Gives what holds the name `from` (a file, or a link, which moves as a link) the name
// `to`, never replacing anything that holds `to` (a dangling link included), even when it
// took the name meanwhile. True once it has the name.
bool moveToFreeName (const juce::File& from, const juce::File& to);

} // namespace safesave
