// The drone-pad player's message-thread side: keys, fades, folder and status.
#include "engines/pads/DronePad.h"

namespace
{
constexpr float kMasterFade = 3.0f;  // s, drone on and off
constexpr float kKeyFade = 2.0f;     // s, crossfade between keys
constexpr float kFailFade = 0.01f;   // s, a slot whose file failed
} // namespace

DronePad::DronePad()
{
    engine.gainDb.store (volumeDb);
    lastResetCount = engine.resetCount.load();
    startTimer (50);
}

DronePad::~DronePad()
{
    stopTimer();
}

juce::String DronePad::noteName (int pc)
{
    if (pc < 0 || pc > 11)
        return {};
    juce::String name (palisade::sharpNames[pc]);
    if (name != palisade::flatNames[pc])
        name << "/" << palisade::flatNames[pc];
    return name;
}

void DronePad::setStatus (const juce::String& text)
{
    statusText = text;
}

bool DronePad::postMaster (bool startIt)
{
    palisade::PadCommand c;
    c.type = startIt ? palisade::PadCommand::MasterStart : palisade::PadCommand::MasterStop;
    c.slot = -1;
    c.fadeSeconds = kMasterFade;
    if (startIt)
        masterResetCount = engine.resetCount.load();
    return engine.post (c);
}

void DronePad::start()
{
    if (playing)
        return;
    // The folder kept, or a default one, may have been filled (or come back) since the
    // settings were restored. It is taken only when it holds pads: a fallback without any
    // would stand in for the folder in use for nothing.
    bool scanned = false;
    if (padSet.getNumKeys() == 0 && defaultUserData != juce::File())
    {
        auto again = palisade::scanPadSet (chooseFolder (folderToKeep(), defaultUserData, defaultCandidates));
        scanned = true;
        if (again.getNumKeys() > 0)
            usePadSet (std::move (again));
    }
    if (padSet.getNumKeys() == 0)
    {
        setStatus ("Choose a drone pad folder first");
        if (onStatus)
            onStatus();
        return;
    }
    if (! scanned)
        findKey (key);
    if (key < 0 || key > 11 || padSet.files[(size_t) key].isEmpty())
        for (int pc = 0; pc < 12; ++pc)
            if (padSet.files[(size_t) pc].isNotEmpty())
            {
                key = pc;
                break;
            }

    // During a stop fade the current key still sounds: only the master comes back.
    const bool stillSounding = currentSlot >= 0 && slotStates[currentSlot].key == key;
    if (! stillSounding)
    {
        const float fade = engine.masterLevel.load() > 0.0f ? kKeyFade : 0.01f;
        if (! playKey (key, fade))
            return;
    }
    postMaster (true);
    playing = true;
    if (onStatus)
        onStatus();
}

void DronePad::stop()
{
    if (! postMaster (false))
        return;
    playing = false;
    if (onStatus)
        onStatus();
}

juce::String DronePad::noFileText (int pitchClass) const
{
    return "No " + noteName (pitchClass) + " file in " + padSet.folderName;
}

bool DronePad::playKey (int k, float fade)
{
    if (k < 0 || k > 11 || padSet.files[(size_t) k].isEmpty())
    {
        setStatus (noFileText (k));
        if (onStatus)
            onStatus();
        return false;
    }

    int s = -1;
    for (int i = 0; i < palisade::PadEngine::kNumSlots; ++i)
        if (slotStates[i].state == SlotState::Free)
        {
            s = i;
            break;
        }
    if (s < 0)
    {
        setStatus ("Pad busy - try again in a moment");
        if (onStatus)
            onStatus();
        return false;
    }

    palisade::PadStream::Request request;
    request.path = padSet.files[(size_t) k];
    request.hostRate = engine.sampleRate;
    request.crossfadeSeconds = 2.0;
    request.loop = true;
    request.startFrame = -1;
    const int generation = engine.streams[(size_t) s]->postRequest (request, &engine.diskThread);

    auto& slot = slotStates[s];
    slot.state = SlotState::Active;
    slot.key = k;
    slot.generation = generation;
    slot.serial = ++serialCounter;

    if (currentSlot >= 0 && currentSlot != s)
        slotStates[currentSlot].state = SlotState::Releasing;
    currentSlot = s;

    slotResetCount[s] = engine.resetCount.load();
    palisade::PadCommand c;
    c.type = palisade::PadCommand::PlaySlot;
    c.slot = s;
    c.generation = generation;
    c.serial = slot.serial;
    c.fadeSeconds = fade;
    engine.post (c);
    return true;
}

void DronePad::setFolder (const juce::File& folder)
{
    keptFolder = {};
    usePadSet (palisade::scanPadSet (folder));
}

bool DronePad::findKey (int k)
{
    if (k < 0 || k > 11)
        return false;
    if (padSet.files[(size_t) k].isNotEmpty())
        return true;
    if (padSet.folderPath.isEmpty() || ! juce::File::isAbsolutePath (padSet.folderPath)
        || ! juce::File (padSet.folderPath).isDirectory())
        return false;
    auto again = palisade::scanPadSet (juce::File (padSet.folderPath));
    if (again.files[(size_t) k].isEmpty())
        return false;
    // The key that sounds plays on from the file it started with.
    padSet = std::move (again);
    setStatus ("Pads: " + padSet.folderName + " (" + padSet.describe() + ")");
    if (onStatus)
        onStatus();
    return true;
}

void DronePad::usePadSet (palisade::PadSetInfo scanned)
{
    padSet = std::move (scanned);
    if (padSet.getNumKeys() == 0)
    {
        if (padSet.folderPath.isEmpty() || ! juce::File (padSet.folderPath).isDirectory())
            setStatus ("Choose a drone pad folder");
        else
            setStatus ("No pad files (C.wav, C#.wav ...) in " + padSet.folderName);
    }
    else
    {
        setStatus ("Pads: " + padSet.folderName + " (" + padSet.describe() + ")");
    }

    // A stop the full command ring refused leaves the old pad sounding: it stays playing,
    // as stop() does, rather than show a drone that still sounds as off.
    if (playing && ! playKey (key, kKeyFade) && playing && postMaster (false))
    {
        playing = false;
        if (onStatus)
            onStatus();
    }
    if (onStatus)
        onStatus();
}

void DronePad::changeKey (int k)
{
    const int old = key;
    key = k;
    if (playing && key != old)
    {
        findKey (key);
        playKey (key, kKeyFade);
    }
    if (onStatus)
        onStatus();
}

void DronePad::setVolume (float db)
{
    volumeDb = db;
    engine.gainDb.store (db);
}

void DronePad::timerCallback()
{
    const int resets = engine.resetCount.load();
    if (resets != lastResetCount)
    {
        // The engine was re-prepared: it freed its slots and dropped waiting commands.
        // A slot posted after that (a start between the prepare and this tick) is
        // alive in the engine and keeps its state; freeing it would leave it waiting
        // for a stream that is handed out again.
        lastResetCount = resets;
        bool currentKept = false;
        for (int s = 0; s < palisade::PadEngine::kNumSlots; ++s)
        {
            if (slotStates[s].state != SlotState::Free && slotResetCount[s] == resets)
                currentKept = currentKept || s == currentSlot;
            else
                slotStates[s] = SlotState {};
        }
        if (! currentKept)
            currentSlot = -1;
        if (playing && (! currentKept || masterResetCount != resets))
        {
            playing = false;
            start(); // bring a running drone back after the host re-prepared the audio
        }
    }

    // A master stop frees its slots through their own SlotReleased events; the
    // MasterStopped that follows must not free a slot that a start posted after
    // the engine's stop and before this tick, or its stream could be handed out
    // again while the engine still reads it.
    palisade::PadEvent e;
    bool masterStopped = false;
    while (engine.nextEvent (e))
    {
        if (e.type == palisade::PadEvent::MasterStopped)
        {
            masterStopped = true;
            if (onStatus)
                onStatus();
        }
        else if (e.type == palisade::PadEvent::SlotReleased && e.slot >= 0 && e.slot < palisade::PadEngine::kNumSlots)
        {
            auto& slot = slotStates[e.slot];
            if (slot.serial != e.serial)
                continue; // an older use of the slot
            slot.state = SlotState::Free;
            if (currentSlot == e.slot)
                currentSlot = -1;
        }
    }

    if (currentSlot >= 0)
    {
        auto& stream = *engine.streams[(size_t) currentSlot];
        if (stream.getFailedGeneration() == slotStates[currentSlot].generation)
        {
            setStatus ("Can't play " + stream.getErrorText());
            palisade::PadCommand c;
            c.type = palisade::PadCommand::StopSlot;
            c.slot = currentSlot;
            c.fadeSeconds = kFailFade;
            engine.post (c);
            slotStates[currentSlot].state = SlotState::Releasing;
            currentSlot = -1;
            if (playing)
            {
                postMaster (false);
                playing = false;
                if (onStatus)
                    onStatus();
            }
            return;
        }
    }

    // The drone was started again while the engine was finishing a stop that took
    // the sounding key with it: give it its key back so the start is heard.
    if (masterStopped && playing && currentSlot < 0)
        playKey (key, engine.masterLevel.load() > 0.0f ? kKeyFade : 0.01f);
}

std::vector<juce::File> DronePad::defaultFolderCandidates (const juce::File& userDataFolder)
{
    return {
        userDataFolder.getChildFile ("Drone Pads"),
        juce::File ("/Library/Application Support/Tavolin").getChildFile ("Drone Pads"),
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Palisade/DRONE PADS"),
    };
}

juce::File DronePad::chooseFolder (const juce::String& stored, const juce::File& userDataFolder,
                                   const std::vector<juce::File>& candidates)
{
    const auto hasPads = [] (const juce::File& f) { return f.isDirectory() && palisade::scanPadSet (f).getNumKeys() > 0; };

    juce::File chosen;
    if (stored.isNotEmpty() && juce::File::isAbsolutePath (stored))
        chosen = juce::File (stored);
    if (chosen != juce::File() && hasPads (chosen))
        return chosen;
    if (chosen == juce::File() || ! chosen.isDirectory())
        chosen = userDataFolder.getChildFile ("Drone Pads");
    for (const auto& candidate : candidates)
        if (hasPads (candidate))
            return candidate;
    return chosen;
}

void DronePad::restoreSettings (const palisade::PadSettings& stored, const juce::File& userDataFolder,
                                const std::vector<juce::File>& candidates)
{
    defaultUserData = userDataFolder;
    defaultCandidates = candidates;
    setFolder (chooseFolder (stored.folder, userDataFolder, candidates));
    if (juce::File::isAbsolutePath (stored.folder))
        keptFolder = stored.folder;
    changeKey (juce::jlimit (0, 11, stored.key));
    if (onStatus)
        onStatus();
    setVolume ((float) stored.volumeDb);
    setLowCut ((float) stored.lowCutHz);
    setHighCut ((float) stored.highCutHz);
}

palisade::PadSettings DronePad::currentSettings() const
{
    palisade::PadSettings out;
    out.folder = folderToKeep();
    out.key = key;
    out.volumeDb = volumeDb;
    out.lowCutHz = lowCutHz.load();
    out.highCutHz = highCutHz.load();
    return out;
}
