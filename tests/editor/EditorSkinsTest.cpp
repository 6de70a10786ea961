// Choosing skins, back and forth between the flat window and the resizable panel, and the
// hooks through which the panel drives the window.
#include "EditorRig.h"
#include "processor/ProcessorRig.h"

#include "editor/CorradoEditorDetail.h"
#include "panel/PerformanceWheels.h"
#include "panel/hw/HwLedList.h"
#include "panel/stage/VavovPanel.h"
#include "panel/strips/MidiLearnStrip.h"
#include "panel/strips/TransposeStrip.h"
#include "support/MessagePump.h"

#include <algorithm>

using editortest::Rig;
using L = CorradoLookAndFeel;

namespace
{
juce::String storedSkin (CorradoProcessor& p)
{
    p.settings->reload();
    return p.settings->getValue ("skin", "none");
}

// The usable width of the primary display, as the window sees it.
int displayWidth()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display != nullptr ? display->userArea.getWidth() : -1;
}
} // namespace

TEST (EditorSkins, PanelWindowStartsAtAWidthFromTheDisplay)
{
    struct Case
    {
        int display, width;
    };
    const Case cases[] = { { 1440, 1400 }, { 2560, 2000 }, { 900, 1000 }, { 1039, 1000 }, { 1040, 1000 },
                           { 2039, 1999 }, { 2040, 2000 }, { -1, 1600 } };
    for (const auto& c : cases)
        EXPECT_EQ (editorskins::initialPanelWidth (c.display), c.width) << c.display;
}

TEST (EditorSkins, ChoosingTheSkinShownChangesNothing)
{
    Rig rig;
    auto& e = *rig.editor;
    EXPECT_EQ (storedSkin (*rig.processor), "none");
    e.chooseSkin (0);
    e.chooseSkin (-1);
    EXPECT_EQ (storedSkin (*rig.processor), "none");
    EXPECT_EQ (L::currentSkin, 0);
}

TEST (EditorSkins, TheRedFlatSkinRecoloursWithoutMovingTheWindow)
{
    Rig rig;
    auto& e = *rig.editor;
    e.chooseSkin (1);
    EXPECT_EQ (storedSkin (*rig.processor), "1");
    EXPECT_EQ (L::currentSkin, 1);
    EXPECT_EQ (e.skinBox.getSelectedItemIndex(), 1);
    // Captions, tints, strips, keyboard and screens take the red palette at once.
    EXPECT_EQ (e.cutoff.caption.findColour (juce::Label::textColourId), L::textDim);
    EXPECT_EQ (e.cutoff.slider.findColour (juce::Slider::rotarySliderFillColourId), L::synth);
    EXPECT_EQ (e.percOn.button.findColour (juce::ToggleButton::tickColourId), L::organ);
    EXPECT_EQ (e.organZone.box.findColour (juce::ComboBox::arrowColourId), L::organ);
    EXPECT_EQ (e.tune.slider.findColour (juce::Slider::rotarySliderFillColourId), L::accent);
    EXPECT_EQ (e.transposeStrip->labelColour, L::textDim);
    EXPECT_EQ (e.midiLearnStrip->textColour, L::textDim);
    EXPECT_EQ (e.keyboard.findColour (juce::MidiKeyboardComponent::keyDownOverlayColourId), L::accent);
    EXPECT_EQ (e.keyboard.findColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId),
               L::accent.withAlpha ((juce::uint8) 0x4c));
    EXPECT_EQ (e.synthScreen.colour, L::synth);

    testsupport::pumpMessages (50);
    EXPECT_EQ (e.panel, nullptr);
    EXPECT_EQ (e.getWidth(), 1240);
    EXPECT_EQ (e.getHeight(), 904);
}

TEST (EditorSkins, IntoThePanelAndBackToTheFlatWindow)
{
    Rig rig;
    auto& e = *rig.editor;
    testsupport::tolerateMissingWindowManager();
    e.addToDesktop (0);
    e.setVisible (true);
    rig.processor->currentLocation = { 3, 5, 0 };

    e.chooseSkin (2);
    // The palette changes at once, the window mode when the message loop runs.
    EXPECT_EQ (e.panel, nullptr);
    testsupport::pumpMessages (50);
    ASSERT_NE (e.panel, nullptr);
    auto& panel = *e.panel;
    EXPECT_EQ (panel.skinBox.getNumItems(), 3);
    EXPECT_EQ (panel.skinBox.getSelectedItemIndex(), 2);
    EXPECT_EQ (panel.shownBank, 3);
    EXPECT_EQ (panel.shownPage, 5);
    EXPECT_EQ (panel.pianoScreen, &e.pianoScreen);
    EXPECT_EQ (e.organScreen.getParentComponent(), &panel);
    EXPECT_EQ (e.organScreen.getBounds(), juce::Rectangle<int> (224, 46, 140, 62));
    EXPECT_EQ (e.pianoScreen.getBounds(), juce::Rectangle<int> (590, 46, 116, 62));
    EXPECT_EQ (e.synthScreen.getBounds(), juce::Rectangle<int> (950, 46, 140, 62));
    EXPECT_TRUE (e.synthScreen.panelLook);
    EXPECT_TRUE (e.keyboard.panelLook);
    EXPECT_FALSE (e.settingsButton.isVisible());
    EXPECT_FALSE (e.logoSpot->isVisible());
    EXPECT_TRUE (e.wheels->isVisible());

    const int width = editorskins::initialPanelWidth (displayWidth());
    EXPECT_EQ (e.getWidth(), width);
    EXPECT_EQ (e.getHeight(), juce::roundToInt (width / (40.0 / 13.0)));
    EXPECT_TRUE (e.isResizable());
    auto* rule = e.getConstrainer();
    ASSERT_NE (rule, nullptr);
    EXPECT_EQ (rule->getMinimumWidth(), 1000);
    EXPECT_EQ (rule->getMinimumHeight(), 325);
    EXPECT_EQ (rule->getMaximumWidth(), 2400);
    EXPECT_EQ (rule->getMaximumHeight(), 780);
    EXPECT_DOUBLE_EQ (rule->getFixedAspectRatio(), 40.0 / 13.0);

    // Choosing again through the panel's own box.
    panel.skinBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (L::currentSkin, 0);
    testsupport::pumpMessages (50);
    EXPECT_EQ (e.panel, nullptr);
    EXPECT_EQ (e.organScreen.getParentComponent(), &e);
    EXPECT_EQ (e.organScreen.getBounds(), juce::Rectangle<int> (24, 82, 210, 78));
    EXPECT_FALSE (e.organScreen.panelLook);
    EXPECT_FALSE (e.keyboard.panelLook);
    EXPECT_TRUE (e.settingsButton.isVisible());
    EXPECT_TRUE (e.logoSpot->isVisible());
    EXPECT_EQ (e.synthCaptions.size(), 6u);
    EXPECT_EQ (e.skinBox.getSelectedItemIndex(), 0);

    // Back at the fixed flat size, and a host may not resize it into the panel's limits.
    EXPECT_EQ (e.getWidth(), 1240);
    EXPECT_EQ (e.getHeight(), 904);
    EXPECT_FALSE (e.isResizable());
    rule = e.getConstrainer();
    ASSERT_NE (rule, nullptr);
    EXPECT_DOUBLE_EQ (rule->getFixedAspectRatio(), 0.0);
    EXPECT_EQ (rule->getMinimumWidth(), 1240);
    EXPECT_EQ (rule->getMaximumWidth(), 1240);
    EXPECT_EQ (rule->getMinimumHeight(), 904);
    EXPECT_EQ (rule->getMaximumHeight(), 904);
}

TEST (EditorSkins, ASwitchPendingWhenTheWindowClosesDoesNothing)
{
    Rig rig;
    rig.editor->chooseSkin (2);
    rig.editor.reset();
    testsupport::pumpMessages (50);
    // The choice is kept: the next window opens in the panel skin.
    EXPECT_EQ (storedSkin (*rig.processor), "2");
    rig.editor = std::make_unique<CorradoEditor> (*rig.processor);
    EXPECT_NE (rig.editor->panel, nullptr);
}

TEST (EditorSkins, PanelHooksReachTheWindow)
{
    Rig rig (2);
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    auto& panel = *e.panel;
    for (const bool hookSet : { (bool) panel.onSettings, (bool) panel.onLogo, (bool) panel.onProgramScreen,
                                (bool) panel.onStore, (bool) panel.onLayerKey, (bool) panel.onFxFocus,
                                (bool) panel.onSynthControllers, (bool) panel.getPianoCategory,
                                (bool) panel.onPianoCategory, (bool) panel.skinBox.onChange })
        EXPECT_TRUE (hookSet);

    // A panel control follows the effect focus through the window's re-binding too.
    juce::String boundTo;
    panel.rebinders.emplace_back ("bass", [&] (const juce::String& id) { boundTo = id; });
    p.focusedLayer[2] = 1;
    panel.onFxFocus (7);
    EXPECT_EQ (p.fxFocus.load(), 3);
    EXPECT_EQ (boundTo, "bass_sB");
    EXPECT_EQ (e.bass.slider.getProperties()["paramId"].toString(), "bass_sB");
    panel.onFxFocus (-2);
    EXPECT_EQ (p.fxFocus.load(), 0);
    EXPECT_EQ (boundTo, "bass");

    // A re-bind repaints every LED list of the panel itself: a list that draws from its
    // own cached image is not redrawn by a repaint of the panel alone.
    hw::LedList leds ({ "One", "Two" }, 1, false);
    leds.setBounds (0, 0, 40, 20);
    leds.setVisible (true);
    panel.addChildComponent (leds);
    auto& ledRepaints = editortest::RepaintLog::installOn (leds);
    panel.ledLists.push_back (&leds);
    panel.onFxFocus (1);
    EXPECT_FALSE (ledRepaints.areas.empty());
    panel.ledLists.clear();
    panel.removeChildComponent (&leds);

    rig.set ("organLayer_B", 0.0f);
    panel.onLayerKey (0, 1, false);
    EXPECT_TRUE (p.isLayerOn (0, 1));
    EXPECT_EQ (p.focusedLayer[0].load(), 1);
    EXPECT_EQ (p.fxFocus.load(), 1);
}

TEST (EditorSkins, PianoCategoryKeysWalkThroughThePianosOfTheCategory)
{
    Rig rig (2);
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    auto& panel = *e.panel;
    const auto pianos = CorradoProcessor::dataFolder().getChildFile ("Pianos");
    for (const char* name : { "Bright Grand.npno", "Felt Grand.npno", "Rhodes Mk1.npno" })
        pianos.getChildFile (name).replaceWithText ("x");
    ASSERT_TRUE (processortest::soundsListed (p, true, true, { "Bright Grand.npno", "Felt Grand.npno", "Rhodes Mk1.npno" }));
    const auto path = [&] (const char* name) { return pianos.getChildFile (name).getFullPathName(); };
    // What the focused layer plays, and whether a pick is still loading (the picks' own
    // loads of these unreadable files are stopped first).
    const auto layerShows = [&] (const juce::String& playing, bool loading)
    {
        p.pianoLoaders[0].reset();
        const juce::ScopedLock lock (p.pathsLock);
        p.pianoPaths[0] = playing;
        p.pianoStatus[0].loading = loading;
    };

    EXPECT_EQ (panel.getPianoCategory(), "");
    panel.onPianoCategory ("Grand");
    EXPECT_EQ (e.pendingPianoPath, path ("Bright Grand.npno"));

    // While that pick loads, the category and the next step start from it, not from the
    // piano still playing.
    layerShows (path ("Rhodes Mk1.npno"), true);
    EXPECT_EQ (panel.getPianoCategory(), "Grand");
    panel.onPianoCategory ("Grand");
    EXPECT_EQ (e.pendingPianoPath, path ("Felt Grand.npno"));

    // Once loaded, the layer's piano counts; the step wraps around.
    layerShows (path ("Felt Grand.npno"), false);
    EXPECT_EQ (panel.getPianoCategory(), "Grand");
    panel.onPianoCategory ("Grand");
    EXPECT_EQ (e.pendingPianoPath, path ("Bright Grand.npno"));

    // Another category starts at its first piano; one without pianos changes nothing.
    layerShows (path ("Bright Grand.npno"), false);
    panel.onPianoCategory ("Electric");
    EXPECT_EQ (e.pendingPianoPath, path ("Rhodes Mk1.npno"));
    layerShows (path ("Rhodes Mk1.npno"), false);
    panel.onPianoCategory ("Clav & Harpsichord");
    EXPECT_EQ (e.pendingPianoPath, path ("Rhodes Mk1.npno"));
    p.pianoLoaders[0].reset();
}

// The desktop may give the window its new size only after a switch of window mode painted
// it: the ticks after the switch paint the whole window again, each way, and then stop.
TEST (EditorSkins, TheWholeWindowIsPaintedAgainAfterASkinSwitch)
{
    Rig rig;
    auto& e = *rig.editor;
    e.setVisible (true); // a hidden window asks for no repaint
    for (const int skin : { 2, 0 })
    {
        e.chooseSkin (skin);
        testsupport::pumpMessages (50);
        ASSERT_EQ (e.panel != nullptr, skin == 2);
        auto& log = editortest::RepaintLog::installOn (e);
        const auto whole = [&]
        {
            const bool painted = std::any_of (log.areas.begin(), log.areas.end(),
                                              [&] (const auto& a) { return a.contains (e.getLocalBounds()); });
            log.areas.clear();
            return painted;
        };
        e.tick();
        EXPECT_TRUE (whole()) << "skin " << skin << ": the first tick after the switch";
        for (int i = 0; i < 5; ++i)
            e.tick();
        log.areas.clear();
        e.tick();
        EXPECT_FALSE (whole()) << "skin " << skin << ": a still window paints nothing whole";
        e.setCachedComponentImage (nullptr);
    }
}
