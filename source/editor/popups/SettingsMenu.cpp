// The settings menu: building it from the settings and acting on its items.
#include "editor/popups/SettingsMenu.h"

#include "editor/popups/PopupLook.h"
#include "processor/SettingsFile.h"
#include "processor/UserFolder.h"

// Turns the list of sound folders into a popup menu and turns the chosen id back into an action.
// Folders sit in one array in menu order, and a folder's position in it gives its two ids, so the
// handler must be given the same SettingsMenu that produced the menu. Items that need the window,
// such as the About box or the folder chooser, go out through hooks that may be unset, while
// removing a folder rewrites the settings directly and then has the sound screens refreshed.
SettingsMenu buildSettingsMenu (CorradoProcessor& processor, const juce::Component& window, juce::Component* target)
{
    SettingsMenu built;
    const auto user = tvlpaths::userFolder();
    built.folders.add (user.getChildFile ("Pianos"));
    built.folders.add (user.getChildFile ("Samples"));
    const auto soundFolders = processor.getSoundFolders();
    // Entry 0 is skipped here and again in the removal below, so both work on the same part of the
    // list.
    for (int i = 1; i < soundFolders.size(); ++i)
        built.folders.add (soundFolders[i]);

    auto& menu = built.menu;
    menu.addSectionHeader ("Folders searched for pianos and samples");
    for (int k = 0; k < built.folders.size(); ++k)
    {
        juce::PopupMenu folder;
        // Folder k = 2 gets ids 5 and 6.
        folder.addItem (2 * k + 1, "Show in Finder");
        // The user folder's own Pianos and Samples are always searched.
        folder.addItem (2 * k + 2, "Remove from Tavolin", k >= 2);
        menu.addSubMenu (popuplook::homeAsTilde (built.folders[k].getFullPathName()), folder);
    }
    menu.addSeparator();
    menu.addItem (settingsAddFolder, "Add Sound Folder...");
    menu.addSectionHeader ("Keyboard");
    const bool lit = processor.settings != nullptr ? tvlsettings::litKeys (*processor.settings) : true;
    menu.addItem (settingsLitKeys, "Light Up Played Keys", true, lit);
    menu.addSeparator();
    menu.addItem (settingsAbout, "About Tavolin (version " + popuplook::version() + ")...");

    if (target != nullptr)
        built.anchor = window.getLocalArea (target, target->getLocalBounds());
    else
        built.anchor = { (window.getWidth() - 10) / 2, (window.getHeight() - 10) / 2, 10, 10 };
    return built;
}

// The named ids are dealt with first, because what falls through is read as folder arithmetic.
void handleSettingsMenuResult (int id, const SettingsMenu& built, CorradoProcessor& processor,
                               const UiSeams& seams, const SettingsMenuHooks& hooks)
{
    if (id <= 0)
        return;
    if (id == settingsAbout)
    {
        if (hooks.showAbout)
            hooks.showAbout (built.anchor);
        return;
    }
    if (id == settingsLitKeys)
    {
        if (processor.settings == nullptr)
            return;
        const bool lit = tvlsettings::toggleLitKeys (*processor.settings);
        if (hooks.setLitKeys)
            hooks.setLitKeys (lit);
        return;
    }
    if (id == settingsAddFolder)
    {
        if (hooks.chooseSoundFolder)
            hooks.chooseSoundFolder();
        return;
    }

    // Undoes the numbering of the build: ids 5 and 6 both give k = 2, and the odd one is "Show in
    // Finder".
    const int k = (id - 1) / 2;
    if (k >= built.folders.size())
        return;
    const auto folder = built.folders[k];
    if (id % 2 == 1)
    {
        if (seams.reveal)
            seams.reveal (folder);
        return;
    }
    if (k < 2 || processor.settings == nullptr)
        return;
    // The folders are read again inside the update rather than taken from the menu, so one added
    // while the menu was open is kept. Paths are compared without regard to case.
    tvlsettings::update (*processor.settings, [&processor, &folder] (juce::PropertySet& s)
    {
        juce::StringArray kept;
        const auto folders = processor.getSoundFolders();
        for (int i = 1; i < folders.size(); ++i)
            if (! folders[i].getFullPathName().equalsIgnoreCase (folder.getFullPathName()))
                kept.add (folders[i].getFullPathName());
        s.setValue ("soundFolders", kept.joinIntoString ("\n"));
    });
    if (hooks.refreshSoundScreens)
        hooks.refreshSoundScreens();
}
