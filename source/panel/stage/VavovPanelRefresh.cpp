// The panel's 50 ms poll and its own mouse handling (program display and logo).
#include "panel/stage/VavovPanel.h"

#include "panel/hw/HwButton.h"
#include "panel/hw/HwLedList.h"
#include "panel/hw/HwSliders.h"
#include "panel/stage/MorphMarks.h"
#include "panel/stage/VavovPanelDetail.h"
#include "processor/PluginProcessor.h"
#include "processor/SongStore.h"

#include <cmath>

namespace
{
// The logo box at the top right; its right and bottom edges still count.
const juce::Rectangle<int> logoBox { 1380, 1, 212, 20 };
} // namespace

VavovPanel::DisplayInputs VavovPanel::readDisplayInputs (const std::vector<Song>& songs) const
{
    DisplayInputs in;
    in.songIndex = songView.index;
    in.songList = songView.list;
    if (in.songIndex >= 0)
        in.songName = songs[(size_t) in.songIndex].name;
    in.pianoName = processor.getStatus().name;
    {
        const int layer = juce::jlimit (0, 2, processor.focusedLayer[2].load());
        const juce::ScopedLock lock (processor.pathsLock);
        in.sampleName = processor.sampleStatus[(size_t) layer].name;
    }
    in.location = processor.currentLocation;
    in.programName = processor.programName;
    in.edited = processor.programEdited.load();
    in.stored = processor.programStored;
    in.unreadable = processor.slotUnreadable;
    jassert (shownValues.size() == in.values.size());
    for (size_t i = 0; i < in.values.size(); ++i)
        in.values[i] = shownValues[i]->get();
    for (size_t section = 0; section < in.focus.size(); ++section)
        in.focus[section] = processor.focusedLayer[section].load();
    return in;
}

void VavovPanel::tick()
{
    // The rotors repaint while they turn; the hook-driven LEDs when what they show moves
    // (a blinking one every 250 ms), so that they follow the processor within one tick.
    if (const RotorView rotors { processor.hornAngle.load(), processor.drumAngle.load(), rotorSwitch->get() > 0.5f };
        rotors != shownRotors)
    {
        shownRotors = rotors;
        repaint (rotorDisplay);
    }
    shownListLeds.resize (ledLists.size());
    for (size_t i = 0; i < ledLists.size(); ++i)
    {
        auto* list = ledLists[i];
        const auto lit = list->litMask();
        if (lit != shownListLeds[i] || list->items.size() > hw::LedList::maskItems)
        {
            shownListLeds[i] = lit;
            list->repaint();
        }
    }
    shownKeyLeds.resize (ledKeys.size());
    for (size_t i = 0; i < ledKeys.size(); ++i)
        if (const bool lit = ledKeys[i]->ledShown(); lit != shownKeyLeds[i])
        {
            shownKeyLeds[i] = lit;
            ledKeys[i]->repaint();
        }

    updateMorphMarks (*this, processor);

    for (size_t i = 0; i < clockSwaps.size(); ++i)
    {
        const bool synced = clockSyncs[i]->get() > 0.5f;
        clockSwaps[i].rateKnob->setVisible (! synced);
        clockSwaps[i].divisionKnob->setVisible (synced);
    }

    const int set = vavovpanel::detail::editedSet (processor.fxFocus.load(), processor.focusedLayer[1].load(),
                                                   processor.focusedLayer[2].load());
    if (const char* name = CorradoProcessor::fxSetName (set); shownSetName != name)
    {
        shownSetName = name;
        repaint (editingHeader);
    }

    // The text is built only when the rounded tempo or the host flag moved.
    const double bpm = processor.currentBpm.load();
    const bool following = processor.followingHost.load();
    if (const std::pair<long long, bool> shown ((long long) std::nearbyint (bpm), following); shown != shownTempo)
    {
        shownTempo = shown;
        auto tempo = vavovpanel::detail::tempoNumber (bpm);
        if (following)
            tempo << "D";
        if (tempo != tempoText)
        {
            tempoText = tempo;
            repaint (tempoDisplay);
        }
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
    // panel costs one comparison here; the text is built again only when one of its
    // inputs moved.
    auto inputs = readDisplayInputs (songs);
    if (inputs == displayInputs)
        return;
    juce::String signature ("song");
    signature << inputs.songIndex;
    if (inputs.songList)
        signature << "k";
    if (inputs.songIndex >= 0)
        signature << inputs.songName;
    signature << inputs.pianoName << inputs.sampleName << inputs.location.label() << inputs.programName;
    if (inputs.edited)
        signature << "*";
    if (inputs.stored)
        signature << "s";
    if (inputs.unreadable)
        signature << "u";
    for (const float value : inputs.values)
        signature << "," << value;
    for (const int layer : inputs.focus)
        signature << "f" << layer;
    displayInputs = std::move (inputs);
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
