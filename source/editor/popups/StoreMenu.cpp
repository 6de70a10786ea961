// The store items, their handler, storing with a report, and renaming.
#include "editor/popups/StoreMenu.h"

#include "processor/ProgramStore.h"

namespace
{
// Builds the menu items that store or rename a program and carries out the choice. The handler
// turns an id into a slot and, where a name is needed, opens a name box whose answer arrives later
// through a callback. Those callbacks carry their own copy of the context and the slot, and the
// functions they call check that the context is still alive before touching the processor. Failed
// writes are reported to the user.
juce::String quoted (const juce::String& name) { return "\"" + name + "\""; }

// Null means the slot has no entry, which differs from an entry with an empty name. The pointer
// leads into `names` and is valid only as long as that map is.
const juce::String* nameAt (const SlotNames& names, int flat)
{
    const auto found = names.find ((unsigned int) flat);
    return found != names.end() ? &found->second : nullptr;
}
} // namespace

void addStoreItems (ProgramLocation location, juce::PopupMenu& menu, const SlotNames& names)
{
    auto storeText = "Store to " + location.label();
    if (const auto* name = nameAt (names, location.flatIndex()); name != nullptr && name->isNotEmpty())
        storeText << "  (replaces " << quoted (*name) << ")";
    menu.addItem (programStoreCurrent, storeText);

    juce::PopupMenu storeAs;
    // Eight banks of eight pages of eight slots make 512 items. The id is 30001 plus the flat
    // index, so indices 0 to 511 fill 30001 to 30512.
    for (int b = 0; b < 8; ++b)
    {
        juce::PopupMenu bank;
        for (int p = 0; p < 8; ++p)
        {
            juce::PopupMenu page;
            for (int s = 0; s < 8; ++s)
            {
                const ProgramLocation at { b, p, s };
                const auto* name = nameAt (names, at.flatIndex());
                page.addItem (programStoreAsFirst + at.flatIndex(),
                              at.label() + "   " + (name != nullptr ? *name : juce::String ("- empty -")));
            }
            bank.addSubMenu ("Page " + juce::String (p + 1), page);
        }
        storeAs.addSubMenu ("Bank " + juce::String::charToString ((juce::juce_wchar) ('A' + b)), bank);
    }
    menu.addSubMenu ("Store As...", storeAs);
    menu.addItem (programRename, "Rename...");
}

juce::PopupMenu buildStoreMenu (ProgramLocation location, const SlotNames& names)
{
    juce::PopupMenu menu;
    addStoreItems (location, menu, names);
    return menu;
}

// Returns true only when the processor reports the program stored. A context that is no longer
// alive gives false without a message.
bool storeProgramAt (const MenuContext& context, ProgramLocation location, const juce::String& name)
{
    if (! context.alive())
        return false;
    if (context.processor->storeProgram (location, name))
        return true;
    tellUser (context, juce::MessageBoxIconType::WarningIcon, "Program not stored",
              "The program could not be written to " + location.label() + ".");
    return false;
}

void renameProgramAt (const MenuContext& context, ProgramLocation slot, bool wasStored, const juce::String& text)
{
    if (! context.alive())
        return;
    auto& p = *context.processor;
    const auto name = text.trim();
    // A name of nothing but spaces counts as empty and leaves everything unchanged.
    if (name.isEmpty())
        return;

    // Another program may have been selected while the name box was open. The file in `slot` is
    // then still renamed, but the name on display belongs to the other program and is left alone.
    const bool stillCurrent = p.currentLocation == slot;
    auto showName = [&]
    {
        if (stillCurrent)
            setProgramName (p, name);
    };
    // The file is the renamed program's only while the slot holds it: stored when the
    // box opened and, if still current, not deleted since.
    if (! wasStored || (stillCurrent && ! p.programStored))
    {
        showName();
        return;
    }
    auto program = ProgramStore::load (slot);
    if (program == nullptr)
    {
        showName(); // a file that no longer reads keeps its content; only the shown name changes
        return;
    }
    // Only the name attribute of the program on disk changes, so edits made since it was last
    // stored are not written along with it.
    program->setAttribute ("name", name);
    if (! ProgramStore::save (slot, *program))
    {
        // The stored program keeps its name, and so does the display.
        tellUser (context, juce::MessageBoxIconType::WarningIcon, "Program not renamed",
                  "The new name could not be written to " + slot.label() + ".");
        return;
    }
    // Reached only after the save succeeded, so display and file agree.
    showName();
}

// The result tells whether the id belongs to these items, not whether the action worked: a failed
// store or a context that is gone still gives true, and a caller can try other handlers on false.
bool handleStoreResult (int id, const SlotNames& names, const MenuContext& context)
{
    const bool storeAs = id >= programStoreAsFirst && id <= programStoreAsLast;
    if (id != programStoreCurrent && id != programRename && ! storeAs)
        return false;
    if (! context.alive())
        return true;

    auto& p = *context.processor;
    const auto current = p.currentLocation;
    // Without an askName seam nothing is asked, and `done` is never called.
    auto askName = [&context] (const juce::String& title, const juce::String& text, std::function<void (const juce::String&)> done)
    {
        if (context.seams.askName)
            context.seams.askName (title, text, nullptr, std::move (done));
    };

    if (id == programRename)
    {
        // Read now along with the location, because both may have changed by the time the name is
        // entered.
        const bool wasStored = p.programStored;
        askName ("Rename " + current.label(), p.programName, [context, current, wasStored] (const juce::String& text)
        {
            renameProgramAt (context, current, wasStored, text);
        });
        return true;
    }

    const auto initial = p.programName.isNotEmpty() ? p.programName : juce::String ("New Program");
    // Makes the callback for a given slot. It captures the context by value, since it runs after
    // this function has returned.
    auto storeInto = [context] (ProgramLocation target)
    {
        return [context, target] (const juce::String& text) { storeProgramAt (context, target, text); };
    };

    if (id == programStoreCurrent)
    {
        // A named program that is already stored is written over its slot at once, without the
        // name box.
        if (p.programName.isNotEmpty() && p.programStored)
            storeProgramAt (context, current, p.programName);
        else
            askName ("Store " + current.label(), initial, storeInto (current));
        return true;
    }

    // The reverse of the numbering in addStoreItems: 30001 gives flat index 0 and 30512 gives 511.
    const auto target = ProgramLocation::fromFlatIndex (id - programStoreAsFirst);
    auto title = "Store as " + target.label();
    // Unlike the menu's store item, this also shows the replacement note for a slot whose stored
    // name is empty.
    if (const auto* name = nameAt (names, target.flatIndex()))
        title << " (replaces " << quoted (*name) << ")";
    askName (title, initial, storeInto (target));
    return true;
}
