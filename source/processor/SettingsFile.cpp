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
#include <mutex>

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

// How long the writer thread rests between tries of a lock another process holds: short
// at first, so that a save waiting behind another process's save follows it closely.
constexpr int kFirstRetryMs = 2;
constexpr int kLongestRetryMs = 50;

// What a test does to the file just after a save's re-read (ScopedAfterReRead).
std::function<void()>& afterReRead()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

ScopedAfterReRead::ScopedAfterReRead (std::function<void()> hook) : previous (std::move (afterReRead()))
{
    afterReRead() = std::move (hook);
}

ScopedAfterReRead::~ScopedAfterReRead()
{
    afterReRead() = std::move (previous);
}

struct SettingsFile::Shared
{
    explicit Shared (SettingsFile& o) : owner (o) {}
    SettingsFile& owner;
    juce::ListenerList<Listener> listeners; // message thread
};

SettingsFile::SettingsFile (const juce::File& f, const juce::PropertiesFile::Options& o, unreadablefiles::Kind k)
    : PropertySet (o.ignoreCaseOfKeyNames), file (f), options (o), kind (k), baseline (o.ignoreCaseOfKeyNames),
      notifier (std::make_shared<Shared> (*this))
{
    reload();
}

SettingsFile::~SettingsFile()
{
    stopTimer();
    if (! flush())
        juce::Logger::writeToLog ("Tavolin: the settings in " + file.getFullPathName() + " could not be written");
    {
        const std::lock_guard<std::mutex> q (queueLock);
        stopping = true;
    }
    queueChanged.notify_all();
    if (writerThread.joinable())
        writerThread.join();
    notifier = nullptr;
}

bool SettingsFile::reload()
{
    const std::lock_guard<std::mutex> w (writer);
    return reloadHoldingWriter();
}

bool SettingsFile::reloadHoldingWriter()
{
    juce::StringPairArray read (options.ignoreCaseOfKeyNames);
    bool ok = true;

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
                setOrDrop (read, name, child != nullptr
                                           ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                           : e->getStringAttribute ("val"));
            }
        }
        else
        {
            ok = false;
            // It holds the user's MIDI map and folders: keep it before a save replaces it.
            // (Every reload keeps one: a file damaged again in other ways is kept again.)
            unreadablefiles::foundKept (kind, file, tvlpaths::keepUnreadable (file, readsAsSettings));
        }
    }
    else if (regularfile::isThere (file))
    {
        // A FIFO, a device or a folder, or a name the system refuses (too many levels of
        // links): never opened, nothing to keep.
        ok = false;
        unreadablefiles::foundNotAFile (kind, file);
    }

    const juce::ScopedLock sl (getLock());
    auto& props = getAllProperties();
    if (! ok)
    {
        // Nothing can be told of the file now (another program may have damaged it after
        // this object read it): every key this object knows stays, as its own, since the
        // file no longer holds them (nor does a file made anew once this one is moved aside).
        baseline.clear();
        if (props.size() > 0)
            needsWriting = true;
        return false;
    }

    // What this object changed since it last read or wrote the file stays changed; every
    // other key is the file's now, removals included.
    auto merged = read;
    bool edited = false;
    for (int i = 0; i < props.size(); ++i)
    {
        const auto& key = props.getAllKeys()[i];
        const auto& value = props.getAllValues()[i];
        if (! baseline.containsKey (key) || baseline[key] != value)
        {
            setOrDrop (merged, key, isList (key) ? mergeList (read[key], baseline[key], value) : value);
            edited = true;
        }
    }
    for (const auto& key : baseline.getAllKeys())
    {
        if (! props.containsKey (key))
        {
            if (isList (key))
                setOrDrop (merged, key, mergeList (read[key], baseline[key], {}));
            else
                merged.remove (juce::StringRef (key));
            edited = true;
        }
    }
    baseline = read;
    props = merged;
    needsWriting = edited;
    return true;
}

SettingsFile::Outcome SettingsFile::write (bool evenWhenBusy)
{
    // Another process (a host's instance, the Standalone) may save the same file: its
    // keys are read again under a lock it takes too, so that neither writes over what
    // the other saved between this re-read and this save. A lock the system refuses for
    // any other reason than another writer leaves the save as saves were before the lock.
    // The save's first look comes before the re-read, so that a stand-in put in the file's
    // place after the read is not replaced; the lock and the rename are in the one folder
    // that look holds open.
    safesave::FirstLook look (file);
    const folderlock::Scoped saving (look.folder());
    if (saving.state() == folderlock::State::busy && ! evenWhenBusy)
        return Outcome::busy;
    look.lookAgain(); // under the lock: what another process saved before it let go is no stand-in
    const bool readWhole = reloadHoldingWriter();
    if (afterReRead())
        afterReRead()();
    if (! readWhole)
        look.lookAgain(); // a damaged file far too large to copy was moved aside to keep it

    juce::XmlElement doc (kRootTag);
    juce::StringPairArray written;
    {
        const juce::ScopedLock sl (getLock());
        const auto& props = getAllProperties();
        written = props;
        for (int i = 0; i < props.size(); ++i)
        {
            auto* e = doc.createNewChildElement (kValueTag);
            e->setAttribute ("name", props.getAllKeys()[i]);
            e->setAttribute ("val", props.getAllValues()[i]);
        }
    }

    // A file that does not read is written over only once its bytes are kept (the re-read
    // just now, under the lock, tells a file that reads, or none).
    if (! readWhole
        && ! unreadablefiles::mayWriteOver (kind, file, [] (const juce::File& f) { return parseSettings (f) != nullptr; }))
        return Outcome::failed;
    if (! safesave::replaceWithXml (file, doc, {}, &look))
        return Outcome::failed;

    const juce::ScopedLock sl (getLock());
    baseline = written;
    needsWriting = ! (getAllProperties() == written);
    return Outcome::written;
}

bool SettingsFile::save()
{
    {
        const juce::ScopedLock sl (getLock());
        stopTimer();
        if (options.doNotSave)
            return false;
    }
    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    {
        // A save already waiting for the lock writes this change too.
        const std::lock_guard<std::mutex> q (queueLock);
        if (queued)
            return true;
    }
    Outcome outcome = Outcome::busy;
    {
        // The writer thread holds this only while it writes or tries the lock once.
        const std::lock_guard<std::mutex> w (writer);
        outcome = write (false);
    }
    if (outcome == Outcome::busy)
    {
        queue();
        return true;
    }
    return outcome == Outcome::written;
}

void SettingsFile::queue()
{
    {
        const std::lock_guard<std::mutex> q (queueLock);
        queued = true;
        if (! writerThread.joinable() && ! stopping)
            writerThread = std::thread ([this] { runWriter(); });
    }
    queueChanged.notify_all();
}

void SettingsFile::runWriter()
{
    juce::Thread::setCurrentThreadName ("settings writer");
    int restMs = kFirstRetryMs;
    std::unique_lock<std::mutex> q (queueLock);
    for (;;)
    {
        queueChanged.wait (q, [this] { return queued || stopping; });
        if (stopping)
            return;
        q.unlock();
        Outcome outcome = Outcome::written;
        {
            const std::lock_guard<std::mutex> w (writer);
            if (needsToBeSaved())
                outcome = write (false);
        }
        q.lock();
        if (outcome == Outcome::busy)
        {
            // Tried again by itself, with no further change needed.
            queueChanged.wait_for (q, std::chrono::milliseconds (restMs), [this] { return stopping || ! queued; });
            restMs = std::min (restMs * 2, kLongestRetryMs);
            continue;
        }
        restMs = kFirstRetryMs;
        // A change made while this one was written goes out next; a failed save waits for
        // the next save asked for, so that a full disk is not tried over and over.
        queued = outcome == Outcome::written && needsToBeSaved();
        queueChanged.notify_all();
        if (outcome == Outcome::failed)
        {
            q.unlock();
            tellNotSaved();
            q.lock();
        }
    }
}

bool SettingsFile::flush (int waitMs)
{
    stopTimer();
    if (needsToBeSaved() && ! isSaveQueued() && ! save())
        return false;
    {
        std::unique_lock<std::mutex> q (queueLock);
        queueChanged.wait_for (q, std::chrono::milliseconds (juce::jmax (0, waitMs)), [this] { return ! queued; });
        // Waited long enough: the writer thread stops trying, and the rest is written here.
        queued = false;
    }
    queueChanged.notify_all();
    const std::lock_guard<std::mutex> w (writer);
    return ! needsToBeSaved() || write (true) == Outcome::written;
}

bool SettingsFile::saveIfNeeded()
{
    return ! needsToBeSaved() || save();
}

bool SettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock sl (getLock());
    return needsWriting;
}

bool SettingsFile::isSaveQueued() const
{
    const std::lock_guard<std::mutex> q (queueLock);
    return queued;
}

void SettingsFile::addListener (Listener* listener) { notifier->listeners.add (listener); }

void SettingsFile::removeListener (Listener* listener) { notifier->listeners.remove (listener); }

void SettingsFile::tellNotSaved()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr)
        return;
    const auto tell = [weak = std::weak_ptr<Shared> (notifier)]
    {
        if (const auto s = weak.lock())
            s->listeners.call ([&s] (Listener& l) { l.settingsNotSaved (s->owner); });
    };
    if (mm->isThisTheMessageThread())
        tell();
    else
        juce::MessageManager::callAsync (tell);
}

void SettingsFile::propertyChanged()
{
    {
        const juce::ScopedLock sl (getLock());
        needsWriting = true;
    }
    // Even "at once" waits for the timer: this runs inside the lock that setValue holds,
    // and a save takes the writer, which the writer thread holds while it waits for that lock.
    if (options.millisecondsBeforeSaving >= 0)
        startTimer (juce::jmax (1, options.millisecondsBeforeSaving));
}

void SettingsFile::timerCallback()
{
    // Nobody waits on this save: a failure is told, and the change goes out with the next.
    if (! saveIfNeeded())
        tellNotSaved();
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
