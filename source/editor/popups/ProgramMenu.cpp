// The program menu: building it, acting on its items, and program stepping.
#include "editor/popups/ProgramMenu.h"

#include "editor/popups/PresetRecall.h"
#include "processor/ProgramStore.h"

namespace
{
juce::String ellipsis() { return juce::String::fromUTF8 ("\xe2\x80\xa6"); } // U+2026

// Bank 0 gives "A" and bank 7 gives "H".
juce::String bankLetter (int bank) { return juce::String::charToString ((juce::juce_wchar) ('A' + bank)); }

void addSongList (juce::PopupMenu& menu, const ProgramMenuState& state)
{
    juce::PopupMenu songs;
    // Only as many songs are listed as there are ids from programSongFirst to programSongLast. A
    // further song would get an id the handler does not take for a song.
    const int shown = juce::jmin ((int) state.songs.size(), programSongLast - programSongFirst + 1);
    for (int i = 0; i < shown; ++i)
        songs.addItem (programSongFirst + i, songItemText (i, state.songs[(size_t) i]), true, i == state.currentSong);
    // The item is disabled, so it only informs and cannot be chosen.
    if (state.songs.empty())
        songs.addItem (programNoSongs, "No songs yet", false);
    songs.addSeparator();
    songs.addItem (programAddSong, "Add Current Program as a Song" + ellipsis());
    songs.addItem (programEditSongs, "Edit Song List" + ellipsis());
    songs.addItem (programSongMode, "Song Mode (step keys and Program Change follow the list)", true, state.songMode);
    menu.addSubMenu ("Song List", songs, true, nullptr, state.currentSong >= 0);
}

// Lists 8 banks of 8 pages of 8 slots. Empty slots stay selectable, and the bank, page and slot of
// the current location are ticked.
void addBanks (juce::PopupMenu& menu, const ProgramMenuState& state)
{
    const auto& here = state.location;
    for (int b = 0; b < 8; ++b)
    {
        juce::PopupMenu bank;
        bool bankUsed = false;
        for (int p = 0; p < 8; ++p)
        {
            juce::PopupMenu page;
            bool pageUsed = false;
            for (int s = 0; s < 8; ++s)
            {
                const ProgramLocation at { b, p, s };
                const auto found = state.names.find ((unsigned int) at.flatIndex());
                const bool used = found != state.names.end();
                pageUsed = pageUsed || used;
                // The id is the flat index plus one, since a menu returns 0 when it is dismissed:
                // flat index 0 becomes id 1, and the handler takes the one off again.
                page.addItem (at.flatIndex() + 1, at.label() + "   " + (used ? found->second : juce::String ("- empty -")),
                              true, at == here);
            }
            bankUsed = bankUsed || pageUsed;
            bank.addSubMenu ("Page " + juce::String (p + 1) + (pageUsed ? "" : "  (empty)"), page, true, nullptr,
                             b == here.bank && p == here.page);
        }
        menu.addSubMenu ("Bank " + bankLetter (b) + (bankUsed ? "" : "  (empty)"), bank, true, nullptr, b == here.bank);
    }
}

// A preset at the top of its bundle, outside every folder: the listing names its folder
// by the whole entry then.
bool atBundleRoot (const bundlepresets::Preset& preset)
{
    return preset.folder.isEmpty() || preset.folder == preset.entry;
}

// Up to 40 presets a bank lists them all; more are grouped in a submenu per folder,
// with those outside any folder standing directly in the bank's menu.
juce::PopupMenu bankMenu (const bundlepresets::Bank& bank, int& number)
{
    constexpr size_t ungroupedMost = 40;
    juce::PopupMenu menu;
    if (bank.presets.size() <= ungroupedMost)
    {
        // The number goes on from bank to bank, as it is passed by reference. If the first bank
        // has 3 presets they take offsets 0 to 2, and the second bank starts at 3.
        for (const auto& preset : bank.presets)
            menu.addItem (programPresetFirst + number++, preset.name);
        return menu;
    }
    juce::String folder;
    juce::PopupMenu group;
    // Adds the folder gathered so far as a submenu and starts an empty one. With no folder open it
    // adds nothing.
    auto closeGroup = [&]
    {
        if (folder.isNotEmpty() && group.getNumItems() > 0)
            menu.addSubMenu (folder, group);
        group = {};
    };
    for (const auto& preset : bank.presets)
    {
        // The number advances for each preset in listing order, grouped or not, because
        // captureProgramMenu() lines the presets up in that order and the handler uses the offset
        // as an index.
        const int id = programPresetFirst + number++;
        // A preset outside the folders ends the open group first, which keeps the menu in listing
        // order. If the same folder comes again later, it gets a second submenu.
        if (atBundleRoot (preset))
        {
            closeGroup();
            folder = {};
            menu.addItem (id, preset.name);
            continue;
        }
        // Only neighbours are compared, so one submenu per folder needs the presets of a folder to
        // stand together in the listing.
        if (preset.folder != folder)
        {
            closeGroup();
            folder = preset.folder;
        }
        group.addItem (id, preset.name);
    }
    // The last folder has no preset after it to close it.
    closeGroup();
    return menu;
}

void addPresets (juce::PopupMenu& menu, const ProgramMenuState& state)
{
    if (state.banks.empty())
        return;
    menu.addSeparator();
    juce::PopupMenu banks;
    int number = 0;
    for (const auto& bank : state.banks)
        banks.addSubMenu (bank.name, bankMenu (bank, number));
    menu.addSubMenu ("Presets from Vavov 4 Bundles", banks);
    // Available only while a preset is the current program and has not been stored in a slot.
    menu.addItem (programPresetInfo, "About This Preset...", state.presetSource.isNotEmpty() && ! state.programStored);
}

void confirmDelete (const ProgramMenuCapture& capture, const MenuContext& context)
{
    const auto opened = capture.opened;
    // The confirmation names the program in the slot that is deleted, which is the slot
    // of the moment the menu opened.
    const auto found = capture.names.find ((unsigned int) opened.flatIndex());
    // A slot without an entry in the names falls back to the name of the current program.
    const auto name = found != capture.names.end() ? found->second : context.processor->programName;
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::WarningIcon)
                       .withTitle ("Delete " + opened.label() + "?")
                       .withMessage ("\"" + name + "\" will be deleted. This can't be undone.")
                       .withButton ("Delete")
                       .withButton ("Cancel")
                       .withAssociatedComponent (context.window.getComponent());
    if (! context.seams.showMessageBox)
        return;
    // The callback takes its own copies of the context and the location, as it may run after this
    // function has returned.
    context.seams.showMessageBox (options, [context, opened] (int result)
    {
        // Anything but result 1 leaves the file alone. The window may have closed while the box
        // was open, so the context is checked again before the processor is touched.
        if (result != 1 || ! context.alive())
            return;
        if (! ProgramStore::fileFor (opened).deleteFile())
            return;
        // The user may have gone to another slot while the box was open. The stored flag then
        // describes that slot and must not be cleared.
        if (context.processor->currentLocation == opened)
            setProgramStored (*context.processor, false);
    });
}

void addAsSong (const MenuContext& context)
{
    auto& p = *context.processor;
    const auto initial = p.programName.isNotEmpty() ? p.programName : p.currentLocation.label();
    if (! context.seams.askName)
        return;
    context.seams.askName ("Add to the song list", initial, nullptr, [context] (const juce::String& text)
    {
        // A negative index means the song was not added. The alive() test stands first so that the
        // processor is not reached after the window has closed.
        if (context.alive() && context.processor->addCurrentAsSong (text) < 0)
            tellUser (context, juce::MessageBoxIconType::WarningIcon, songNotAdded.title, songNotAdded.message);
    });
}
} // namespace

// The number shown counts from 1. A song at index 0 with a transpose of 2 reads "1   Name
// (label, +2)", one with -3 ends in ", -3)", and a transpose of 0 is not mentioned.
juce::String songItemText (int index, const Song& song)
{
    auto text = juce::String (index + 1) + "   " + song.name + "   (" + song.program.label();
    if (song.transpose > 0)
        text << ", +" << song.transpose;
    else if (song.transpose < 0)
        text << ", -" << -song.transpose;
    return text + ")";
}

// Gathers in one place what the menu shows, so that the functions building it work from this state
// and do not ask the processor.
ProgramMenuState readProgramMenuState (CorradoProcessor& processor, juce::uint32 now)
{
    ProgramMenuState state;
    state.names = ProgramStore::names();
    state.slotUnreadable = processor.slotUnreadable;
    state.songs = SongStore::load();
    state.currentSong = processor.getSongIndex();
    state.location = processor.currentLocation;
    state.songMode = processor.songMode;
    state.programStored = processor.programStored;
    state.presetSource = processor.presetSource;
    state.banks = bundlepresets::cachedFind (processor.presetBanks, processor.presetBanksKey, processor.presetBanksTime,
                                             processor.getSoundFolders(), now);
    return state;
}

juce::PopupMenu buildProgramMenu (const ProgramMenuState& state)
{
    juce::PopupMenu menu;
    addSongList (menu, state);
    menu.addSeparator();
    addBanks (menu, state);
    addPresets (menu, state);
    menu.addSeparator();
    addStoreItems (state.location, menu, state.names);
    menu.addItem (programInit, "Init Program (all settings to default)");
    // A file that does not read can be deleted as well as a program.
    menu.addItem (programDelete, "Delete " + state.location.label(), state.programStored || state.slotUnreadable);
    menu.addSeparator();
    menu.addItem (programShowFolder, "Show Programs Folder in Finder");
    return menu;
}

// Joins the presets of the banks into one list, in the order bankMenu() numbers them. Changing
// either order alone would make the menu recall the wrong preset.
ProgramMenuCapture captureProgramMenu (const ProgramMenuState& state)
{
    ProgramMenuCapture capture { state.names, state.location, {} };
    for (const auto& bank : state.banks)
        capture.presets.insert (capture.presets.end(), bank.presets.begin(), bank.presets.end());
    return capture;
}

// Works on what the menu showed when it opened, so a preset id still finds its preset if the
// bundles have changed since.
void handleProgramMenuResult (int id, const ProgramMenuCapture& capture, const MenuContext& context)
{
    if (id == 0 || ! context.alive())
        return;
    auto& p = *context.processor;

    // There is no upper limit on preset ids, so the other ids of the menu have to lie below
    // programPresetFirst. The index is checked against the captured list before use.
    if (id >= programPresetFirst)
    {
        if (const auto n = (size_t) (id - programPresetFirst); n < capture.presets.size())
            recallPreset (context, capture.presets[n]);
        return;
    }
    if (id == programPresetInfo)
    {
        showPresetInfo (context);
        return;
    }
    if (id >= programSlotFirst && id <= programSlotLast)
    {
        p.selectProgram (ProgramLocation::fromFlatIndex (id - 1));
        return;
    }
    // True means the id belonged to the store items and has been dealt with.
    if (handleStoreResult (id, capture.names, context))
        return;
    if (id >= programSongFirst && id <= programSongLast)
    {
        p.selectSong (id - programSongFirst);
        return;
    }
    switch (id)
    {
        case programInit:
            p.initProgram();
            break;
        case programDelete:
            confirmDelete (capture, context);
            break;
        case programShowFolder:
        {
            const auto folder = ProgramStore::folder();
            // Created first, so that there is a folder to show even before a program has been
            // stored.
            folder.createDirectory();
            if (context.seams.reveal)
                context.seams.reveal (folder);
            break;
        }
        case programAddSong:
            addAsSong (context);
            break;
        case programEditSongs:
            if (context.openSongList)
                context.openSongList();
            break;
        case programSongMode:
            p.songMode = ! p.songMode;
            break;
        default:
            break;
    }
}

void recallPreset (const MenuContext& context, const bundlepresets::Preset& preset)
{
    if (! context.alive())
        return;
    auto& p = *context.processor;
    // Loading comes before any change to the processor, so a preset that cannot be read leaves the
    // current program as it was.
    auto loaded = bundlepresets::load (preset, p.findPianos(), p.findSamples());
    if (loaded.program == nullptr)
    {
        tellUser (context, juce::MessageBoxIconType::WarningIcon, "Preset not loaded", "This program could not be read.");
        return;
    }
    // A bundle preset is no entry of the song list, so no song is current any more.
    setSongIndex (p, -1);
    p.finishMorph();
    p.cancelDeferred();
    setProgramName (p, preset.name);
    setProgramStored (p, false);
    // Has to run before the notes are copied, since it may add a line to them, and before
    // recallProgram takes over the program.
    convertNs4Morphs (*loaded.program, p, loaded.notes);
    p.presetNotes = loaded.notes;
    p.presetMissing = loaded.missing;
    // A bundle file called "Grand_Pianos" with its extension is shown as "Grand Pianos".
    p.presetSource = juce::File (preset.bundle).getFileNameWithoutExtension().replace ("_", " ");
    p.presetEdited = true;
    p.recallProgram (std::move (loaded.program));
    p.programEdited.store (true);
    // The box opens by itself only for missing sounds. Notes alone wait until the user picks
    // "About This Preset...".
    if (! p.presetMissing.isEmpty())
        showPresetInfo (context);
}

// Steps through the song list in song mode, or through the program slots when song mode is off or
// the list is empty. Both wrap around at their ends.
void stepProgram (CorradoProcessor& processor, int direction)
{
    const auto songs = SongStore::load();
    const int n = (int) songs.size();
    if (processor.songMode && n > 0)
    {
        // In C++ the remainder of a negative number is negative, hence the added n: with 5 songs,
        // -1 becomes (-1 + 5) % 5 = 4, the last song.
        auto wrap = [n] (int i) { return ((i % n) + n) % n; };
        const int cur = processor.getSongIndex();
        int target;
        if (cur >= 0)
        {
            target = wrap (cur + direction);
        }
        else
        {
            // With no current song the step starts from the first song that uses the current slot.
            // If none does, a step back goes to the last song and a step forward to the first.
            target = direction <= 0 ? n - 1 : 0;
            for (int k = 0; k < n; ++k)
                if (songs[(size_t) k].program == processor.currentLocation)
                {
                    target = wrap (k + direction);
                    break;
                }
        }
        processor.selectSong (target);
        return;
    }
    // The 512 slots form a ring: a step of -1 from 0 gives 511, and +1 from 511 gives 0. Only a
    // direction below -512 can leave the result negative, and that ends at slot 0.
    int flat = (processor.currentLocation.flatIndex() + direction + 512) % 512;
    if (flat < 0)
        flat = 0;
    processor.selectProgram (ProgramLocation::fromFlatIndex (flat));
}
