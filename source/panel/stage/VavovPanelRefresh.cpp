// The panel's 50 ms poll and its own mouse handling (program display and logo).
#include "panel/stage/VavovPanel.h"

#include "panel/hw/HwButton.h"
#include "panel/hw/HwLedList.h"
#include "panel/hw/HwSliders.h"
#include "panel/stage/MorphMarks.h"
#include "panel/stage/VavovPanelDetail.h"
#include "processor/PluginProcessor.h"
#include "processor/SongStore.h"

namespace
{
float valueOf (CorradoProcessor& p, const juce::String& id)
{
    const auto* raw = p.apvts.getRawParameterValue (id);
    return raw != nullptr ? raw->load() : 0.0f;
}

// The logo box at the top right; its right and bottom edges still count.
const juce::Rectangle<int> logoBox { 1380, 1, 212, 20 };
} // namespace

void VavovPanel::tick()
{
    // The rotors turn all the time; the hook-driven LEDs follow the processor.
    repaint (rotorDisplay);
    for (auto* list : ledLists)
        list->repaint();
    for (auto* key : ledKeys)
        key->repaint();

    updateMorphMarks (*this, processor);

    for (const auto& swap : clockSwaps)
    {
        const bool synced = valueOf (processor, processor.focusedId (swap.syncId)) > 0.5f;
        swap.rateKnob->setVisible (! synced);
        swap.divisionKnob->setVisible (synced);
    }

    const int set = vavovpanel::detail::editedSet (processor.fxFocus.load(), processor.focusedLayer[1].load(),
                                                   processor.focusedLayer[2].load());
    if (const juce::String name (CorradoProcessor::fxSetName (set)); name != shownSetName)
    {
        shownSetName = name;
        repaint (editingHeader);
    }

    auto tempo = vavovpanel::detail::tempoNumber (processor.currentBpm.load());
    if (processor.followingHost.load())
        tempo << "D";
    if (tempo != tempoText)
    {
        tempoText = tempo;
        repaint (tempoDisplay);
    }

    // One read of the song list for the whole tick (the slot LEDs use it until the next).
    const auto songs = SongStore::load();
    songView = readSongs (songs);
    const int index = songView.index;
    if (index != lastSongIndex || songView.list != lastSongList)
    {
        if (index >= 0)
            songPage = index / 8;
        else if (! songView.list)
            songPage = 0;
        lastSongIndex = index;
        lastSongList = songView.list;
        repaint (pageCaption);
    }
    songPage = vavovpanel::detail::clampedSongPage (songPage, songView.count);

    // Everything the program and split displays show, folded into one text, so an idle
    // panel costs one comparison here.
    juce::String signature ("song");
    signature << index;
    if (songView.list)
        signature << "k";
    if (index >= 0)
        signature << songs[(size_t) index].name;
    signature << processor.getStatus().name;
    {
        const int layer = juce::jlimit (0, 2, processor.focusedLayer[2].load());
        const juce::ScopedLock lock (processor.pathsLock);
        signature << processor.sampleStatus[(size_t) layer].name;
    }
    signature << processor.currentLocation.label() << processor.programName;
    if (processor.programEdited.load())
        signature << "*";
    if (processor.programStored)
        signature << "s";
    static const juce::StringArray shownIds { "organOn", "pianoOn", "synthOn", "organModel", "wave",
                                              "split", "organZone", "pianoZone", "synthZone" };
    for (const auto& id : shownIds)
        signature << "," << valueOf (processor, processor.focusedId (id));
    for (int section = 0; section < 3; ++section)
        signature << "f" << processor.focusedLayer[section].load();
    if (signature != displaySignature)
    {
        displaySignature = signature;
        repaint (programDisplay);
        repaint (splitDisplay);
    }
}

void VavovPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    if (programDisplay.contains (at) && onProgramScreen)
        onProgramScreen (localAreaToGlobal (programDisplay));
    else if (at.x >= logoBox.getX() && at.x <= logoBox.getRight() - 1 && at.y >= logoBox.getY()
             && at.y <= logoBox.getBottom() - 1 && onLogo)
        onLogo (localAreaToGlobal (logoBox));
}
