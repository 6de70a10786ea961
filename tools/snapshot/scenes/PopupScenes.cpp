// Snapshot scenes of the window with each of its popups open.
#include "../Scenes.h"

#include "editor/CorradoEditor.h"
#include "editor/CorradoEditorDetail.h"
#include "editor/popups/ProgramMenuId.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramStore.h"
#include "processor/SongStore.h"

namespace
{
// Returns the editor's own type so that scenes can call its popup methods. Scenes change the
// processor before calling this, so the single tick already sees their state.
std::unique_ptr<CorradoEditor> openWindow (CorradoProcessor& processor)
{
    auto editor = std::make_unique<CorradoEditor> (processor);
    editor->tick();
    return editor;
}

// A short set list over a few stored programs, the second song playing.
void fillSongList (CorradoProcessor& processor)
{
    // Each program is stored at the location that a song below names: "Blues in F" points at { 0,
    // 0, 1 }, which holds "Warm Rhodes".
    const std::pair<ProgramLocation, const char*> programs[] = {
        { { 0, 0, 0 }, "Concert Grand" }, { { 0, 0, 1 }, "Warm Rhodes" }, { { 2, 4, 7 }, "Gospel Organ" } };
    for (const auto& [at, name] : programs)
    {
        juce::XmlElement program ("CorradoProgram");
        program.setAttribute ("name", name);
        ProgramStore::save (at, program);
    }
    // The last song points at { 5, 5, 5 }, where this function stores no program, and its long
    // name tests the room in the row.
    SongStore::save ({ { "Opening Ballad", { 0, 0, 0 }, -3 },
                       { "Blues in F", { 0, 0, 1 }, 0 },
                       { "Sunday Shout", { 2, 4, 7 }, 2 },
                       { "Encore (new arrangement with a long name)", { 5, 5, 5 }, 12 } });
    // Songs count from 0, so 1 is "Blues in F". The list has to be saved before a song in it is
    // selected.
    processor.selectSong (1);
}

std::unique_ptr<juce::Component> songList (CorradoProcessor& processor, const snapshot::Options&)
{
    // The songs are stored before the window is made, so it opens with them in place.
    fillSongList (processor);
    auto editor = openWindow (processor);
    // The program menu's "Edit Song List…", chosen at once.
    editor->seams.showMenu = [] (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)> done)
    {
        // Answers within the call, without opening a menu, so the choice is made before the
        // picture is taken and no message loop is needed.
        done (programEditSongs);
    };
    editor->showProgramMenu (editor->programButton.getScreenBounds());
    return editor;
}

std::unique_ptr<juce::Component> effects (CorradoProcessor& processor, const snapshot::Options&)
{
    processor.fxFocus.store (2);
    processor.focusedLayer[1].store (1);
    auto* sync = processor.apvts.getParameter ("dlySync_pB");
    // The value is normalised from 0 to 1, so 1.0 is the top of the parameter's range whatever its
    // units.
    sync->setValueNotifyingHost (1.0f);
    auto editor = openWindow (processor);
    editor->showEffects();
    return editor;
}

std::unique_ptr<juce::Component> controllers (CorradoProcessor& processor, const snapshot::Options&)
{
    // Layers count from 0, so 2 is layer C, the one whose wheelVib_C is set next.
    processor.focusedLayer[2].store (2);
    processor.apvts.getParameter ("wheelVib_C")->setValueNotifyingHost (0.4f);
    auto editor = openWindow (processor);
    // These bounds are relative to the button's parent, while the program menu above is given
    // screen coordinates.
    editor->showSynthControllers (editor->controllersButton.getBounds());
    return editor;
}

std::unique_ptr<juce::Component> about (CorradoProcessor& processor, const snapshot::Options&)
{
    auto editor = openWindow (processor);
    editor->showAbout (editor->logoSpot->getBounds());
    return editor;
}

// These objects exist for their constructors, which add the scenes before main runs. The first
// text is both the --scene name and the start of the PNG's name.
const snapshot::Registration songListScene { "popup-song-list", "the window with the song-list editor open", songList };
const snapshot::Registration effectsScene { "popup-effects", "the window with the effects editor open on piano B", effects };
const snapshot::Registration controllersScene { "popup-controllers", "the window with controller routing open on synth C", controllers };
const snapshot::Registration aboutScene { "popup-about", "the window with the About box open", about };
} // namespace
