// The user acting on the window: layer keys and focus, morph keys and their menu, the
// logo's click area, sound picks and files dropped on the window.
#include "EditorRig.h"

#include "editor/CorradoEditorDetail.h"
#include "support/MessagePump.h"
#include "support/ZipWriter.h"

using editortest::Rig;

namespace
{
juce::MouseEvent pressOn (juce::Component& c, juce::ModifierKeys mods)
{
    const juce::Point<float> pos (c.getWidth() / 2.0f, c.getHeight() / 2.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                             &c, juce::Time::getCurrentTime(), pos, juce::Time::getCurrentTime(), 1, false);
}

// A click on a key as the framework delivers it: the key's own handlers first, then its
// mouse listener (the window), for the press and for the release.
void clickKey (CorradoEditor& e, juce::Component& key, juce::ModifierKeys mods)
{
    const auto ev = pressOn (key, mods);
    key.mouseDown (ev);
    e.mouseDown (ev);
    key.mouseUp (ev);
    e.mouseUp (ev);
}

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys ctrlLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

// A window on the desktop (keys only take clicks while showing), with its menus captured.
struct Clickable : Rig
{
    Clickable()
    {
        testsupport::tolerateMissingWindowManager();
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->seams.showMenu = [this] (const juce::PopupMenu& m, const juce::PopupMenu::Options&, std::function<void (int)> done)
        {
            menu = m;
            answer = std::move (done);
            ++menus;
        };
    }

    void layers (int section, std::initializer_list<bool> on)
    {
        static const char* const ids[3][3] = { { "organLayer", "organLayer_B", "" },
                                                { "pianoLayer", "pianoLayer_B", "" },
                                                { "synthLayer", "synthLayer_B", "synthLayer_C" } };
        int l = 0;
        for (const bool v : on)
            set (ids[section][l++], v ? 1.0f : 0.0f);
    }

    juce::PopupMenu menu;
    std::function<void (int)> answer;
    int menus = 0;
};

// Id, text, enabled and ticked of every item, one line each.
juce::String flatten (const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        lines.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (disabled)")
                   + (item.isTicked ? " (ticked)" : ""));
    }
    return lines.joinIntoString ("\n");
}
} // namespace

TEST (EditorInput, LayerKeySequences)
{
    struct Case
    {
        const char* what;
        int section;
        std::initializer_list<bool> on;
        int focused;
        int key;
        juce::ModifierKeys mods;
        std::initializer_list<bool> onAfter;
        int focusedAfter;
        int fxAfter; // the effect focus starts at 0
    };
    const Case cases[] = {
        { "click on a layer that is off turns it on and focuses it", 2, { true, false, false }, 0, 2, left,
          { true, false, true }, 2, 3 },
        { "click on a layer that is on only focuses it", 1, { true, true }, 0, 1, left, { true, true }, 1, 2 },
        { "right-click on the only layer on changes nothing", 0, { true, false }, 0, 0, right, { true, false }, 0, 0 },
        { "right-click on a layer that is off changes nothing", 2, { true, false, false }, 0, 1, right,
          { true, false, false }, 0, 0 },
        { "right-click on an unfocused layer turns it off, nothing more", 2, { true, true, false }, 0, 1, right,
          { true, false, false }, 0, 0 },
        { "right-click on the focused layer moves the focus to the first one on", 2, { true, true, true }, 1, 1, right,
          { true, false, true }, 0, 3 },
        { "ctrl-click is a right-click", 1, { true, true }, 1, 1, ctrlLeft, { true, false }, 0, 2 },
    };
    for (const auto& c : cases)
    {
        Clickable rig;
        auto& p = *rig.processor;
        rig.layers (c.section, c.on);
        p.focusedLayer[c.section] = c.focused;
        p.fxFocus = 0;
        clickKey (*rig.editor, rig.editor->layerKeys[c.section][c.key], c.mods);
        int l = 0;
        for (const bool expected : c.onAfter)
            EXPECT_EQ (p.isLayerOn (c.section, l++), expected) << c.what << ", layer " << (l - 1);
        EXPECT_EQ (p.focusedLayer[c.section].load(), c.focusedAfter) << c.what;
        EXPECT_EQ (p.fxFocus.load(), c.fxAfter) << c.what;
    }
}

TEST (EditorInput, ALayerKeyRebindsTheSectionAndTheEffectControls)
{
    Clickable rig;
    auto& e = *rig.editor;
    rig.layers (1, { true, true });
    e.shownWave = 3;
    e.layerKey (1, 1, false);
    EXPECT_EQ (e.dynamics.slider.getProperties()["paramId"].toString(), "dynamics_B");
    EXPECT_EQ (e.bass.slider.getProperties()["paramId"].toString(), "bass_pB");
    // The next refresh writes the SHAPE caption again.
    EXPECT_EQ (e.shownWave, -1);
    // The panel's layer keys reach the same operation.
    rig.layers (2, { true, false, false });
    e.layerKey (2, 2, false);
    EXPECT_TRUE (rig.processor->isLayerOn (2, 2));
    EXPECT_EQ (e.cutoff.slider.getProperties()["paramId"].toString(), "cutoff_C");
    EXPECT_EQ (e.bass.slider.getProperties()["paramId"].toString(), "bass_sC");
}

TEST (EditorInput, MorphKeysRecordAndTheirRightClickOffersToClear)
{
    Clickable rig;
    auto& e = *rig.editor;
    auto& p = *rig.processor;

    clickKey (e, e.morphKeys[1], left);
    EXPECT_EQ (p.morphEditSource, 1);
    clickKey (e, e.morphKeys[2], left); // ends the first, starts the second
    EXPECT_EQ (p.morphEditSource, 2);
    clickKey (e, e.morphKeys[2], left); // a second click ends it
    EXPECT_EQ (p.morphEditSource, -1);

    // A right-click opens the menu and records nothing.
    clickKey (e, e.morphKeys[0], right);
    EXPECT_EQ (p.morphEditSource, -1);
    ASSERT_EQ (rig.menus, 1);
    EXPECT_EQ (flatten (rig.menu), "1 Clear Wheel morphs (disabled)\n2 Clear all morphs");

    const int cutoff = p.indexOf ("cutoff");
    p.setMorphTarget (0, cutoff, 0.5f);
    p.setMorphTarget (1, cutoff, 0.5f);
    clickKey (e, e.morphKeys[0], right);
    EXPECT_EQ (flatten (rig.menu), "1 Clear Wheel morphs\n2 Clear all morphs");
    rig.answer (1);
    EXPECT_EQ (p.morphCount[0].load(), 0);
    EXPECT_EQ (p.morphCount[1].load(), 1);

    clickKey (e, e.morphKeys[2], right);
    EXPECT_EQ (flatten (rig.menu), "1 Clear Control Pedal morphs (disabled)\n2 Clear all morphs");
    rig.answer (0); // dismissed
    EXPECT_EQ (p.morphCount[1].load(), 1);
    clickKey (e, e.morphKeys[2], right);
    rig.answer (2);
    EXPECT_EQ (p.morphCount[1].load(), 0);

    // An answer after the window closed is dropped.
    p.setMorphTarget (1, cutoff, 0.5f);
    clickKey (e, e.morphKeys[1], right);
    auto late = rig.answer;
    rig.editor.reset();
    late (2);
    EXPECT_EQ (p.morphCount[1].load(), 1);
}

TEST (EditorInput, LogoSpotRunsItsClickOnlyForAReleaseInside)
{
    Clickable rig;
    auto& spot = *rig.editor->logoSpot;
    int clicks = 0;
    spot.onClick = [&] { ++clicks; };
    auto releaseAt = [&] (float x, juce::ModifierKeys mods)
    {
        const juce::Point<float> pos (x, 20.0f);
        spot.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 1.0f, 0.0f, 0.0f,
                                        0.0f, 0.0f, &spot, &spot, juce::Time::getCurrentTime(), pos,
                                        juce::Time::getCurrentTime(), 1, false));
    };
    releaseAt (100.0f, left);
    releaseAt (100.0f, right);
    releaseAt (260.0f, left); // the spot is 200 wide
    EXPECT_EQ (clicks, 2);
    spot.onClick = nullptr;
    releaseAt (100.0f, left);
}

TEST (EditorInput, PickingAPianoLoadsItIntoTheFocusedLayerAndSwitchesThePianoOn)
{
    Rig rig;
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    testsupport::TempFolder folder;
    const auto file = folder.file ("Felt Grand.npno");
    file.replaceWithText ("not a piano");
    rig.set ("pianoOn", 0.0f);
    p.focusedLayer[1] = 1;
    e.pickPiano (file);
    EXPECT_EQ (e.pendingPianoPath, file.getFullPathName());
    EXPECT_NE (p.pianoLoaders[1], nullptr);
    EXPECT_EQ (p.pianoLoaders[0], nullptr);
    EXPECT_EQ (rig.raw ("pianoOn"), 1.0f);
    p.pianoLoaders[1].reset();
}

TEST (EditorInput, PickingASampleLoadsItAndSelectsTheSampleWave)
{
    Rig rig;
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    testsupport::TempFolder folder;
    const auto file = folder.file ("Choir.nsmp3");
    file.replaceWithText ("not a sample");
    rig.set ("synthOn", 0.0f);
    p.focusedLayer[2] = 2;
    e.pickSample (file);
    EXPECT_EQ (e.pendingSamplePath, file.getFullPathName());
    EXPECT_NE (p.sampleLoaders[2], nullptr);
    EXPECT_EQ (rig.raw ("wave_C"), 6.0f);
    EXPECT_EQ (rig.raw ("wave"), 0.0f);
    EXPECT_EQ (rig.raw ("synthOn"), 1.0f);
    p.sampleLoaders[2].reset();
}

TEST (EditorInput, DragsOfSoundsAndBundlesAreWanted)
{
    testsupport::TempFolder folder;
    testsupport::ZipWriter zip;
    zip.add ("Pianos/Felt.npno", testsupport::ZipWriter::bytes ("x"));
    const auto bundle = folder.file ("Lib.ns4pbundle");
    ASSERT_TRUE (zip.writeTo (bundle));
    const auto notZip = folder.file ("Fake.nbundle");
    notZip.replaceWithText ("plain text");

    Rig rig;
    auto& e = *rig.editor;
    struct Case
    {
        juce::StringArray paths;
        bool wanted;
    };
    const Case cases[] = {
        { {}, false },
        { { "/x/Piano.NPNO" }, true },
        { { "/x/a.txt", "/x/Choir.nsmp4" }, true },
        { { "/x/Choir.nsmp3" }, true },
        { { bundle.getFullPathName() }, true },
        { { notZip.getFullPathName(), "/x/a.wav" }, false },
        { { "/x/a.npno.txt" }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (e.isInterestedInFileDrag (c.paths), c.wanted) << c.paths.joinIntoString (", ");
}

TEST (EditorInput, ADropAddsEveryBundleAndLoadsTheFirstPianoAndSample)
{
    Rig rig;
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    testsupport::TempFolder folder;
    testsupport::ZipWriter zip;
    zip.add ("Pianos/Felt.npno", testsupport::ZipWriter::bytes ("x"));
    const auto bundleA = folder.file ("A.ns4pbundle");
    const auto bundleB = folder.file ("B.nbundle");
    ASSERT_TRUE (zip.writeTo (bundleA));
    ASSERT_TRUE (zip.writeTo (bundleB));
    const auto first = folder.file ("First.npno"), second = folder.file ("Second.npno"), sample = folder.file ("Pad.nsmp");
    for (const auto& f : { first, second, sample })
        f.replaceWithText ("x");

    e.fileDragEnter ({ first.getFullPathName() }, 10, 10);
    EXPECT_TRUE (e.dragActive);
    e.filesDropped ({ first.getFullPathName(), bundleA.getFullPathName(), second.getFullPathName(), "/x/notes.txt",
                      sample.getFullPathName(), bundleB.getFullPathName() },
                    10, 10);
    EXPECT_FALSE (e.dragActive);
    EXPECT_EQ (e.pendingPianoPath, first.getFullPathName());
    EXPECT_EQ (e.pendingSamplePath, sample.getFullPathName());
    const auto folders = p.getSoundFolders();
    EXPECT_TRUE (folders.contains (bundleA));
    EXPECT_TRUE (folders.contains (bundleB));
    p.pianoLoaders[0].reset();
    p.sampleLoaders[0].reset();
}
