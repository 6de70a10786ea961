// The processor's message-thread housekeeping: the 100 ms timer, the asynchronous
// update of a parked program switch, and the parameter tree's callback.
#include "processor/PluginProcessor.h"

#include "processor/SongStore.h"

namespace
{
// The parameter callback runs on whatever thread changed the parameter; only the
// message thread may touch the learn and morph bookkeeping.
bool onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}
} // namespace

void CorradoProcessor::timerCallback()
{
    // Every tick, learning or not, so the ring never holds stale events.
    pollMidiLearn();

    freeRetired();

    applyDeferredIfReady();

    // Of several program changes within one tick only the last is carried out.
    const int change = pendingProgramChange.exchange (-1);
    if (change >= 0)
    {
        if (songMode && ! SongStore::load().empty())
            selectSong (change);
        else
            // A change above 63 reaches into the following banks; past the last
            // program it selects the last one.
            selectProgram (ProgramLocation::fromFlatIndex (currentLocation.bank * 64 + change));
    }

    // The first piano, about 300 ms after construction, when nothing else (a restored
    // host state, the user) has started loading one for layer A.
    if (pianoLoadStarted)
        return;
    if (startupTicks++ < 2)
        return;
    // A library that takes long to walk is not waited for beyond a moment: a later tick
    // takes the list once its walk has ended.
    juce::Array<juce::File> pianos;
    if (! pianosWithin (startupTicks == 3 ? 250 : 0, pianos))
        return;
    pianoLoadStarted = true;
    if (pianos.isEmpty())
    {
        const juce::ScopedLock sl (pathsLock);
        pianoStatus[0].message = "No piano loaded. Click the screen or drop a .npno file here.";
        return;
    }
    std::unique_ptr<PianoData> withdrawn;
    {
        // A parked switch must not wait for a piano A that this load replaces.
        const juce::ScopedLock sl (pathsLock);
        if (deferred.active)
        {
            deferred.pending[0] = false;
            withdrawn = std::move (deferred.pianos[0]);
        }
    }
    withdrawn.reset();
    startPianoLoad (pianos.getReference (0), 0, false);
    applyDeferredIfReady();
}

void CorradoProcessor::handleAsyncUpdate()
{
    applyDeferredIfReady();
}

void CorradoProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // After the raw value was stored: the audio thread's next pass reads it.
    rawChangeCount.fetch_add (1, std::memory_order_release);
    // Changes that a bulk change or the end of a morph recording makes themselves.
    if (applying.load() || finishingMorph.load())
        return;

    // The thread is asked first: off the message thread nothing below but the edited
    // flag may be read or written.
    const bool messageThread = onMessageThread();

    if (messageThread && learnMode.load())
    {
        const int i = paramIds.indexOf (parameterID);
        if (i >= 0 && i != learnTarget)
        {
            learnTarget = i;
            learnChannel = -1;
            learnCc = -1;
            learnTime = -1.0;
            learnValues.clear();
            learnValues.minimiseStorageOverheads();

            juce::String status = paramList.getUnchecked (i)->getName (64);
            int lastCc = -1;
            for (const auto& a : getMidiAssignments())
                if (a.paramIndex == i)
                    lastCc = a.cc;
            if (lastCc >= 0)
                status << " (now CC " << lastCc << ")";
            learnStatus = status + ": move a knob or press a button on your controller.";
        }
    }

    // The master volume is a performance control, not part of a program.
    if (parameterID == "volume")
        return;

    programEdited.store (true);

    if (messageThread && morphEditSource >= 0)
    {
        const int i = paramIds.indexOf (parameterID);
        if (i >= 0 && morphable[(size_t) i])
            setMorphTarget (morphEditSource, i, paramList.getUnchecked (i)->convertTo0to1 (newValue));
    }
}
