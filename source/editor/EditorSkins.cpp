// Choosing a skin, re-colouring the window for it, and switching between the flat
// window and the resizable hardware panel.
#include "editor/CorradoEditor.h"

#include "editor/CorradoEditorDetail.h"
#include "editor/look/SkinPalettes.h"
#include "panel/PerformanceWheels.h"
#include "panel/stage/VavovPanel.h"
#include "panel/strips/MidiLearnStrip.h"
#include "panel/strips/TransposeStrip.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsFile.h"

namespace
{
// The panel window: its size limits and its fixed aspect ratio (width / height).
constexpr int panelMinWidth = 1000, panelMinHeight = 325, panelMaxWidth = 2400, panelMaxHeight = 780;
// Both size limits have exactly this shape: 1000 x 13 / 40 = 325 and 2400 x 13 / 40 = 780.
// Changing one of these numbers means changing the others with it.
constexpr double panelAspect = 40.0 / 13.0;
// The flat window has one size only, the one its table of control places is laid out for.
constexpr int flatWidth = 1240, flatHeight = 904;

} // namespace

// Chooses the panel's first width from the display's usable width, always between 1000 and 2000
// and so inside the window's limits. A negative width stands for no known display.
int editorskins::initialPanelWidth (int displayWidth)
{
    if (displayWidth < 0)
        return 1600;
    // Below 1040 the 40 px margin would push the result under the panel's minimum width, so the
    // minimum is used.
    if (displayWidth < 1040)
        return 1000;
    // Leaves 40 px free: a display of 1440 gives 1400. At 2039 the result is 1999, and from 2040
    // on it stays at 2000.
    if (displayWidth < 2040)
        return displayWidth - 40;
    return 2000;
}

// Stores and applies a skin at once but leaves the change of window mode for a later message.
// Picking the current skin again does nothing.
void CorradoEditor::chooseSkin (int index)
{
    // A combo box reports -1 when nothing is selected, which must not become a skin number.
    if (index < 0 || index == CorradoLookAndFeel::currentSkin)
        return;
    // Handed to the settings file's writer; a save that fails is told to settingsNotSaved,
    // and the window keeps the skin either way.
    if (processorRef.settings != nullptr)
        tvlsettings::setSkin (*processorRef.settings, index);
    CorradoLookAndFeel::setSkin (index);
    // The choice may have come from the panel's box, so the flat window's box is brought into
    // line, silently so that it does not report a choice of its own.
    skinBox.setSelectedItemIndex (index, juce::dontSendNotification);
    applySkin();

    // The window mode follows later: the skin box that called this may be inside the
    // panel that the switch deletes.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<CorradoEditor> (this)]
    {
        // The editor may have been deleted before this message runs; the safe pointer is then null
        // and nothing happens.
        if (safe != nullptr)
            safe->updateMode();
    });
}

// Re-colours what exists now without touching the window mode. Colours are refreshed first, the
// components then take them over, and the look-and-feel change and repaint come last.
void CorradoEditor::applySkin()
{
    using L = CorradoLookAndFeel;
    lookAndFeel.refreshColours();
    if (transposeStrip != nullptr)
        transposeStrip->labelColour = L::textDim;
    if (midiLearnStrip != nullptr)
        midiLearnStrip->textColour = L::textDim;

    // Only direct children are visited. Their properties "dim" and "tint" say which of them follow
    // the skin; a child without either keeps its colours.
    for (auto* child : getChildren())
    {
        const auto& props = child->getProperties();
        if ((bool) props["dim"])
            child->setColour (juce::Label::textColourId, L::textDim);
        if (props.contains ("tint"))
        {
            const auto colour = L::tintColour (props["tint"]);
            // The same tint goes to a different colour id for each kind of control: the arc of a
            // knob, the tick of a switch, the arrow of a combo box.
            if (dynamic_cast<juce::Slider*> (child) != nullptr)
                child->setColour (juce::Slider::rotarySliderFillColourId, colour);
            else if (dynamic_cast<juce::ToggleButton*> (child) != nullptr)
                child->setColour (juce::ToggleButton::tickColourId, colour);
            else if (dynamic_cast<juce::ComboBox*> (child) != nullptr)
                child->setColour (juce::ComboBox::arrowColourId, colour);
        }
    }

    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, L::accent);
    // The alpha 0x4c is 76 of 255, about 30 percent, so the key under the mouse shows a fainter
    // accent than one held down.
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, L::accent.withAlpha ((juce::uint8) 0x4c));

    pianoScreen.colour = L::accent;
    pianoScreen.repaint();
    organScreen.colour = L::organ;
    organScreen.repaint();
    synthScreen.colour = L::synth;
    synthScreen.repaint();

    sendLookAndFeelChange();
    repaint();
}

// Brings the window in line with the current skin: skin 2 uses the panel, the others the flat
// window. Whether `panel` exists is the record of the present mode, so calling this again without
// a change is harmless.
void CorradoEditor::updateMode()
{
    const bool wanted = CorradoLookAndFeel::currentSkin == 2;
    if (wanted && panel != nullptr)
    {
        // The panel is already up, so only its skin box needs to follow; building it again would
        // delete a box that may be in use.
        panel->skinBox.setSelectedItemIndex (CorradoLookAndFeel::currentSkin, juce::dontSendNotification);
        return;
    }
    if (! wanted && panel == nullptr)
        return;

    SectionScreen* const screens[3] = { &pianoScreen, &organScreen, &synthScreen };

    if (wanted)
    {
        panel = std::make_unique<VavovPanel> (processorRef);
        shareSeams();
        // Combo box item ids start at 1 because 0 means no selection. The items are added in skin
        // order, so a box index is also the skin number.
        for (int i = 0; i < skins::count; ++i)
            panel->skinBox.addItem (skins::names[i], i + 1);
        panel->skinBox.setSelectedItemIndex (CorradoLookAndFeel::currentSkin, juce::dontSendNotification);

        // This runs inside a callback of a box the panel owns. It is chooseSkin's delayed call to
        // updateMode that keeps the panel alive until the callback has returned.
        panel->skinBox.onChange = [this] { chooseSkin (panel->skinBox.getSelectedItemIndex()); };
        panel->onSettings = [this] { showFoldersMenu (&panel->skinBox); };
        panel->onSynthControllers = [this] (juce::Component& key)
        {
            // The key's own area is converted to the editor's coordinates; the logo's area below
            // starts from screen coordinates instead, hence the null source there.
            showSynthControllers (getLocalArea (&key, key.getLocalBounds()));
        };
        panel->onProgramScreen = [this] (juce::Rectangle<int> screenArea) { showProgramMenu (screenArea); };
        panel->onLogo = [this] (juce::Rectangle<int> screenArea)
        {
            showAbout (getLocalArea (nullptr, screenArea));
        };
        panel->onStore = [this] (juce::Rectangle<int> screenArea) { showStoreMenu (screenArea); };
        panel->onLayerKey = [this] (int section, int layer, bool secondary) { layerKey (section, layer, secondary); };
        panel->onFxFocus = [this] (int set)
        {
            // The set is stored before the controls are refocused, so they are pointed at the new
            // set and not the former one.
            processorRef.fxFocus.exchange (juce::jlimit (0, 3, set));
            refocusControls (3);
        };
        panel->getPianoCategory = [this] { return focusedPianoCategory(); };
        panel->onPianoCategory = [this] (const juce::String& category) { stepPianoCategory (category); };

        // The flat controls are hidden, not deleted, so they keep their state and the way back
        // only has to show them again.
        for (auto* c : flatComponents)
            c->setVisible (false);
        tooltips.reset();

        panel->shownBank = processorRef.currentLocation.bank;
        panel->shownPage = processorRef.currentLocation.page;
        panel->pianoScreen = &pianoScreen;
        panel->organScreen = &organScreen;
        panel->synthScreen = &synthScreen;

        // Screen places on the panel's display windows, in panel units.
        organScreen.setVisible (true);
        // Adding a screen to the panel takes it away from the editor as a child, but the editor
        // still owns it; the panel only holds pointers.
        panel->addAndMakeVisible (organScreen);
        organScreen.setBounds (224, 46, 140, 62);
        pianoScreen.setVisible (true);
        panel->addAndMakeVisible (pianoScreen);
        pianoScreen.setBounds (590, 46, 116, 62);
        synthScreen.setVisible (true);
        panel->addAndMakeVisible (synthScreen);
        synthScreen.setBounds (950, 46, 140, 62);

        panel->backgroundCache = {};
        panel->repaint();
        for (auto* screen : screens)
        {
            // The same three screens serve both modes, so a flag tells each how to draw.
            screen->panelLook = true;
            screen->repaint();
        }
        keyboard.panelLook = true;
        keyboard.repaint();

        addAndMakeVisible (*panel);

        // There may be no primary display; -1 then leads to the default width of 1600.
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        const int width = editorskins::initialPanelWidth (display != nullptr ? display->userArea.getWidth() : -1);
        // A width of 1400 gives 455, which matches the fixed aspect ratio, so the constrainer has
        // nothing to correct.
        const int height = juce::roundToInt ((double) width / panelAspect);
        setResizable (true, true);
        setResizeLimits (panelMinWidth, panelMinHeight, panelMaxWidth, panelMaxHeight);
        if (auto* sizeRule = getConstrainer())
            sizeRule->setFixedAspectRatio (panelAspect);
        setSize (width, height);
    }
    else
    {
        // The screens go back to the editor before the panel is destroyed, so the panel no longer
        // has them as children when it is deleted.
        for (auto* screen : screens)
        {
            screen->setVisible (true);
            addAndMakeVisible (*screen);
            screen->panelLook = false;
            screen->repaint();
        }
        keyboard.panelLook = false;
        keyboard.repaint();

        removeChildComponent (panel.get());
        panel.reset();

        for (auto* c : flatComponents)
            c->setVisible (true);
        // Made anew for the flat window, as the panel mode dropped it.
        tooltips = std::make_unique<juce::TooltipWindow> (this, tooltipDelayMs);

        // A ratio of 0 switches the fixed shape off. It must go before the flat size is set, since
        // 1240 / 904 is about 1.37 and the panel's ratio about 3.08.
        if (auto* sizeRule = getConstrainer())
            sizeRule->setFixedAspectRatio (0.0);
        setResizable (false, false);
        // The panel's limits would otherwise stay on the constrainer and let a host squeeze
        // the fixed flat window into them.
        setResizeLimits (flatWidth, flatHeight, flatWidth, flatHeight);
        // The top left corner stays where it is while the size changes.
        setBounds (getX(), getY(), flatWidth, flatHeight);
    }

    skinBox.setSelectedItemIndex (CorradoLookAndFeel::currentSkin, juce::dontSendNotification);
    // Called directly because setting a size equal to the present one would not trigger a layout,
    // and the set of visible components has changed either way.
    resized();
    repaint();
    wholeRepaintTicks = 3;
}

juce::String CorradoEditor::focusedPianoPath() const
{
    // While a pick still loads, the piano just picked counts, not the one still playing.
    if (processorRef.getStatus().loading && pendingPianoPath != juce::File())
        return pendingPianoPath.getFullPathName();
    const juce::ScopedLock lock (processorRef.pathsLock);
    return processorRef.pianoPaths[juce::jlimit (0, 1, processorRef.focusedLayer[1].load())];
}

// Gives an empty category when the focused layer has no piano. During a load it is the category of
// the piano just picked.
juce::String CorradoEditor::focusedPianoCategory()
{
    const auto path = focusedPianoPath();
    if (path.isEmpty())
        return {};
    return CorradoProcessor::pianoCategory (juce::File (path));
}

// Picks the next piano of a category, going round at the end. With three pianos and the last one
// current, (2 + 1) % 3 = 0 leads back to the first.
void CorradoEditor::stepPianoCategory (const juce::String& category)
{
    juce::Array<juce::File> kept;
    for (const auto& f : processorRef.findPianos())
        if (CorradoProcessor::pianoCategory (f) == category)
            kept.add (f);
    // A category without pianos leaves the current piano alone and keeps the modulo below from
    // dividing by zero.
    if (kept.isEmpty())
        return;

    const auto current = focusedPianoPath();
    // Stays 0 when the current piano belongs to another category, so the step then starts at that
    // category's first piano.
    int next = 0;
    for (int i = 0; i < kept.size(); ++i)
        if (kept.getReference (i).getFullPathName().equalsIgnoreCase (current))
        {
            next = (i + 1) % kept.size();
            break;
        }
    pickPiano (kept.getReference (next));
}
