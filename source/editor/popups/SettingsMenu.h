// The settings menu: the folders searched for sounds, adding one, lit keys, and About.
#pragma once

#include "panel/UiSeams.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

enum SettingsMenuId
{
    // 2k + 1 "Show in Finder" and 2k + 2 "Remove from Tavolin" for folder k of the list
    settingsAddFolder = 10001,
    settingsLitKeys = 10002,
    settingsAbout = 10003
};

// A built menu and what its handler needs of the moment it was built.
struct SettingsMenu
{
    juce::PopupMenu menu;
    // The user Pianos and Samples folders, then the sound folders of the settings, in
    // menu order: folder k owns ids 2k + 1 and 2k + 2.
    juce::Array<juce::File> folders;
    // Where the About box points, in the window's coordinates.
    juce::Rectangle<int> anchor;
};

// What the window does for the menu's items.
struct SettingsMenuHooks
{
    std::function<void (juce::Rectangle<int>)> showAbout;
    std::function<void()> chooseSoundFolder;
    // The piano and synth screens re-read their sounds (a folder went away).
    std::function<void()> refreshSoundScreens;
    // The on-screen keyboard lights played keys or not.
    std::function<void (bool)> setLitKeys;
};

// The menu as the processor's settings are now. `window` is the window the About box
// opens in, `target` the component the menu opens from (may be null).
SettingsMenu buildSettingsMenu (CorradoProcessor& processor, const juce::Component& window, juce::Component* target);

// Acts on a chosen id (0 or less: dismissed, nothing).
void handleSettingsMenuResult (int id, const SettingsMenu& built, CorradoProcessor& processor,
                               const UiSeams& seams, const SettingsMenuHooks& hooks);
