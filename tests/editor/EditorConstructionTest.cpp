// Opening and closing the window in each skin, and what the constructor builds.
#include "EditorRig.h"

#include "editor/CorradoEditorDetail.h"
#include "panel/PerformanceWheels.h"
#include "panel/stage/VavovPanel.h"
#include "panel/strips/DroneStrip.h"
#include "panel/strips/MidiLearnStrip.h"
#include "panel/strips/PanicKey.h"
#include "panel/strips/TransposeStrip.h"

#include <algorithm>

using editortest::Rig;

namespace
{
// The list holds pointers to non-const components; taking a const pointer lets the tests search
// for either sort.
bool contains (const std::vector<juce::Component*>& list, const juce::Component* c)
{
    return std::find (list.begin(), list.end(), c) != list.end();
}
} // namespace

TEST (EditorConstruction, OpensAndClosesInEverySkin)
{
    struct Case
    {
        const char* what;
        int storedSkin;
        bool panel;
    };
    const Case cases[] = { { "Dark", 0, false }, { "Vavov Red", 1, false }, { "Vavov Panel", 2, true } };
    for (const auto& c : cases)
    {
        // The stored skin is handed to the rig before the window exists, since the constructor
        // picks the look and decides whether a panel is built. The same number is the skin's index
        // in the combo box.
        Rig rig (c.storedSkin);
        auto& e = *rig.editor;
        EXPECT_EQ (CorradoLookAndFeel::currentSkin, c.storedSkin) << c.what;
        EXPECT_EQ (e.skinBox.getSelectedItemIndex(), c.storedSkin) << c.what;
        EXPECT_EQ (e.panel != nullptr, c.panel) << c.what;
        if (c.panel)
        {
            // All flat parts exist but are hidden; the screens sit on the panel.
            EXPECT_FALSE (e.flatComponents.empty());
            // The flat parts are hidden rather than left out, so code that reaches for them finds
            // them in the panel skin too.
            for (auto* child : e.flatComponents)
                EXPECT_FALSE (child->isVisible()) << c.what;
            // The screens are one set of objects used by both looks. In the panel skin they become
            // children of the panel, in the flat skins they belong to the window.
            EXPECT_EQ (e.pianoScreen.getParentComponent(), e.panel.get());
            EXPECT_TRUE (e.pianoScreen.panelLook);
            EXPECT_TRUE (e.keyboard.panelLook);
            EXPECT_TRUE (e.isResizable());
        }
        else
        {
            // The flat skins have one fixed size; the panel is the one that can be resized.
            EXPECT_EQ (e.getWidth(), 1240) << c.what;
            EXPECT_EQ (e.getHeight(), 904) << c.what;
            EXPECT_EQ (e.pianoScreen.getParentComponent(), &e);
            EXPECT_FALSE (e.isResizable());
        }
        // The casts give the list's entries one common type. These parts serve both looks, so
        // hiding the flat list must not take them along.
        for (juce::Component* always : { (juce::Component*) &e.keyboard, (juce::Component*) e.wheels.get(),
                                         (juce::Component*) &e.pianoScreen, (juce::Component*) &e.organScreen,
                                         (juce::Component*) &e.synthScreen })
            EXPECT_TRUE (always->isVisible()) << c.what;
        // Closing here, with the processor still alive, makes the window's teardown part of what
        // is tested in each skin.
        rig.editor.reset();
    }
}

TEST (EditorConstruction, FlatListHoldsEveryChildButTheScreensKeyboardAndWheels)
{
    Rig rig;
    auto& e = *rig.editor;
    // These five must stay out of the flat list, because the panel skin hides whatever is in it.
    for (const juce::Component* kept : { (juce::Component*) &e.pianoScreen, (juce::Component*) &e.organScreen,
                                         (juce::Component*) &e.synthScreen, (juce::Component*) &e.keyboard,
                                         (juce::Component*) e.wheels.get() })
        EXPECT_FALSE (contains (e.flatComponents, kept));
    for (const juce::Component* flat : { (juce::Component*) &e.settingsButton, (juce::Component*) &e.skinBox,
                                         (juce::Component*) &e.skinLabel, (juce::Component*) e.logoSpot.get(),
                                         (juce::Component*) e.droneStrip.get(), (juce::Component*) e.midiLearnStrip.get(),
                                         (juce::Component*) e.transposeStrip.get(), (juce::Component*) e.panicKey.get(),
                                         (juce::Component*) e.drawbars[8].get(), (juce::Component*) &e.splitBox,
                                         (juce::Component*) &e.cutoff.slider, (juce::Component*) &e.cutoff.caption,
                                         (juce::Component*) &e.tapButton, (juce::Component*) &e.controllersButton })
        EXPECT_TRUE (contains (e.flatComponents, flat));
    // Every flat-list entry is a child of the window, in child order.
    int last = -1;
    for (auto* c : e.flatComponents)
    {
        const int at = e.getIndexOfChildComponent (c);
        EXPECT_GT (at, last);
        last = at;
    }
}

TEST (EditorConstruction, KeysTextsAndTooltips)
{
    Rig rig;
    auto& e = *rig.editor;
    EXPECT_EQ (e.settingsButton.getButtonText(), "Settings");
    EXPECT_EQ (e.effectsButton.getButtonText(), "Effects");
    EXPECT_EQ (e.controllersButton.getButtonText(), "Wheel / A.T.");
    EXPECT_EQ (e.storeButton.getButtonText(), "Store");
    // The arrows are small triangles outside ASCII, so they are made from their code points.
    EXPECT_EQ (e.prevButton.getButtonText(), juce::String::charToString ((juce::juce_wchar) 0x25c2));
    EXPECT_EQ (e.nextButton.getButtonText(), juce::String::charToString ((juce::juce_wchar) 0x25b8));
    EXPECT_EQ (e.prevButton.getTooltip(), "Previous program");
    EXPECT_EQ (e.nextButton.getTooltip(), "Next program");
    // The version stands here as text, as in the About box test, and both must follow a new
    // version.
    EXPECT_EQ (e.logoSpot->getTooltip(), "About Tavolin (version 0.31.1)");
    EXPECT_EQ (e.tapButton.getTooltip(), "Tap the tempo (two or more taps). The arpeggiator TEMPO knob sets it too.");

    // The first index is the section (0 organ, 1 piano, 2 synth), the second the layer.
    EXPECT_EQ (e.layerKeys[2][2].getButtonText(), "C");
    EXPECT_EQ (e.layerKeys[1][1].getTooltip(), "Layer B: click to turn on / edit it, right-click to turn it off");
    // Organ and piano have no layer C.
    EXPECT_EQ (e.layerKeys[0][2].getParentComponent(), nullptr);
    EXPECT_EQ (e.layerKeys[1][2].getParentComponent(), nullptr);

    // The keys carry short names and the tooltips the full ones, so the two lists must keep the
    // same order of sources.
    const char* morphTexts[] = { "Wheel", "A.T.", "Pedal" };
    const char* sources[] = { "Wheel", "Aftertouch", "Control Pedal" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (e.morphKeys[i].getButtonText(), morphTexts[i]);
        EXPECT_EQ (e.morphKeys[i].getTooltip(), juce::String ("Morph by ") + sources[i]
                                                    + ": click, turn knobs to where it should take them, click again. Right-click to clear.");
    }

    ASSERT_EQ (e.skinBox.getNumItems(), 3);
    EXPECT_EQ (e.skinBox.getItemText (0), "Dark");
    EXPECT_EQ (e.skinBox.getItemText (1), "Vavov Red");
    EXPECT_EQ (e.skinBox.getItemText (2), "Vavov Panel");
    // Item ids are the index plus 1, since a juce::ComboBox uses id 0 for no selection.
    EXPECT_EQ (e.skinBox.getItemId (2), 3);
    EXPECT_EQ (e.skinLabel.getText(), "SKIN");
    EXPECT_TRUE ((bool) e.skinLabel.getProperties()["dim"]);

    EXPECT_EQ (e.pianoScreen.emptyText, "No pianos yet: add a folder with .npno files");
    EXPECT_EQ (e.synthScreen.emptyText, "Nothing to play");
    EXPECT_EQ (e.synthScreen.searchHint, "Search waves and samples");
    EXPECT_EQ (e.organScreen.calloutParent, &e);
}

TEST (EditorConstruction, KeyboardSettings)
{
    {
        Rig rig;
        auto& k = rig.editor->keyboard;
        // Notes 21 to 108 are the 88 keys of a piano, 52 of them white.
        EXPECT_EQ (k.getRangeStart(), 21);
        EXPECT_EQ (k.getRangeEnd(), 108);
        EXPECT_EQ (k.getOctaveForMiddleC(), 4);
        EXPECT_TRUE (k.litKeys);
        EXPECT_EQ (k.findColour (juce::MidiKeyboardComponent::shadowColourId).getARGB(), 0x66000000u);
        // Laid out beside the wheels: 1156 px for 52 white keys.
        EXPECT_FLOAT_EQ (k.getKeyWidth(), 1156.0f / 52.0f);
    }
    {
        // The second argument keeps the rig from opening a window, so the setting can be written
        // before the constructor reads it.
        Rig rig (0, false);
        rig.processor->settings->setValue ("litKeys", false);
        rig.editor = std::make_unique<CorradoEditor> (*rig.processor);
        EXPECT_FALSE (rig.editor->keyboard.litKeys);
    }
}

TEST (EditorConstruction, FirstRefreshFindsTheLayerSignatureUnchanged)
{
    Rig rig;
    auto& e = *rig.editor;
    // The signature is a text of the values that decide how the layers are shown. If the
    // constructor left it unset or built it in another way, the first tick would see a change that
    // never happened.
    const auto atStart = e.layerSignature;
    EXPECT_EQ (atStart, e.currentLayerSignature());
    // 18 values, each followed by a comma.
    EXPECT_EQ (juce::StringArray::fromTokens (atStart, ",", "").size(), 19);
    e.tick();
    EXPECT_EQ (e.layerSignature, atStart);

    // The split point is one of the values, so moving it must change the text at the next tick,
    // and the stored text must again equal a fresh one.
    rig.set ("split", 48);
    e.tick();
    EXPECT_NE (e.layerSignature, atStart);
    EXPECT_EQ (e.layerSignature, e.currentLayerSignature());
}

TEST (EditorConstruction, ASecondWindowKeepsTheSkinOfTheFirst)
{
    Rig rig (1);
    // The skin is a static of the look-and-feel, not a member of the window, so it outlives the
    // window that set it.
    rig.editor.reset();
    // Closing the window keeps the process-wide skin; the next one shows it.
    EXPECT_EQ (CorradoLookAndFeel::currentSkin, 1);
    rig.editor = std::make_unique<CorradoEditor> (*rig.processor);
    // The colours are checked on the new window's own objects, because a correct skin number alone
    // would not show that its colours were applied.
    EXPECT_EQ (rig.editor->lookAndFeel.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xff1e0a0cu);
    EXPECT_EQ (rig.editor->pianoScreen.colour.getARGB(), 0xffffd36bu);
}

TEST (EditorConstruction, TheProcessorsFactoryBuildsThisWindow)
{
    Rig rig (0, false);
    // createEditor hands over a raw pointer that the caller owns. The unique_ptr is declared after
    // the rig, so the window is gone before the processor it refers to.
    std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor->createEditor());
    EXPECT_NE (dynamic_cast<CorradoEditor*> (editor.get()), nullptr);
}
