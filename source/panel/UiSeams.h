// The window's doors to the desktop (menus, message boxes, name entry, choosers, folder
// reveal, call-outs, the clock), replaceable so every path runs without a real window.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Every component that pops something up or asks the desktop for something goes through
// one of these. The defaults call the framework; tests replace single members. A copy is
// cheap: the owner of a component hands its own seams down after building it.
struct UiSeams
{
    // Shows a menu asynchronously; the callback gets the chosen id (0: dismissed).
    std::function<void (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)>)> showMenu;
    // Shows a message or confirmation box asynchronously; the callback gets the button
    // index as the framework reports it (for two buttons: 1 first, 0 second or dismissed).
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> showMessageBox;
    // Asks for a name in a box with OK and Cancel, placed over the owner (may be null);
    // the callback runs only on OK, with the text as typed.
    std::function<void (const juce::String& title, const juce::String& text, juce::Component* owner, std::function<void (const juce::String&)>)> askName;
    // Asks for one file to open; patterns as the framework's file chooser takes them
    // ("*.npno"). The callback gets the chosen file, or an empty File when cancelled.
    std::function<void (const juce::String& title, const juce::File& start, const juce::String& patterns, std::function<void (const juce::File&)>)> chooseFile;
    // Asks for a folder or a bundle file; the callback as for chooseFile.
    std::function<void (const juce::String& title, std::function<void (const juce::File&)>)> chooseFolderOrBundle;
    // Asks for one folder, starting in the given one; the callback as for chooseFile.
    std::function<void (const juce::String& title, const juce::File& start, std::function<void (const juce::File&)>)> chooseFolder;
    // Shows a file or folder in the desktop's file browser.
    std::function<void (const juce::File&)> reveal;
    // Opens a call-out holding the content, pointing at the area (in the parent's
    // coordinates, or the screen's when the parent is null). Returns the box, or null when
    // nothing was opened on the desktop; the box deletes itself when dismissed.
    std::function<juce::Component* (std::unique_ptr<juce::Component>, juce::Rectangle<int>, juce::Component*)> launchCallout;
    // The wrapping millisecond counter.
    std::function<juce::uint32()> now;

    // The framework's own behaviour for every member. A chooser, while it is open, lives
    // in the holder given (the window's, so it goes when the window closes), or else in
    // one holder for the whole process; each new chooser replaces the one before.
    static UiSeams framework (std::unique_ptr<juce::FileChooser>* chooserHolder = nullptr);
};

namespace uiseams
{
// Shows a file or folder in the desktop's file browser without going through a shell:
// the folder's name is passed as one argument, so quotes, ";" or "$(...)" in it run
// nothing. Returns whether the opener started.
bool revealWithoutShell (const juce::File& file);

// A warning with one "OK" button and nothing to answer, over `over` (may be null): how
// the window and its strips tell that something could not be saved.
juce::MessageBoxOptions warningBox (const juce::String& title, const juce::String& message, juce::Component* over);

// Shows that box through the seams' showMessageBox; `closed`, when given, runs once the
// box is answered.
void warn (const UiSeams& seams, const juce::String& title, const juce::String& message, juce::Component* over,
           std::function<void()> closed = nullptr);
} // namespace uiseams
