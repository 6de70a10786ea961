// The song list file and its cache.
#include "processor/SongStore.h"

#include "files/GuardedXml.h"
#include "files/RegularFile.h"
#include "files/SafeSave.h"
#include "files/TextNumbers.h"
#include "processor/ProgramStore.h"
#include "processor/UnreadableFiles.h"

namespace
{
// Shared by every instance of the process; guarded by lock().
struct Cache
{
    juce::File file;
    juce::int64 time = 0;
    juce::int64 size = -2; // never a real size: the first load always parses
    std::vector<Song> songs;
};

juce::CriticalSection& lock()
{
    static juce::CriticalSection l;
    return l;
}

Cache& cache()
{
    static Cache c;
    return c;
}

// Milliseconds of the file's time stamp, 0 when it cannot be examined.
juce::int64 stamp (const juce::File& f)
{
    return f.exists() ? f.getLastModificationTime().toMilliseconds() : 0;
}

juce::int64 sizeOf (const juce::File& f)
{
    return f.existsAsFile() ? f.getSize() : -1;
}

// Leading blanks, a sign and digits, as C reads a number; 0 when absent, not a number
// or too long for an int.
int readInt (const juce::XmlElement& e, const char* name)
{
    return textnumbers::leadingInt (e.getStringAttribute (name)).value_or (0);
}

bool isSongList (const juce::XmlElement* root)
{
    return root != nullptr && root->getTagName().equalsIgnoreCase ("TavolinSongs");
}

std::vector<Song> parse (const juce::File& f)
{
    std::vector<Song> songs;
    const auto root = guardedxml::parseFile (f);
    if (! isSongList (root.get()))
    {
        // A list that is there but does not read: kept, and the window says so. A FIFO,
        // a device or a folder in its place is never opened; the window says so too.
        if (regularfile::isRegular (f))
            unreadablefiles::found (unreadablefiles::Kind::songList, f, -1, [] (const juce::MemoryBlock& bytes) {
                return isSongList (guardedxml::parse (bytes.getData(), bytes.getSize()).get());
            });
        else if (regularfile::isThere (f))
            unreadablefiles::foundNotAFile (unreadablefiles::Kind::songList, f);
        return songs;
    }
    for (const auto* e : root->getChildIterator())
    {
        if (! e->getTagName().equalsIgnoreCase ("SONG"))
            continue;
        Song s;
        s.name = e->getStringAttribute ("name");
        s.program = ProgramLocation::fromFlatIndex (readInt (*e, "program"));
        s.transpose = juce::jlimit (-12, 12, readInt (*e, "transpose"));
        songs.push_back (s);
    }
    return songs;
}
} // namespace

namespace SongStore
{
juce::File file()
{
    return ProgramStore::folder().getChildFile ("Song List.xml");
}

std::vector<Song> load()
{
    const juce::ScopedLock sl (lock());
    auto& c = cache();
    const auto f = file();
    const auto t = stamp (f);
    const auto s = sizeOf (f);
    if (! f.getFullPathName().equalsIgnoreCase (c.file.getFullPathName()) || t != c.time || s != c.size)
    {
        c.file = f;
        c.time = t;
        c.size = s;
        c.songs = parse (f);
    }
    return c.songs;
}

bool save (const std::vector<Song>& songs)
{
    juce::XmlElement root ("TavolinSongs");
    for (const auto& song : songs)
    {
        auto* e = root.createNewChildElement ("SONG");
        e->setAttribute ("name", song.name);
        e->setAttribute ("program", song.program.flatIndex());
        e->setAttribute ("transpose", song.transpose);
    }

    const juce::ScopedLock sl (lock());
    const auto f = file();
    f.getParentDirectory().createDirectory();
    // The user's list must not vanish because it could not be read once.
    if (! unreadablefiles::mayWriteOver (unreadablefiles::Kind::songList, f,
                                         [] (const juce::File& list) { return isSongList (guardedxml::parseFile (list).get()); }))
        return false;
    if (! safesave::replaceWithXml (f, root))
        return false;

    // The cache takes the list as written, so that a rewrite the file system cannot
    // tell apart (same size within one time-stamp tick) still reads back.
    auto& c = cache();
    c.file = f;
    c.time = stamp (f);
    c.size = sizeOf (f);
    c.songs.clear();
    for (auto song : songs)
    {
        song.program = ProgramLocation::fromFlatIndex (song.program.flatIndex());
        song.transpose = juce::jlimit (-12, 12, song.transpose);
        c.songs.push_back (song);
    }
    return true;
}
} // namespace SongStore
