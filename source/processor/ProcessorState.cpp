// The host state chunk: the parameter tree as XML with the program, the sound paths,
// focus, transpose, song state and morphs.
//
// Either function may be called on any thread. The parameter tree and the atomic
// members are safe to touch from anywhere; the program state (location, name, stored
// flag, song state) belongs to the message thread, so a restore off it leaves that part,
// like every sound load, to the asynchronous update (see takeOverRestore). Readers off
// the message thread take the program state under pathsLock, which its writers hold.
#include "processor/PluginProcessor.h"

#include "files/GuardedXml.h"
#include "files/TextNumbers.h"
#include "processor/ProgramStore.h"
#include "processor/SoundSlots.h"

#include <cmath>
#include <set>

namespace
{
const char* const pathProperties[5] = { "pianoPath", "pianoPath_B", "samplePath", "samplePath_B", "samplePath_C" };

bool onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}

bool isFiniteNumber (const juce::String& text)
{
    const auto v = textnumbers::leadingNumber (text);
    return v.has_value() && std::isfinite ((float) *v);
}

// An integer property; absent, not a number or beyond an int: the default.
int intProperty (const juce::XmlElement& xml, const char* name, int fallback)
{
    return textnumbers::leadingInt (xml.getStringAttribute (name)).value_or (fallback);
}

// The framework's wrapping of a state chunk (a magic number, the text's length, the
// UTF-8 text), unwrapped here so that the text reaches the guarded reader and is bounded
// before it is converted.
std::unique_ptr<juce::XmlElement> unwrapChunk (const void* data, int size)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return nullptr;
    return guardedxml::parse (juce::addBytesToPointer (data, 8), (size_t) juce::jmin (size - 8, length));
}
} // namespace

void CorradoProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto state = apvts.copyState();

    ProgramLocation location;
    juce::String name;
    bool stored, mode;
    int song;
    juce::String paths[5];
    {
        const juce::ScopedLock sl (pathsLock);
        // A restore whose program state the message thread has not taken over yet is
        // what the instance is about to be.
        const bool pending = restore.programPending;
        location = pending ? restore.location : currentLocation;
        name = pending ? restore.name : programName;
        stored = pending ? restore.stored : programStored;
        mode = pending ? restore.songMode : songMode;
        song = pending ? restore.songIndex : songIndex;
        // The sounds asked for, loaded or not yet: a restore not yet taken over, a load
        // pending, running or parked, or one that failed (a library on a drive that is
        // not mounted) keeps its assignment.
        for (int i = 0; i < 5; ++i)
            paths[i] = restore.soundsPending && restore.paths[i].isNotEmpty() ? restore.paths[i] : chosenPath (i);
    }

    state.setProperty ("programIndex", location.flatIndex(), nullptr);
    state.setProperty ("programName", name, nullptr);
    state.setProperty ("programEdited", programEdited.load(), nullptr);
    state.setProperty ("programStored", stored, nullptr);

    // Every earlier morph child goes, whatever its letter case: only one may be read back.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).getType().toString().equalsIgnoreCase ("MORPHS"))
            state.removeChild (i, nullptr);
    juce::XmlElement morphs ("MORPHS");
    writeMorphs (morphs);
    state.appendChild (juce::ValueTree::fromXml (morphs), nullptr);

    for (int i = 0; i < 5; ++i)
        state.setProperty (pathProperties[i], paths[i], nullptr);

    state.setProperty ("focus0", focusedLayer[0].load(), nullptr);
    state.setProperty ("focus1", focusedLayer[1].load(), nullptr);
    state.setProperty ("focus2", focusedLayer[2].load(), nullptr);
    state.setProperty ("fxFocus", fxFocus.load(), nullptr);
    state.setProperty ("transpose", transpose.load(), nullptr);
    state.setProperty ("songMode", mode, nullptr);
    state.setProperty ("songIndex", song, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destination);
}

void CorradoProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = unwrapChunk (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;
    const bool messageThread = onMessageThread();

    // The parked switch ends at once, so that it can never be applied over the restored
    // values; stopping its loaders needs the message thread.
    bool stopped[5] {}, dropped[5] {};
    detachDeferred (stopped, dropped);
    if (messageThread)
        stopDroppedLoaders (stopped, dropped);

    // The tree the parameters come from. A value that is not a finite number counts as
    // absent, and an absent parameter goes to its default (the framework would keep
    // its present value). Of several entries for one id the first stays, the one the
    // framework takes, so that a state saved again holds each parameter once.
    juce::XmlElement tree (*xml);
    tree.setTagName (apvts.state.getType().toString());
    std::set<juce::String> given;
    for (int i = 0; i < tree.getNumChildElements();)
    {
        auto* child = tree.getChildElement (i);
        if (! child->hasTagName ("PARAM"))
        {
            ++i;
            continue;
        }
        const auto id = child->getStringAttribute ("id");
        if (! isFiniteNumber (child->getStringAttribute ("value")) || given.count (id) != 0)
        {
            tree.removeChildElement (child, true);
            continue;
        }
        given.insert (id);
        ++i;
    }
    for (auto* param : paramList)
    {
        if (given.count (param->getParameterID()) != 0)
            continue;
        auto* child = tree.createNewChildElement ("PARAM");
        child->setAttribute ("id", param->getParameterID());
        child->setAttribute ("value", (double) param->convertFrom0to1 (param->getDefaultValue()));
    }

    applyCount.fetch_add (1);
    applying.store (true);
    apvts.replaceState (juce::ValueTree::fromXml (tree));
    applying.store (false);
    applyCount.fetch_add (1);

    Restore r;
    r.location = ProgramLocation::fromFlatIndex (intProperty (*xml, "programIndex", 0));
    r.name = xml->getStringAttribute ("programName", "Init");
    r.stored = xml->getBoolAttribute ("programStored", false);
    programEdited.store (xml->getBoolAttribute ("programEdited", false));

    readMorphs (ProgramStore::firstChildNamedIgnoringCase (*xml, "MORPHS"));

    focusedLayer[0].store (intProperty (*xml, "focus0", 0) > 0 ? 1 : 0);
    focusedLayer[1].store (intProperty (*xml, "focus1", 0) > 0 ? 1 : 0);
    focusedLayer[2].store (juce::jlimit (0, 2, intProperty (*xml, "focus2", 0)));
    transpose.store (juce::jlimit (-12, 12, intProperty (*xml, "transpose", 0)));
    r.songMode = xml->getBoolAttribute ("songMode", false);
    r.songIndex = intProperty (*xml, "songIndex", -1);
    fxFocus.store (juce::jlimit (0, 3, intProperty (*xml, "fxFocus", 0)));

    bool anySound = false;
    for (int i = 0; i < 5; ++i)
    {
        const auto s = xml->getStringAttribute (pathProperties[i]);
        if (! (s.startsWithChar ('/') || s.startsWithChar ('~')))
            continue;
        if (i == 0)
            r.pianoAGiven = true;
        const auto f = migratedPath (s);
        const juce::ScopedLock sl (pathsLock);
        if (! f.equalsIgnoreCase (soundslots::path (*this, i)))
        {
            r.paths[i] = f;
            anySound = true;
        }
    }

    {
        const juce::ScopedLock sl (pathsLock);
        // What an earlier restore still had to do for the message thread is replaced,
        // except the loaders it left to stop.
        for (int i = 0; i < 5; ++i)
        {
            r.stopLoaders[i] = ! messageThread && (stopped[i] || (restore.programPending && restore.stopLoaders[i]));
            r.droppedParked[i] = ! messageThread && (dropped[i] || (restore.programPending && restore.droppedParked[i]));
        }
        r.soundsPending = anySound;
        if (messageThread)
        {
            currentLocation = r.location;
            programName = r.name;
            programStored = r.stored;
            // A restore reads no program file: what it names is shown as the state has it,
            // never as the file of a slot chosen before.
            slotUnreadable = false;
            songMode = r.songMode;
            songIndex = r.songIndex;
            r.programPending = false;
        }
        else
        {
            r.programPending = true;
        }
        restore = std::move (r);
    }
    if (messageThread && restore.pianoAGiven)
        pianoLoadStarted = true;
    triggerAsyncUpdate();
}

void CorradoProcessor::takeOverRestore()
{
    Restore r;
    {
        const juce::ScopedLock sl (pathsLock);
        r = restore;
        restore.programPending = false;
        restore.soundsPending = false;
        for (int i = 0; i < 5; ++i)
        {
            restore.paths[i] = {};
            restore.stopLoaders[i] = restore.droppedParked[i] = false;
        }
        if (r.programPending)
        {
            currentLocation = r.location;
            programName = r.name;
            programStored = r.stored;
            slotUnreadable = false;
            songMode = r.songMode;
            songIndex = r.songIndex;
        }
    }
    if (r.programPending)
    {
        stopDroppedLoaders (r.stopLoaders, r.droppedParked);
        if (r.pianoAGiven)
            pianoLoadStarted = true;
    }
    if (! r.soundsPending)
        return;
    for (int i = 0; i < 5; ++i)
    {
        if (r.paths[i].isEmpty())
            continue;
        // A plain load takes its layer out of a parked switch.
        startSlotLoad (i, juce::File (r.paths[i]), false);
    }
}
