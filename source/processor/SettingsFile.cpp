// The per-user settings file and its keys.
#include "processor/SettingsFile.h"

#include "processor/UserFolder.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace tvlsettings
{
namespace
{
// A settings file that is there but unreadable holds the user's MIDI map and
// folders; keep a copy before the first save replaces it with an empty set.
void keepUnreadableCopy (const juce::File& settingsFile)
{
    if (! settingsFile.existsAsFile() || settingsFile.getSize() == 0)
        return;

    auto xml = juce::parseXML (settingsFile);
    if (xml != nullptr && xml->hasTagName ("PROPERTIES"))
        return;

    tvlpaths::keepUnreadableCopy (settingsFile);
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

std::shared_ptr<juce::PropertiesFile> shared()
{
    static std::mutex lock;
    static std::weak_ptr<juce::PropertiesFile> current;
    static juce::File currentPath;

    std::lock_guard<std::mutex> guard (lock);
    const auto path = file();

    // A new user folder (tests point HOME elsewhere) gets a file object of its own.
    if (auto existing = current.lock(); existing != nullptr && currentPath == path)
        return existing;

    keepUnreadableCopy (path);
    auto opened = std::make_shared<juce::PropertiesFile> (path, options());
    current = opened;
    currentPath = path;
    return opened;
}

bool update (juce::PropertiesFile& settings, const std::function<void (juce::PropertiesFile&)>& change)
{
    settings.reload();
    change (settings);
    return settings.save();
}

PadSettings readPadSettings (const juce::PropertiesFile& settings)
{
    PadSettings p;
    p.folder = settings.getValue ("padFolder");
    p.key = std::clamp (settings.getIntValue ("padKey", 0), 0, 11);
    p.volumeDb = std::clamp (settings.getDoubleValue ("padVolume", -6.0), -60.0, 6.0);
    p.lowCutHz = std::clamp (settings.getDoubleValue ("padLowCut", 20.0), 20.0, 1000.0);
    p.highCutHz = std::clamp (settings.getDoubleValue ("padHighCut", 20000.0), 500.0, 20000.0);
    return p;
}

bool writePadSettings (juce::PropertiesFile& settings, const PadSettings& pads)
{
    return update (settings, [&pads] (juce::PropertiesFile& s)
    {
        s.setValue ("padFolder", pads.folder);
        s.setValue ("padKey", pads.key);
        s.setValue ("padVolume", pads.volumeDb);
        if (pads.lowCutHz > 20.0 || s.containsKey ("padLowCut"))
            s.setValue ("padLowCut", pads.lowCutHz);
        if (pads.highCutHz < 20000.0 || s.containsKey ("padHighCut"))
            s.setValue ("padHighCut", pads.highCutHz);
    });
}

juce::StringArray favourites (const juce::PropertiesFile& settings)
{
    juce::StringArray lines;
    lines.addLines (settings.getValue ("favourites"));
    lines.removeEmptyStrings (true);
    return lines;
}

void toggleFavourite (juce::PropertiesFile& settings, const juce::String& key)
{
    if (key.isEmpty())
        return;

    update (settings, [&key] (juce::PropertiesFile& s)
    {
        auto list = favourites (s);
        if (list.contains (key))
            list.removeString (key);
        else
            list.add (key);

        if (list.isEmpty())
            s.removeValue ("favourites");
        else
            s.setValue ("favourites", list.joinIntoString ("\n"));
    });
}

int skin (const juce::PropertiesFile& settings) { return std::clamp (settings.getIntValue ("skin", 0), 0, 2); }

void setSkin (juce::PropertiesFile& settings, int skinIndex)
{
    update (settings, [skinIndex] (juce::PropertiesFile& s) { s.setValue ("skin", skinIndex); });
}

bool litKeys (const juce::PropertiesFile& settings) { return settings.getBoolValue ("litKeys", true); }

bool toggleLitKeys (juce::PropertiesFile& settings)
{
    const bool was = litKeys (settings);
    update (settings, [was] (juce::PropertiesFile& s) { s.setValue ("litKeys", ! was); });
    return litKeys (settings);
}

std::vector<MidiMapEntry> parseMidiMap (const juce::String& text,
                                        const std::function<bool (const juce::String&)>& isParameter)
{
    std::vector<MidiMapEntry> result;
    for (const auto& item : juce::StringArray::fromTokens (text, ";", ""))
    {
        const auto fields = juce::StringArray::fromTokens (item, ":", "");
        if (fields.size() != 4)
            continue;

        // Leading-number reading of the channel and controller, as the file has always been read.
        const int channel = std::atoi (fields[0].toRawUTF8());
        const int controller = std::atoi (fields[1].toRawUTF8());
        if (channel < 0 || channel > 15 || controller < 0 || controller > 119)
            continue;
        if (! isParameter (fields[2]))
            continue;

        result.push_back ({ channel, controller, fields[2], fields[3] == "1" });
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
