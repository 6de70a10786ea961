// The 33 ms refresh: the window follows the processor, repainting only what changed.
#include "editor/CorradoEditor.h"

#include "editor/look/FlatColours.h"
#include "engines/synth/SynthEngine.h"
#include "panel/stage/MorphMarks.h"
#include "panel/stage/VavovPanel.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramStore.h"
#include "processor/SongStore.h"

namespace
{
// The ids whose values decide the keyboard-zone map, in signature order.
constexpr const char* layerIds[18] = { "pianoOn",    "organOn",      "synthOn",      "split",        "pianoZone",
                                       "pianoZone_B", "organZone",   "organZone_B",  "synthZone",    "synthZone_B",
                                       "synthZone_C", "pianoLayer",  "pianoLayer_B", "organLayer",   "organLayer_B",
                                       "synthLayer",  "synthLayer_B", "synthLayer_C" };

float load (const std::atomic<float>* v) { return v != nullptr ? v->load (std::memory_order_relaxed) : 0.0f; }

void setFillIfChanged (juce::TextButton& key, juce::Colour fill, juce::Colour textColour)
{
    if (key.findColour (juce::TextButton::buttonColourId) == fill)
        return;
    key.setColour (juce::TextButton::buttonColourId, fill);
    key.setColour (juce::TextButton::textColourOffId, textColour);
}
} // namespace

void CorradoEditor::resolveRefreshValues()
{
    auto& tree = processorRef.apvts;
    for (int i = 0; i < 18; ++i)
        layerValues[i] = tree.getRawParameterValue (layerIds[i]);
    static const char* const suffixes[3] = { "", "_B", "_C" };
    for (int l = 0; l < 3; ++l)
    {
        waveValues[l] = tree.getRawParameterValue (juce::String ("wave") + suffixes[l]);
        lfoSyncValues[l] = tree.getRawParameterValue (juce::String ("lfoSync") + suffixes[l]);
        for (int s = 0; s < 3; ++s)
            layerSwitchValues[s][l] = tree.getRawParameterValue (CorradoProcessor::layerSwitchId (s, l));
    }
    rotOnValue = tree.getRawParameterValue ("rotOn");
}

juce::String CorradoEditor::currentLayerSignature() const
{
    juce::String signature;
    for (auto* v : layerValues)
    {
        if (v != nullptr)
            signature << juce::String ((double) v->load (std::memory_order_relaxed));
        signature << ",";
    }
    return signature;
}

void CorradoEditor::timerCallback()
{
    using L = CorradoLookAndFeel;
    auto& p = processorRef;

    // A key let go while a menu or a box had the keys ends its note now.
    keyboard.releaseKeysLetGo();

    // 0. After a switch of window mode the desktop may take the new size only after the
    // switch painted: the whole window is painted again on the next ticks, so no part of
    // it stays as the desktop left it.
    if (wholeRepaintTicks > 0)
    {
        --wholeRepaintTicks;
        repaint();
    }

    // 1. Rotor indicators: only while the flat window shows them, and only when a rotor
    // moved or the speaker was switched, so a still window repaints nothing.
    if (panel == nullptr)
    {
        const float horn = p.hornAngle.load (std::memory_order_relaxed);
        const float drum = p.drumAngle.load (std::memory_order_relaxed);
        const bool rotorOn = load (rotOnValue) > 0.5f;
        if (horn != shownHornAngle || drum != shownDrumAngle || rotorOn != shownRotorOn)
        {
            shownHornAngle = horn;
            shownDrumAngle = drum;
            shownRotorOn = rotorOn;
            repaint (rotorArea.getIntersection (getLocalBounds()));
        }
    }

    // 2. Keyboard-zone map.
    bool layersMoved = false;
    for (int i = 0; i < 18; ++i)
    {
        const float v = load (layerValues[i]);
        if (v != shownLayerValues[i])
        {
            shownLayerValues[i] = v;
            layersMoved = true;
        }
    }
    if (layersMoved)
    {
        auto signature = currentLayerSignature();
        if (signature != layerSignature)
        {
            layerSignature = std::move (signature);
            repaint (zoneArea);
        }
    }

    const int synthLayer = juce::jlimit (0, 2, p.focusedLayer[2].load());

    // 3. The SHAPE caption names what the focused layer's wave shapes.
    const int wave = (int) load (waveValues[synthLayer]);
    if (wave != shownWave)
    {
        shownWave = wave;
        const juce::String caption = wave >= 0 && wave <= 6 ? synth::shapeName (wave) : "Shape";
        shape.caption.setText (caption.toUpperCase(), juce::dontSendNotification);
    }

    // 4. Section screens.
    updateScreens();

    // 5. Layer keys: lit in the section colour when on and focused, dimmer when only on.
    const juce::Colour sectionColours[3] = { L::organ, L::accent, L::synth };
    for (int s = 0; s < 3; ++s)
        for (int l = 0; l < (s == 2 ? 3 : 2); ++l)
        {
            const bool on = load (layerSwitchValues[s][l]) > 0.5f;
            const bool focused = p.focusedLayer[s].load() == l;
            const auto fill = on ? (focused ? sectionColours[s] : sectionColours[s].withAlpha ((juce::uint8) 0x73))
                                 : L::panelEdge;
            setFillIfChanged (layerKeys[s][l], fill, on && focused ? juce::Colours::black : L::text);
        }

    // 6. Free LFO rate or note division.
    if (panel == nullptr)
    {
        const bool synced = load (lfoSyncValues[synthLayer]) > 0.5f;
        lfoRate.slider.setVisible (! synced);
        lfoDiv.slider.setVisible (synced);
    }

    // 7. Tap-tempo key.
    const int bpm = juce::roundToInt (p.currentBpm.load());
    const bool following = p.followingHost.load();
    if (bpm != shownBpm || following != shownFollowingHost)
    {
        shownBpm = bpm;
        shownFollowingHost = following;
        juce::String tapText = "Tap  " + juce::String (bpm) + " BPM";
        if (following)
            tapText << " (DAW)";
        // The key repaints itself when its text changes.
        tapButton.setButtonText (tapText);
    }

    // 8. Program key. In song mode the song list may change under it, so it is read each tick.
    const bool edited = p.programEdited.load();
    if (p.songMode || ! programKeyShown || p.currentLocation != shownLocation || p.programName != shownProgramName
        || edited != shownEdited || p.programStored != shownStored || p.songMode != shownSongMode
        || p.slotUnreadable != shownUnreadableSlot)
    {
        shownUnreadableSlot = p.slotUnreadable;
        programKeyShown = true;
        shownLocation = p.currentLocation;
        shownProgramName = p.programName;
        shownEdited = edited;
        shownStored = p.programStored;
        shownSongMode = p.songMode;

        const auto label = p.currentLocation.label();
        const auto name = ProgramStore::shownName (p.programName, p.programStored, p.slotUnreadable);
        juce::String keyText = label + "  " + name + (edited ? " *" : "");

        if (p.songMode)
        {
            const int song = p.getSongIndex();
            if (song >= 0)
            {
                // The list is read again; a song the file no longer holds shows the program.
                const auto songs = SongStore::load();
                if (song < (int) songs.size())
                    keyText = juce::String (song + 1) + "/" + juce::String ((int) songs.size()) + "  "
                            + songs[(size_t) song].name + "   " + label + (edited ? " *" : "");
            }
        }

        const juce::String tip = p.songMode
                                     ? "Song mode: the arrows step through the song list. Click: programs, songs, store, rename"
                                     : "Programs: choose, store, rename; the song list";
        if (tip != programButton.getTooltip())
            programButton.setTooltip (tip);
        programButton.setButtonText (keyText);
    }

    // 9. Morph keys: the source being recorded blinks, a source with targets is green.
    const juce::uint32 now = seams.now ? seams.now() : juce::Time::getMillisecondCounter();
    const bool oddPhase = ((now / 250) & 1) != 0;
    const int recording = p.morphEditSource;
    for (int s = 0; s < 3; ++s)
    {
        const bool hasTargets = p.morphCount[s].load() > 0;
        juce::Colour fill = L::panelEdge;
        if (! oddPhase)
            fill = s == recording ? L::accent : hasTargets ? juce::Colour (flatcolours::morphKeyWithTargets) : L::panelEdge;
        else if (s != recording && hasTargets)
            fill = juce::Colour (flatcolours::morphKeyWithTargets);
        if (morphKeys[s].findColour (juce::TextButton::buttonColourId) != fill)
            morphKeys[s].setColour (juce::TextButton::buttonColourId, fill);
    }

    // 10. Morph marks on the flat knobs.
    if (panel == nullptr)
        updateMorphMarks (*this, p);

    // 11. New sound lists, sound folders searched only in part, and stored files found unreadable.
    // Opening the program menu reads the stored files: a notice about them waits until the
    // menu has closed, or it would open underneath it (a menu stays above every window).
    followSoundWalks();
    if (openMenus == 0)
    {
        tellCutShortFolders();
        tellUnreadableFiles();
    }
}
