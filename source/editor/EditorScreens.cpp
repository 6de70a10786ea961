// The section screens: their last steps of set-up, what they show on every refresh, the
// favourites they share and the sound-folder chooser.
#include "editor/EditorScreensDetail.h"

#include "editor/popups/SoundFolderChooser.h"
#include "editor/screens/ScreenProviders.h"
#include "processor/SoundFolders.h"

namespace editorscreens
{
// A missing parameter and one that stands at 0 look the same to the caller, so a mistyped base id
// shows up as a switch that is off or as wave 0, not as an error. focusedId turns the base id into
// the id that is looked up.
float valueOf (const CorradoProcessor& p, const juce::String& baseId)
{
    // The raw value is an atomic that already holds the parameter's own units, so no conversion
    // from 0..1 is needed here, unlike in setFocused.
    if (auto* value = p.apvts.getRawParameterValue (p.focusedId (baseId)))
        return value->load();
    return 0.0f;
}

// Switches are read as floats, so the test is against the halfway point rather than for equality
// with 1. A missing id reads as 0 and so counts as off.
bool isOn (const CorradoProcessor& p, const juce::String& baseId) { return valueOf (p, baseId) > 0.5f; }

void setFocused (CorradoProcessor& p, const juce::String& baseId, float value)
{
    // The host is told normalised values, so the plain value goes through the parameter's own
    // range first; passing 6 for a wave directly would be outside 0..1.
    if (auto* parameter = p.apvts.getParameter (p.focusedId (baseId)))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::String pianoPath (CorradoProcessor& p, int layer)
{
    // The lock is held until the returned string has been made, so another thread holding the same
    // lock to change the path cannot do so halfway through the copy.
    const juce::ScopedLock sl (p.pathsLock);
    // There are two piano slots, so a layer of 2 or more reads slot 1 and a negative one reads
    // slot 0.
    return p.pianoPaths[juce::jlimit (0, 1, layer)];
}

juce::String samplePath (CorradoProcessor& p, int layer)
{
    const juce::ScopedLock sl (p.pathsLock);
    // Synth layers have three slots, one more than the pianos, hence the upper bound of 2.
    return p.samplePaths[juce::jlimit (0, 2, layer)];
}

void setFileEntries (CorradoEditor& e, SectionScreen& screen, const char* loadText, const char* showText,
                     const juce::File& folder, std::function<void()> chooseFile)
{
    // Only the two pointers are captured, not the text, and the menu is built later. Callers must
    // pass strings that live as long as the screen, as string literals do.
    screen.addMenuExtras = [loadText, showText] (juce::PopupMenu& menu)
    {
        menu.addItem (loadFileId, loadText);
        menu.addItem (addFolderId, "Add Sound Folder...");
        menu.addItem (showFolderId, showText);
    };
    // The folder and the action are kept by value because this runs long after setFileEntries has
    // returned; the editor is held by reference and must outlive the hook.
    screen.onMenuExtra = [&e, folder, chooseFile = std::move (chooseFile)] (int id)
    {
        // An id that is none of the three, or one whose action is not set, falls through and does
        // nothing.
        if (id == loadFileId && chooseFile)
            chooseFile();
        else if (id == addFolderId)
            e.chooseSoundFolder();
        else if (id == showFolderId && e.seams.reveal)
            e.seams.reveal (folder);
    };
}

// The callback takes over `pick`, so the action stays alive for as long as the chooser holds the
// callback. An empty `pick` is allowed: the chosen file is then ignored.
void chooseSoundFile (CorradoEditor& e, const juce::String& title, const juce::String& patterns,
                      const juce::String& loadedPath, const juce::File& fallback, std::function<void (const juce::File&)> pick)
{
    e.launchChooseFile (title, screenproviders::chooserStart (loadedPath, fallback), patterns,
                        [pick = std::move (pick)] (const juce::File& chosen)
    {
        // A cancelled chooser gives no file; a folder is no sound.
        if (chosen.existsAsFile() && pick)
            pick (chosen);
    });
}

namespace
{
// Gives the text of the choice now selected, or an empty string when the parameter is missing or
// is not a choice parameter.
juce::String choiceName (const CorradoProcessor& p, const juce::String& baseId)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.apvts.getParameter (p.focusedId (baseId))))
        return choice->choices[choice->getIndex()];
    return {};
}
} // namespace
} // namespace editorscreens

// The three set-up calls install the hooks that build the items, and the loop then adds the shared
// hooks and fills each screen. That order matters, since a refresh needs the hooks in place.
void CorradoEditor::setupScreens()
{
    // The window opens with the lists as they are; a walk still under way brings the
    // rest when it ends (followSoundWalks).
    shownSoundWalks = processorRef.soundWalks();
    // Lasts to the end of the function, so it also covers the refreshes in the loop: the piano and
    // synth hooks then take the known lists instead of calling findPianos or findSamples. The
    // former value comes back on return.
    const juce::ScopedValueSetter<bool> noWaiting (screensWaitForWalks, false);
    editorscreens::setupPiano (*this);
    editorscreens::setupOrgan (*this);
    editorscreens::setupSynth (*this);
    for (auto* screen : { &pianoScreen, &organScreen, &synthScreen })
    {
        screen->getFavourites = [this] { return processorRef.getFavourites(); };
        screen->setFavourite = [this] (const juce::String& key, bool on)
        {
            // Without a settings object the change is dropped, and getFavourites is still asked of
            // the processor.
            if (processorRef.settings != nullptr)
                screenproviders::setFavourite (*processorRef.settings, key, on);
        };
        screen->calloutParent = this;
        screen->refresh (true);
    }
}

// Each block gathers one section's state into a fresh struct and hands it over whole, so a
// screen's text is made from one set of readings. Index 0 of focusedLayer is the organ, 1 the
// piano and 2 the synth.
void CorradoEditor::updateScreens()
{
    using namespace editorscreens;
    auto& p = processorRef;

    {
        screenproviders::PianoState s;
        s.status = p.getStatus();
        s.layer = juce::jlimit (0, 1, p.focusedLayer[1].load());
        // The category is worked out from the layer's path only when the status names a piano;
        // otherwise loadedCategory keeps its default.
        if (s.status.name.isNotEmpty())
            s.loadedCategory = CorradoProcessor::pianoCategory (screenproviders::fileOfPath (pianoPath (p, s.layer)));
        s.sectionOn = isOn (p, "pianoOn");
        s.layerOn = p.isLayerOn (1, s.layer);
        pianoScreen.setContent (screenproviders::pianoContent (s));
    }
    {
        screenproviders::OrganState s;
        s.layer = juce::jlimit (0, 1, p.focusedLayer[0].load());
        s.model = valueOf (p, "organModel");
        // The parameter ids count from 1 while the array counts from 0: n = 0 reads db1 and n = 8
        // reads db9.
        for (int n = 0; n < 9; ++n)
            s.drawbars[n] = valueOf (p, "db" + juce::String (n + 1));
        s.percOn = isOn (p, "percOn");
        s.perc3rd = isOn (p, "perc3rd");
        s.vibOn = isOn (p, "vibOn");
        // The name is looked up only while the effect is on, so vibName keeps its default when it
        // is off.
        if (s.vibOn)
            s.vibName = choiceName (p, "vibType");
        s.sectionOn = isOn (p, "organOn");
        s.layerOn = p.isLayerOn (0, s.layer);
        organScreen.setContent (screenproviders::organContent (s));
    }
    {
        screenproviders::SynthState s;
        s.layer = juce::jlimit (0, 2, p.focusedLayer[2].load());
        // Sample status is asked for per layer, so the clamped layer must be known first; the
        // piano's status takes no layer.
        s.status = p.getSampleStatus (s.layer);
        s.wave = valueOf (p, "wave");
        s.arpOn = isOn (p, "arpOn");
        s.sectionOn = isOn (p, "synthOn");
        s.layerOn = p.isLayerOn (2, s.layer);
        synthScreen.setContent (screenproviders::synthContent (s));
    }
}

void CorradoEditor::chooseSoundFolder()
{
    launchChooseFolderOrBundle (soundfolderchooser::title, [this] (const juce::File& chosen)
    {
        // A choice that is turned down ends here without a message and leaves the folder list as
        // it was.
        if (! soundfolderchooser::accepts (chosen))
            return;
        addSoundFolders ({ chosen });
    });
}

void CorradoEditor::addSoundFolders (const juce::Array<juce::File>& folders)
{
    // Collects the refused folders for one shared message. Each line-break character in a path
    // becomes one space, so every refused folder stays on a single row of the message.
    juce::StringArray refused;
    // Each folder is tried on its own, so one that is refused does not keep the others from being
    // added.
    for (const auto& folder : folders)
        if (! processorRef.addSoundFolder (folder))
            refused.add ("\"" + folder.getFullPathName().replaceCharacters ("\n\r", "  ") + "\"");
    // Only these two screens list sounds from the folders; the organ's models do not depend on
    // them. Both refresh before the message opens, so accepted folders are taken up even when
    // others were refused.
    pianoScreen.refresh (true);
    synthScreen.refresh (true);
    if (! refused.isEmpty())
    {
        // Picks singular or plural wording for the whole message, title included.
        const bool one = refused.size() == 1;
        launchMessageBox (uiseams::warningBox (one ? "Sound folder not added" : "Sound folders not added",
                                               refused.joinIntoString ("\n") + "\n\n"
                                               + (one ? "Its path holds" : "Their paths hold")
                                               + " a line break (shown here as a space), which the list of sound folders cannot keep. Rename "
                                               + (one ? "the folder" : "them") + " without the line break, then add "
                                               + (one ? "it" : "them") + " again.",
                                               this),
                          nullptr);
    }
}
