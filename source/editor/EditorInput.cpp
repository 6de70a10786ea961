// What the window does when the user acts on it: layer keys and focus, morph keys and
// their menu, and files dropped on it.
#include "editor/CorradoEditor.h"

#include "files/Bundles.h"
#include "panel/screens/SectionScreenDetail.h"
#include "panel/stage/VavovPanel.h"
#include "panel/strips/MidiLearnStrip.h"
#include "processor/PluginProcessor.h"

namespace
{
void setWithoutGesture (juce::RangedAudioParameter& parameter, float value)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

// The right button, or the ctrl key with any button (the framework's popup test leaves
// the ctrl key out on some platforms).
bool isPopupClick (const juce::ModifierKeys& mods) { return mods.isPopupMenu() || mods.isCtrlDown(); }

bool isPianoFile (const juce::String& path) { return path.endsWithIgnoreCase (".npno"); }
bool isSampleFile (const juce::String& path) { return juce::File (path).hasFileExtension ("nsmp;nsmp3;nsmp4"); }

// Typing goes into a text box while it is open, and plays nothing.
bool typingIntoText()
{
    return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}

// The sound browser that takes the keys: the one holding the focus, or the open one whose
// call-out, being modal, is handed the keys when nothing in it has the focus (the window
// got the focus back from the desktop without passing it on).
sectionscreen::SoundBrowser* browserTakingKeys()
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
    {
        if (auto* browser = dynamic_cast<sectionscreen::SoundBrowser*> (focused))
            return browser;
        if (auto* browser = focused->findParentComponentOfClass<sectionscreen::SoundBrowser>())
            return browser;
        if (! focused->isCurrentlyBlockedByAnotherModalComponent())
            return nullptr;
    }
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        for (auto* child : modal->getChildren())
            if (auto* browser = dynamic_cast<sectionscreen::SoundBrowser*> (child))
                return browser;
    return nullptr;
}
} // namespace

void CorradoEditor::layerKey (int section, int layer, bool secondary)
{
    auto& p = processorRef;
    section = juce::jlimit (0, 2, section);
    const int layers = section == 2 ? 3 : 2;
    auto* parameter = p.apvts.getParameter (CorradoProcessor::layerSwitchId (section, layer));

    int focus = layer;
    if (secondary)
    {
        int onCount = 0;
        for (int l = 0; l < layers; ++l)
            onCount += p.isLayerOn (section, l) ? 1 : 0;
        // The last layer on stays on.
        if (! p.isLayerOn (section, layer) || onCount < 2 || parameter == nullptr)
            return;
        setWithoutGesture (*parameter, 0.0f);
        if (p.focusedLayer[section].load() != layer)
            return;
        focus = -1;
        for (int l = 0; l < layers && focus < 0; ++l)
            if (p.isLayerOn (section, l))
                focus = l;
        if (focus < 0)
            return;
    }
    else if (parameter != nullptr && ! p.isLayerOn (section, layer))
    {
        setWithoutGesture (*parameter, 1.0f);
    }

    p.focusedLayer[section].exchange (juce::jlimit (0, layers - 1, focus));
    refocusControls (section);
    p.fxFocus.exchange (juce::jlimit (0, 3, section + 1));
    refocusControls (3);
    pianoScreen.refresh (true);
    organScreen.refresh (true);
    synthScreen.refresh (true);
    shownWave = -1;
    updateScreens();
    repaint();
}

void CorradoEditor::morphKey (int source)
{
    // A click on the recorded source ends the recording; any other ends it and starts anew.
    processorRef.startMorph (source);
}

// A knob, a combo box or a key clicked last may hold the keyboard focus; the keys it does
// not use come up to the window, which hands them to the on-screen keyboard, so the
// computer keys keep playing. (The keyboard itself got them first when it has the focus.)
bool CorradoEditor::keyPressed (const juce::KeyPress& key)
{
    if (typingIntoText())
        return false;
    if (auto* browser = browserTakingKeys())
        return browser->typeIntoSearch (key);
    return keyboard.keyPressed (key);
}

bool CorradoEditor::keyStateChanged (bool isKeyDown)
{
    // The focus moving into a text box ended the notes held (globalFocusChanged). The
    // browser's call-out may take the keys while the keyboard keeps the focus: a release
    // that reaches the window then still ends them.
    if (typingIntoText())
        return false;
    if (browserTakingKeys() != nullptr)
    {
        keyboard.releaseHeldNotes();
        return true;
    }
    return keyboard.keyStateChanged (isKeyDown);
}

bool CorradoEditor::keysPlayHere (juce::Component* focused) const
{
    // `focused` is the component that holds the keys now: where they type or go to the
    // browser (as the key handlers above tell), the keyboard plays nothing.
    return focused != nullptr && (focused == this || isParentOf (focused)) && ! typingIntoText()
           && browserTakingKeys() == nullptr;
}

void CorradoEditor::globalFocusChanged (juce::Component* focused)
{
    if (! keysPlayHere (focused))
        keyboard.releaseHeldNotes();
    // The window has the keys (again): the key presses it is handed carry the modifiers as
    // they are, not as the last key it was handed left them.
    if (focused != nullptr && (focused == this || isParentOf (focused)))
        VavovKeyboard::takeModifiersAsTheyAre();

    // A box that closed (a value box, a menu) may leave the keys with nothing while the
    // desktop still sends them to this window: they come back to the keyboard. A control
    // that holds them keeps them, and a box that is open keeps them too.
    auto* peer = getPeer();
    if (focused == nullptr && peer != nullptr && peer->isFocused() && keyboard.isShowing()
        && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0)
        keyboard.grabKeyboardFocus();
}

void CorradoEditor::mouseDown (const juce::MouseEvent& e)
{
    // Keys are clicked on release; what the press was decides whether it was a right-click.
    popupPressOn = isPopupClick (e.mods) ? e.eventComponent : nullptr;
}

void CorradoEditor::mouseUp (const juce::MouseEvent& e)
{
    // The key's own click callback has already run (and ignored a popup press).
    const auto* pressed = popupPressOn;
    popupPressOn = nullptr;
    const bool popup = isPopupClick (e.mods) || (pressed != nullptr && pressed == e.eventComponent);
    if (! popup)
        return;

    for (int s = 0; s < 3; ++s)
        for (int l = 0; l < (s == 2 ? 3 : 2); ++l)
            if (e.eventComponent == &layerKeys[s][l])
            {
                layerKey (s, l, true);
                return;
            }

    for (int s = 0; s < 3; ++s)
        if (e.eventComponent == &morphKeys[s])
        {
            juce::PopupMenu menu;
            menu.addItem (1, "Clear " + CorradoProcessor::morphSourceName (s) + " morphs",
                          processorRef.morphCount[s].load() > 0);
            menu.addItem (2, "Clear all morphs");
            launchMenu (menu, juce::PopupMenu::Options().withTargetComponent (&morphKeys[s]), [this, s] (int result)
            {
                if (result == 1)
                    processorRef.clearMorphs (s);
                else if (result == 2)
                    processorRef.clearMorphs (-1);
            });
            return;
        }
}

bool CorradoEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (isPianoFile (path) || isSampleFile (path) || bundles::isBundle (juce::File (path)))
            return true;
    return false;
}

void CorradoEditor::showDropHint (bool shown)
{
    dragActive = shown;
    if (panel != nullptr)
    {
        panel->dropHover = shown;
        panel->repaint();
        if (panel->midiLearnStrip != nullptr)
            panel->midiLearnStrip->repaint();
    }
    repaint();
}

void CorradoEditor::fileDragEnter (const juce::StringArray&, int, int) { showDropHint (true); }

void CorradoEditor::fileDragExit (const juce::StringArray&) { showDropHint (false); }

void CorradoEditor::filesDropped (const juce::StringArray& files, int, int)
{
    showDropHint (false);
    bool pianoTaken = false;
    bool sampleTaken = false;
    juce::Array<juce::File> bundlesDropped;
    for (const auto& path : files)
    {
        const juce::File file (path);
        if (bundles::isBundle (file))
        {
            bundlesDropped.add (file);
        }
        else if (! pianoTaken && isPianoFile (path))
        {
            pickPiano (file);
            pianoTaken = true;
        }
        else if (! sampleTaken && isSampleFile (path))
        {
            pickSample (file);
            sampleTaken = true;
        }
    }
    if (! bundlesDropped.isEmpty())
        addSoundFolders (bundlesDropped);
    repaint();
}
