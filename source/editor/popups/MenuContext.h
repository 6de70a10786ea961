// What the program and store menus' handlers reach after the menu has closed.
#pragma once

#include "panel/UiSeams.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The processor, the desktop and the window that opened the menu. A box answered after
// the window closed does nothing: every late callback checks `window` first (the
// processor may be gone with it).
struct MenuContext
{
    CorradoProcessor* processor = nullptr;
    UiSeams seams;
    juce::Component::SafePointer<juce::Component> window;
    // Opens the song-list editor in the window.
    std::function<void()> openSongList;

    bool alive() const { return processor != nullptr && window != nullptr; }
};

// The processor's program name, stored flag and location are read by the host-state
// writer on other threads, so they change only under the processor's lock.
void setProgramName (CorradoProcessor& processor, const juce::String& name);
void setProgramStored (CorradoProcessor& processor, bool stored);
void setSongIndex (CorradoProcessor& processor, int index);

// What a box says when the song list could not be written: the song list keeps what the
// file holds, so nothing holds for the session.
struct NotSavedText
{
    const char* title;
    const char* message;
};
inline constexpr NotSavedText songNotAdded { "Song not added", "The song list could not be written." };
inline constexpr NotSavedText songListNotSaved { "Song list not saved", "The change could not be written to the song list." };

// A message box with one "OK" button and no answer to wait for.
void tellUser (const MenuContext& context, juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);
