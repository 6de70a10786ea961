// The per-user settings file and its keys.
#include "processor/SettingsFile.h"

#include "files/FolderLock.h"
#include "files/GuardedXml.h"
#include "files/RegularFile.h"
#include "files/SafeSave.h"
#include "files/TextNumbers.h"
#include "processor/UnreadableFiles.h"
#include "processor/UserFolder.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tvlsettings
{
namespace
{
// The framework's names in its XML form of a properties file.
const char* const kRootTag = "PROPERTIES";
const char* const kValueTag = "VALUE";

std::unique_ptr<juce::XmlElement> parseSettings (const juce::File& file)
{
    auto xml = guardedxml::parseFile (file);
    return xml != nullptr && xml->hasTagName (kRootTag) ? std::move (xml) : nullptr;
}

// Bytes that read as a settings file.
bool readsAsSettings (const juce::MemoryBlock& bytes)
{
    const auto xml = guardedxml::parse (bytes.getData(), bytes.getSize());
    return xml != nullptr && xml->hasTagName (kRootTag);
}
} // namespace

juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Tavolin";
    o.filenameSuffix = ".settings";
    o.folderName = "Tavolin";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

juce::File file() { return tvlpaths::userFolder().getChildFile ("Tavolin.settings"); }

namespace
{
using Clock = std::chrono::steady_clock;

// Keys that hold a list, one entry per line, which two writers may change at once.
bool isList (const juce::String& key) { return key == "favourites" || key == "soundFolders"; }

// Sets the key, except that an empty list is no list: the key goes instead.
void setOrDrop (juce::StringPairArray& keys, const juce::String& key, const juce::String& value)
{
    if (isList (key) && value.isEmpty())
        keys.remove (juce::StringRef (key));
    else
        keys.set (key, value);
}

juce::StringArray entries (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);
    lines.removeEmptyStrings (true);
    return lines;
}

// The list as another writer left it in the file (`theirs`), with what this writer changed
// since it last read it (`base` then, `mine` now): its added entries appended, its removed
// ones taken out. Empty when nothing is left.
juce::String mergeList (const juce::String& theirs, const juce::String& base, const juce::String& mine)
{
    const auto before = entries (base);
    const auto now = entries (mine);
    auto merged = entries (theirs);
    for (const auto& e : before)
        if (! now.contains (e))
            merged.removeString (e);
    for (const auto& e : now)
        if (! before.contains (e))
            merged.addIfNotAlreadyThere (e);
    return merged.joinIntoString ("\n");
}

// What a read of the file found: its keys, or `whole` false for a file that is there but
// cannot be read (told to the window, and kept as a copy).
struct Read
{
    bool whole = true;
    juce::StringPairArray keys;
};

Read readFile (const juce::File& file, unreadablefiles::Kind kind, bool ignoreCase)
{
    Read read;
    read.keys = juce::StringPairArray (ignoreCase);
    if (regularfile::isRegular (file))
    {
        if (const auto xml = parseSettings (file))
        {
            for (auto* e : xml->getChildWithTagNameIterator (kValueTag))
            {
                const auto name = e->getStringAttribute ("name");
                if (name.isEmpty())
                    continue;
                // The framework writes a value that looks like XML as a child element.
                const auto* child = e->getFirstChildElement();
                setOrDrop (read.keys, name, child != nullptr
                                                ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                                : e->getStringAttribute ("val"));
            }
        }
        else
        {
            read.whole = false;
            // It holds the user's MIDI map and folders: keep it before a save replaces it.
            // (Every read keeps one: a file damaged again in other ways is kept again.)
            unreadablefiles::foundKept (kind, file, tvlpaths::keepUnreadable (file, readsAsSettings));
        }
    }
    else if (regularfile::isThere (file))
    {
        // A FIFO, a device or a folder, or a name the system refuses (too many levels of
        // links): never opened, nothing to keep.
        read.whole = false;
        unreadablefiles::foundNotAFile (kind, file);
    }
    return read;
}

// Takes what a read found into the keys an object holds (`keys`, with `baseline` what it
// last read or wrote, and `changed` whether the file lacks a change of its own): what it
// changed since stays changed; every other key is the file's now, removals included.
void take (const Read& read, juce::StringPairArray& keys, juce::StringPairArray& baseline, bool& changed)
{
    if (! read.whole)
    {
        // Nothing can be told of the file now (another program may have damaged it after
        // this object read it): every key stays as it is, and the file no longer holds them
        // (nor does a file made anew once this one is moved aside). The baseline stays what
        // the file last held, so that a good file another writer saves meanwhile is still
        // told from this object's own changes.
        if (keys.size() > 0)
            changed = true;
        return;
    }
    auto merged = read.keys;
    bool edited = false;
    for (int i = 0; i < keys.size(); ++i)
    {
        const auto& key = keys.getAllKeys()[i];
        const auto& value = keys.getAllValues()[i];
        if (! baseline.containsKey (key) || baseline[key] != value)
        {
            setOrDrop (merged, key, isList (key) ? mergeList (read.keys[key], baseline[key], value) : value);
            edited = true;
        }
    }
    for (const auto& key : baseline.getAllKeys())
    {
        if (! keys.containsKey (key))
        {
            if (isList (key))
                setOrDrop (merged, key, mergeList (read.keys[key], baseline[key], {}));
            else
                merged.remove (juce::StringRef (key));
            edited = true;
        }
    }
    baseline = read.keys;
    keys = merged;
    changed = edited;
}

// How long the writer rests between tries of a lock another process holds: short at first,
// so that a save waiting behind another process's save follows it closely.
constexpr int kFirstRetryMs = 2;
constexpr int kLongestRetryMs = 50;
// Saves in a row that found the file changed by another writer since their re-read (each
// then reads it again): past this, the save is told as failed.
constexpr int kAttempts = 16;
} // namespace

// The one writer of a settings file: its thread makes every re-read and every save, in the
// order they are handed over. It holds the keys of its object, or, once the object went
// with something unwritten, the keys it left.
struct SettingsFile::Writer : std::enable_shared_from_this<Writer>
{
    Writer (const juce::File& f, const juce::PropertiesFile::Options& o, unreadablefiles::Kind k, SettingsFile& object)
        : file (f), options (o), kind (k), owner (&object), leftKeys (o.ignoreCaseOfKeyNames),
          leftBaseline (o.ignoreCaseOfKeyNames)
    {
    }

    ~Writer() { stop(); }

    enum class Outcome { written, failed, busy };

    const juce::File file;
    const juce::PropertiesFile::Options options;
    const unreadablefiles::Kind kind;

    // --- The keys. Held by the writer thread while it takes a read into them or copies
    // them out, and by an object as it leaves or takes the writer back; the object's own
    // getLock() is taken inside it. Never held while the disk is touched.
    std::mutex keysLock;
    SettingsFile* owner; // keysLock
    juce::StringPairArray leftKeys, leftBaseline; // keysLock, while there is no owner
    bool leftChanged = false;                      // keysLock, while there is no owner

    template <typename Use>
    void withKeys (Use&& use)
    {
        const std::lock_guard<std::mutex> k (keysLock);
        if (owner != nullptr)
        {
            const juce::ScopedLock sl (owner->getLock());
            use (owner->getAllProperties(), owner->baseline, owner->needsWriting);
        }
        else
        {
            use (leftKeys, leftBaseline, leftChanged);
        }
    }

    bool changedNow()
    {
        bool result = false;
        withKeys ([&] (juce::StringPairArray&, juce::StringPairArray&, bool& changed) { result = changed; });
        return result;
    }

    // --- The queue. Nothing else is locked while it is held.
    mutable std::mutex queueLock;
    std::condition_variable wake;
    bool reReadAsked = false; // queueLock
    bool saveAsked = false;   // queueLock: stands for every change made until it is written
    bool delayed = false;     // queueLock: a save due at dueAt
    Clock::time_point dueAt;  // queueLock
    bool waitingForLock = false; // queueLock: the last try found another process's lock
    Clock::time_point retryAt;   // queueLock
    int restMs = kFirstRetryMs;  // queueLock
    bool withoutLock = false; // queueLock: the next save goes ahead even while the lock is held elsewhere
    bool working = false;     // queueLock: the thread is reading or writing
    bool orphaned = false;    // queueLock: the object went; the thread ends once nothing is left
    bool stopping = false;    // queueLock
    bool ended = false;       // queueLock: the thread has left its loop
    std::thread thread;       // started with the first thing handed over

    // Nothing handed over is left to do (a delayed save not yet due is not handed over).
    bool idleHoldingQueue() const { return ! working && ! saveAsked && ! reReadAsked; }

    // Call with queueLock held.
    void startHoldingQueue()
    {
        if (ended)
        {
            // Left its loop (and unlocks nothing any more): gone at once.
            thread.join();
            ended = false;
        }
        if (! thread.joinable() && ! stopping)
            thread = std::thread ([this] { run(); });
        wake.notify_all();
    }

    void askSave()
    {
        const std::lock_guard<std::mutex> q (queueLock);
        saveAsked = true;
        startHoldingQueue();
    }

    void askReRead()
    {
        const std::lock_guard<std::mutex> q (queueLock);
        reReadAsked = true;
        startHoldingQueue();
    }

    void saveAfter (int ms)
    {
        const std::lock_guard<std::mutex> q (queueLock);
        delayed = true;
        dueAt = Clock::now() + std::chrono::milliseconds (ms);
        startHoldingQueue();
    }

    // Waits up to `waitMs` until nothing handed over is left to do, or, with `orLocked`,
    // until what is left waits for another process's lock (which no wait of ours frees).
    bool waitIdle (int waitMs, bool orLocked = false)
    {
        std::unique_lock<std::mutex> q (queueLock);
        return wake.wait_for (q, std::chrono::milliseconds (juce::jmax (0, waitMs)),
                              [this, orLocked] { return idleHoldingQueue() || (orLocked && waitingForLock && ! working); });
    }

    bool flush (int waitMs)
    {
        if (changedNow())
            askSave();
        if (! waitIdle (waitMs))
        {
            {
                const std::lock_guard<std::mutex> q (queueLock);
                withoutLock = true;
            }
            wake.notify_all();
            waitIdle (SettingsFile::kHangMs);
        }
        return ! changedNow();
    }

    void stop()
    {
        {
            const std::lock_guard<std::mutex> q (queueLock);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

    void run()
    {
        // Within the 15 characters the system keeps of a thread's name.
        juce::Thread::setCurrentThreadName ("Tavolin setting");
        std::unique_lock<std::mutex> q (queueLock);
        for (;;)
        {
            const auto now = Clock::now();
            if (delayed && now >= dueAt)
            {
                delayed = false;
                saveAsked = true;
            }
            const bool saveNow = saveAsked && (withoutLock || ! waitingForLock || now >= retryAt);
            if (saveNow || reReadAsked)
            {
                const bool evenWhenBusy = withoutLock;
                reReadAsked = false; // a save reads the file first
                working = true;
                q.unlock();
                auto outcome = Outcome::written;
                bool remains = false;
                if (saveNow)
                    outcome = write (evenWhenBusy, remains);
                else
                    reRead();
                q.lock();
                working = false;
                if (saveNow)
                {
                    waitingForLock = outcome == Outcome::busy;
                    if (waitingForLock)
                    {
                        // Tried again by itself, with no further change needed.
                        retryAt = Clock::now() + std::chrono::milliseconds (restMs);
                        restMs = std::min (restMs * 2, kLongestRetryMs);
                    }
                    else
                    {
                        restMs = kFirstRetryMs;
                        withoutLock = false;
                        // A change made while this one was written goes out next; a failed
                        // save waits for the next save asked for, so that a full disk is not
                        // tried over and over.
                        saveAsked = outcome == Outcome::written && remains;
                        if (! saveAsked)
                            delayed = false;
                    }
                }
                wake.notify_all();
                if (outcome == Outcome::failed)
                {
                    q.unlock();
                    tellNotSaved();
                    q.lock();
                }
                continue;
            }
            // An orphan's thread ends once it has nothing left to try: what a failed save left
            // waits (without a thread) for a new object of the file, or the module's end.
            if (stopping || (orphaned && idleHoldingQueue() && ! delayed))
            {
                ended = true;
                wake.notify_all();
                return;
            }
            if (saveAsked && waitingForLock && (! delayed || retryAt < dueAt))
                wake.wait_until (q, retryAt);
            else if (delayed)
                wake.wait_until (q, dueAt);
            else
                wake.wait (q);
        }
    }

    void reRead()
    {
        const auto read = readFile (file, kind, options.ignoreCaseOfKeyNames);
        withKeys ([&] (juce::StringPairArray& keys, juce::StringPairArray& baseline, bool& changed)
        {
            take (read, keys, baseline, changed);
        });
    }

    Outcome write (bool evenWhenBusy, bool& remains)
    {
        if (options.doNotSave || file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
            return Outcome::failed;
        juce::File firstTarget;
        for (int attempt = 0; attempt < kAttempts; ++attempt)
        {
            // Another process (a host's instance, the Standalone) may save the same file: its
            // keys are read again under a lock it takes too, so that neither writes over what
            // the other saved between this re-read and this save. A lock the system refuses
            // for any other reason than another writer leaves the save to go ahead without it.
            // The save's first look comes before the re-read, so that a stand-in put in the
            // file's place after the read is not replaced; the lock and the rename are in the
            // one folder that look holds open.
            safesave::FirstLook look (file);
            // A save read anew replaces only the file its first try's name led to: a link put
            // in the name meanwhile (or a folder on the way) is not followed to another file.
            if (attempt == 0)
                firstTarget = look.target();
            else if (look.target() != firstTarget)
                return Outcome::failed;
            const folderlock::Scoped saving (look.folder());
            const bool lockedElsewhere = saving.state() == folderlock::State::busy;
            if (lockedElsewhere && ! evenWhenBusy)
                return Outcome::busy;
            look.lookAgain(); // under the lock: what another process saved before it let go is no stand-in
            const auto read = readFile (file, kind, options.ignoreCaseOfKeyNames);
            if (! read.whole)
                look.lookAgain(); // a damaged file far too large to copy was moved aside to keep it

            juce::StringPairArray written;
            withKeys ([&] (juce::StringPairArray& keys, juce::StringPairArray& baseline, bool& changed)
            {
                take (read, keys, baseline, changed);
                written = keys;
            });
            juce::XmlElement doc (kRootTag);
            for (int i = 0; i < written.size(); ++i)
            {
                auto* e = doc.createNewChildElement (kValueTag);
                e->setAttribute ("name", written.getAllKeys()[i]);
                e->setAttribute ("val", written.getAllValues()[i]);
            }

            // A file that does not read is written over only once its bytes are kept (the
            // re-read just now, under the lock, tells a file that reads, or none).
            if (! read.whole
                && ! unreadablefiles::mayWriteOver (kind, file, [] (const juce::File& f) { return parseSettings (f) != nullptr; }))
                return Outcome::failed;
            // Without the lock another writer holds, the new file takes the name only by a swap
            // of the two names, which no other rename can fall between unseen.
            const auto outcome = safesave::replaceWithXml (look, doc, {}, lockedElsewhere ? safesave::Taking::swapOnly
                                                                                          : safesave::Taking::anyRename);
            if (outcome == safesave::Outcome::changed)
                continue; // another writer's save came between: read again, and save anew
            if (outcome == safesave::Outcome::failed)
                return Outcome::failed;

            withKeys ([&] (juce::StringPairArray& keys, juce::StringPairArray& baseline, bool& changed)
            {
                baseline = written;
                changed = ! (keys == written);
                remains = changed;
            });
            return Outcome::written;
        }
        return Outcome::failed;
    }

    // --- Telling a failed save. The listeners are the message thread's; the writer only
    // posts to them while there is one, so that nothing is posted to a message thread that
    // a host has already shut down with its last window.
    std::mutex tellLock;
    int listening = 0;                      // tellLock
    juce::ListenerList<Listener> listeners; // message thread

    void tellNotSaved()
    {
        const std::lock_guard<std::mutex> t (tellLock);
        if (listening == 0 || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return;
        juce::MessageManager::callAsync ([weak = weak_from_this()]
        {
            if (const auto w = weak.lock())
                w->listeners.call ([&w] (Listener& l) { l.settingsNotSaved (w->file); });
        });
    }

    // --- The object goes, or a new one of the same file comes.

    // The object's keys become the writer's own; what is unwritten is handed over at once.
    void leave (SettingsFile& object)
    {
        bool unwritten = false;
        {
            const std::lock_guard<std::mutex> k (keysLock);
            const juce::ScopedLock sl (object.getLock());
            leftKeys = object.getAllProperties();
            leftBaseline = object.baseline;
            // An object that never saves leaves nothing to write.
            leftChanged = unwritten = object.needsWriting && ! options.doNotSave;
            owner = nullptr;
        }
        const std::lock_guard<std::mutex> q (queueLock);
        orphaned = true;
        if (unwritten)
        {
            saveAsked = true;
            delayed = false;
            startHoldingQueue();
        }
        wake.notify_all();
    }

    // A new object of the file takes what the writer holds (its thread starts again with
    // the re-read asked for here).
    bool comeBack (SettingsFile& object)
    {
        {
            const std::lock_guard<std::mutex> q (queueLock);
            if (stopping)
                return false;
            orphaned = false;
        }
        {
            const std::lock_guard<std::mutex> k (keysLock);
            const juce::ScopedLock sl (object.getLock());
            object.getAllProperties() = leftKeys;
            object.baseline = leftBaseline;
            object.needsWriting = leftChanged;
            owner = &object;
        }
        askReRead();
        return true;
    }
};

namespace
{
// Writers whose objects went with something unwritten: each writes it on its own thread,
// which ends once that is done. A new object of the same file takes its writer back; what
// is left at the module's end is saved then, and every thread joined before the code goes.
struct LeftWriters
{
    std::mutex lock;
    std::vector<std::shared_ptr<SettingsFile::Writer>> writers; // lock

    // What the last saves tell of a damaged file is made before this, so that it is still
    // there when they run at the module's end.
    LeftWriters() { unreadablefiles::reportCount(); }

    ~LeftWriters()
    {
        for (auto& w : writers)
        {
            w->flush (SettingsFile::quitWaitMs);
            w->stop();
        }
    }

    // Those whose thread has ended are joined, and dropped once nothing of theirs is left
    // unwritten. True when no thread of theirs runs. Call with the lock held.
    bool reapHoldingLock()
    {
        bool allEnded = true;
        for (auto it = writers.begin(); it != writers.end();)
        {
            bool ended = false;
            {
                const std::lock_guard<std::mutex> q ((*it)->queueLock);
                ended = (*it)->ended;
            }
            allEnded = allEnded && ended;
            if (ended && ! (*it)->changedNow())
            {
                (*it)->stop();
                it = writers.erase (it);
            }
            else
            {
                ++it;
            }
        }
        return allEnded;
    }
};

LeftWriters& leftWriters()
{
    static LeftWriters left;
    return left;
}
} // namespace

bool waitForLeftWriters (int waitMs)
{
    const auto until = Clock::now() + std::chrono::milliseconds (waitMs);
    auto& left = leftWriters();
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> l (left.lock);
            if (left.reapHoldingLock())
                return true;
        }
        if (Clock::now() >= until)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

SettingsFile::SettingsFile (const juce::File& f, const juce::PropertiesFile::Options& o, unreadablefiles::Kind k)
    : PropertySet (o.ignoreCaseOfKeyNames), file (f), options (o), baseline (o.ignoreCaseOfKeyNames)
{
    {
        auto& left = leftWriters();
        const std::lock_guard<std::mutex> l (left.lock);
        left.reapHoldingLock();
        for (auto it = left.writers.begin(); it != left.writers.end(); ++it)
        {
            if ((*it)->file == f && (*it)->comeBack (*this))
            {
                writer = *it;
                left.writers.erase (it);
                return;
            }
        }
    }
    writer = std::make_shared<Writer> (f, o, k, *this);
    const auto read = readFile (file, k, o.ignoreCaseOfKeyNames);
    const juce::ScopedLock sl (getLock());
    take (read, getAllProperties(), baseline, needsWriting);
}

SettingsFile::~SettingsFile()
{
    writer->leave (*this);
    // What is left goes with the writer: the thread that deletes this waits no longer than
    // the hand-over, and not at all once the writer finds another process holding the lock.
    if (writer->waitIdle (kHandOverMs, true) && ! writer->changedNow())
    {
        writer->stop();
        return;
    }
    auto& left = leftWriters();
    const std::lock_guard<std::mutex> l (left.lock);
    left.reapHoldingLock();
    left.writers.push_back (std::move (writer));
}

void SettingsFile::reload() { writer->askReRead(); }

void SettingsFile::save()
{
    if (! options.doNotSave)
        writer->askSave();
}

void SettingsFile::saveIfNeeded()
{
    if (needsToBeSaved())
        save();
}

bool SettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock sl (getLock());
    return needsWriting;
}

bool SettingsFile::isSaving() const
{
    const std::lock_guard<std::mutex> q (writer->queueLock);
    return ! writer->idleHoldingQueue();
}

bool SettingsFile::waitForWriter (int waitMs) { return writer->waitIdle (waitMs); }

bool SettingsFile::flush (int waitMs) { return options.doNotSave ? ! needsToBeSaved() : writer->flush (waitMs); }

void SettingsFile::addListener (Listener* listener)
{
    const std::lock_guard<std::mutex> t (writer->tellLock);
    ++writer->listening;
    writer->listeners.add (listener);
}

void SettingsFile::removeListener (Listener* listener)
{
    const std::lock_guard<std::mutex> t (writer->tellLock);
    if (writer->listeners.contains (listener))
        --writer->listening;
    writer->listeners.remove (listener);
}

void SettingsFile::propertyChanged()
{
    needsWriting = true;
    if (options.millisecondsBeforeSaving >= 0 && ! options.doNotSave)
        writer->saveAfter (options.millisecondsBeforeSaving);
}

std::shared_ptr<SettingsFile> shared()
{
    static std::mutex lock;
    static std::weak_ptr<SettingsFile> current;
    static juce::File currentPath;

    std::lock_guard<std::mutex> guard (lock);
    const auto path = file();

    // A new user folder (tests point HOME elsewhere) gets a file object of its own.
    if (auto existing = current.lock(); existing != nullptr && currentPath == path)
        return existing;

    auto opened = std::make_shared<SettingsFile> (path, options());
    current = opened;
    currentPath = path;
    return opened;
}

std::optional<int> intValue (const juce::PropertySet& settings, const juce::String& key)
{
    return textnumbers::leadingInt (settings.getValue (key));
}

std::optional<double> doubleValue (const juce::PropertySet& settings, const juce::String& key)
{
    return textnumbers::leadingNumber (settings.getValue (key));
}

PadSettings readPadSettings (const juce::PropertySet& settings)
{
    PadSettings p;
    p.folder = settings.getValue ("padFolder");
    p.key = std::clamp (intValue (settings, "padKey").value_or (0), 0, 11);
    p.volumeDb = std::clamp (doubleValue (settings, "padVolume").value_or (-6.0), -60.0, 6.0);
    p.lowCutHz = std::clamp (doubleValue (settings, "padLowCut").value_or (20.0), 20.0, 1000.0);
    p.highCutHz = std::clamp (doubleValue (settings, "padHighCut").value_or (20000.0), 500.0, 20000.0);
    return p;
}

void applyPadSettings (juce::PropertySet& s, const PadSettings& pads)
{
    s.setValue ("padFolder", pads.folder);
    s.setValue ("padKey", pads.key);
    s.setValue ("padVolume", pads.volumeDb);
    if (pads.lowCutHz > 20.0 || s.containsKey ("padLowCut"))
        s.setValue ("padLowCut", pads.lowCutHz);
    if (pads.highCutHz < 20000.0 || s.containsKey ("padHighCut"))
        s.setValue ("padHighCut", pads.highCutHz);
}

juce::StringArray favourites (const juce::PropertySet& settings)
{
    juce::StringArray lines;
    lines.addLines (settings.getValue ("favourites"));
    lines.removeEmptyStrings (true);
    return lines;
}

void starFavourite (juce::PropertySet& s, const juce::String& key, bool on)
{
    auto list = favourites (s);
    if (on)
        list.addIfNotAlreadyThere (key);
    else
        list.removeString (key);

    if (list.isEmpty())
        s.removeValue ("favourites");
    else
        s.setValue ("favourites", list.joinIntoString ("\n"));
}

void flipFavourite (juce::PropertySet& s, const juce::String& key)
{
    starFavourite (s, key, ! favourites (s).contains (key));
}

int skin (const juce::PropertySet& settings) { return std::clamp (intValue (settings, "skin").value_or (0), 0, 2); }

bool litKeys (const juce::PropertySet& settings) { return settings.getBoolValue ("litKeys", true); }

std::vector<MidiMapEntry> parseMidiMap (const juce::String& text,
                                        const std::function<bool (const juce::String&)>& isParameter)
{
    std::vector<MidiMapEntry> result;
    for (const auto& item : juce::StringArray::fromTokens (text, ";", ""))
    {
        const auto fields = juce::StringArray::fromTokens (item, ":", "");
        if (fields.size() != 4)
            continue;

        // Leading-number reading of the channel and controller, as the file has always
        // been read; text without a number, or one too long for an int, is no channel.
        const auto channel = textnumbers::leadingInt (fields[0]);
        const auto controller = textnumbers::leadingInt (fields[1]);
        if (! channel || ! controller || *channel < 0 || *channel > 15 || *controller < 0 || *controller > 119)
            continue;
        if (! isParameter (fields[2]))
            continue;

        result.push_back ({ *channel, *controller, fields[2], fields[3] == "1" });
    }
    return result;
}

juce::String formatMidiMap (const std::vector<MidiMapEntry>& entries)
{
    juce::StringArray items;
    for (const auto& e : entries)
        items.add (juce::String (e.channel) + ":" + juce::String (e.controller) + ":" + e.paramId + ":"
                   + (e.button ? "1" : "0"));
    return items.joinIntoString (";");
}
} // namespace tvlsettings
