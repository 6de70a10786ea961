// The user acting on the window: layer keys and focus, morph keys and their menu, the
// logo's click area, sound picks and files dropped on the window.
#include "EditorRig.h"

#include "editor/CorradoEditorDetail.h"
#include "panel/stage/VavovPanel.h"
#include "support/MessagePump.h"
#include "support/ZipWriter.h"

using editortest::Rig;

namespace
{
// Builds a single-click event at the middle of the component, so that a release with it counts as
// inside.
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
    // One event serves for press and release. The order matters: the key changes its own state
    // first, and the window, as its listener, then acts on the press or the release.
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
    // The window must be on the desktop and visible before a key reacts. The missing window
    // manager of a headless run has to be tolerated before addToDesktop is called.
    Clickable()
    {
        testsupport::tolerateMissingWindowManager();
        editor->addToDesktop (0);
        editor->setVisible (true);
        // No menu is opened: the menu is copied, as the reference is good for this call alone, and
        // the callback is kept so that a test can give the answer itself, now or later.
        editor->seams.showMenu = [this] (const juce::PopupMenu& m, const juce::PopupMenu::Options&, std::function<void (int)> done)
        {
            menu = m;
            answer = std::move (done);
            ++menus;
        };
    }

    // Switches the first layers of a section, as many as the list has. Organ and piano take at
    // most two entries, for their third id is empty.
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
    // The second argument makes the iterator go into submenus as well.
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
        // One row is a section's state before the click, the click, and the state expected after
        // it.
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
    // A click that focuses a layer moves the effect focus to its section, which is the section
    // index plus 1: 2 for piano, 3 for synth. Where the focus stays, fxAfter stays 0. In the case
    // with three synth layers on and the second focused, switching that one off leaves { on, off,
    // on }, so the focus falls to layer 0 and the effect focus becomes 3.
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
        // Each case gets its own window and processor, as layers, focus and effect focus would
        // otherwise carry over.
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
    // Any value but -1 will do here; it makes the reset by layerKey visible.
    e.shownWave = 3;
    e.layerKey (1, 1, false);
    EXPECT_EQ (e.dynamics.slider.getProperties()["paramId"].toString(), "dynamics_B");
    EXPECT_EQ (e.bass.slider.getProperties()["paramId"].toString(), "bass_pB");
    // The next refresh writes the SHAPE caption again.
    EXPECT_EQ (e.shownWave, -1);
    // The panel's layer keys reach the same operation.
    rig.layers (2, { true, false, false });
    // Layer C is off, so this one call has to switch it on, focus it and rebind both the synth
    // section and the effects, now on the synth's own chain.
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
    // morphEditSource is the index of the source being recorded, or -1 when none is. A single
    // field holds it, so two sources cannot record at once.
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
    // One target each for source 0 and source 1, so that clearing one source can be told from
    // clearing both.
    p.setMorphTarget (0, cutoff, 0.5f);
    p.setMorphTarget (1, cutoff, 0.5f);
    clickKey (e, e.morphKeys[0], right);
    EXPECT_EQ (flatten (rig.menu), "1 Clear Wheel morphs\n2 Clear all morphs");
    // The answer is the id of the chosen item, as flatten prints it: 1 clears the key's source, 2
    // clears the three sources. Source 1 has to keep its target here.
    rig.answer (1);
    EXPECT_EQ (p.morphCount[0].load(), 0);
    EXPECT_EQ (p.morphCount[1].load(), 1);

    clickKey (e, e.morphKeys[2], right);
    EXPECT_EQ (flatten (rig.menu), "1 Clear Control Pedal morphs (disabled)\n2 Clear all morphs");
    // A juce::PopupMenu reports 0 when it is closed without a choice, so 0 must leave the morphs
    // as they are.
    rig.answer (0); // dismissed
    EXPECT_EQ (p.morphCount[1].load(), 1);
    clickKey (e, e.morphKeys[2], right);
    rig.answer (2);
    EXPECT_EQ (p.morphCount[1].load(), 0);

    // An answer after the window closed is dropped.
    p.setMorphTarget (1, cutoff, 0.5f);
    clickKey (e, e.morphKeys[1], right);
    // The callback is called after the window has been destroyed. It must notice that by itself
    // and not touch the window; the processor is still there, so its count can be read to show
    // that nothing was cleared.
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
    // Releases at a given x with y fixed at 20, inside the spot's height of 42, so x alone decides
    // between inside and outside.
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
    // The left and the right release at 100 both count; the one at 260 lies beyond the width of
    // 200.
    EXPECT_EQ (clicks, 2);
    // Calling an empty std::function throws, so the spot has to check for a handler before it runs
    // one.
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
    // The content is no real piano. The test looks at the start of the load, the pending path and
    // the loader, and does not wait for a result.
    file.replaceWithText ("not a piano");
    rig.set ("pianoOn", 0.0f);
    p.focusedLayer[1] = 1;
    e.pickPiano (file);
    EXPECT_EQ (e.pendingPianoPath, file.getFullPathName());
    // The loader must sit at index 1, the focused layer, with layer 0 left alone.
    EXPECT_NE (p.pianoLoaders[1], nullptr);
    EXPECT_EQ (p.pianoLoaders[0], nullptr);
    EXPECT_EQ (rig.raw ("pianoOn"), 1.0f);
    // The folder is declared after the rig and so is deleted first. Ending the loader here keeps
    // it from outliving the file it was given.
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
    // Value 6 of the wave parameter selects the sample. It is set for the focused layer C, while
    // layer A keeps its wave.
    EXPECT_EQ (rig.raw ("wave_C"), 6.0f);
    EXPECT_EQ (rig.raw ("wave"), 0.0f);
    EXPECT_EQ (rig.raw ("synthOn"), 1.0f);
    // As with the piano loader above, it has to end before the temporary folder goes.
    p.sampleLoaders[2].reset();
}

TEST (EditorInput, DragsOfSoundsAndBundlesAreWanted)
{
    testsupport::TempFolder folder;
    // A bundle is judged by its content: the real zip is wanted, and the plain text file with a
    // bundle's extension is not.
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
    // The /x/ paths name files the test does not make, so sounds are judged by extension, whatever
    // its case. One wanted file among others is enough, and the last extension counts, so
    // "a.npno.txt" is refused.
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

    // The drop has to end the highlight that this call begins.
    e.fileDragEnter ({ first.getFullPathName() }, 10, 10);
    EXPECT_TRUE (e.dragActive);
    // Pianos, bundles, a sample and a text file are mixed on purpose. The first piano must win
    // over the second although a bundle comes between them, and the last bundle must still be
    // added after the sounds.
    e.filesDropped ({ first.getFullPathName(), bundleA.getFullPathName(), second.getFullPathName(), "/x/notes.txt",
                      sample.getFullPathName(), bundleB.getFullPathName() },
                    10, 10);
    EXPECT_FALSE (e.dragActive);
    EXPECT_EQ (e.pendingPianoPath, first.getFullPathName());
    EXPECT_EQ (e.pendingSamplePath, sample.getFullPathName());
    const auto folders = p.getSoundFolders();
    // A bundle becomes a sound folder under its own path and is not unpacked beside itself.
    EXPECT_TRUE (folders.contains (bundleA));
    EXPECT_TRUE (folders.contains (bundleB));
    // Both loads went to layer 0, the focus of a new rig. They are ended before the folder with
    // their files is deleted.
    p.pianoLoaders[0].reset();
    p.sampleLoaders[0].reset();
}

namespace
{
// What the window last popped up, and where: a menu's target, or a call-out's area.
struct Opened
{
    // Replaces both seams of the window, including the menu seam that Clickable has set. The
    // lambdas keep a pointer to this object, so it must stay where it is for as long as the window
    // may open something.
    explicit Opened (CorradoEditor& e)
    {
        e.seams.showMenu = [this] (const juce::PopupMenu&, const juce::PopupMenu::Options& o, std::function<void (int)>)
        {
            what = "menu";
            target = o.getTargetComponent();
            area = o.getTargetScreenArea();
        };
        // The content is destroyed on return, because the unique_ptr is taken by value and not
        // passed on. nullptr tells the window that no call-out was opened.
        e.seams.launchCallout = [this] (std::unique_ptr<juce::Component>, juce::Rectangle<int> r, juce::Component* parent)
            -> juce::Component*
        {
            what = "callout";
            area = r;
            target = parent;
            return nullptr;
        };
    }

    // Called between two steps, so that a click that opens nothing cannot pass on the record of
    // the one before.
    void clear()
    {
        what = {};
        target = nullptr;
        area = {};
    }

    juce::String what;
    juce::Component* target = nullptr;
    juce::Rectangle<int> area;
};
} // namespace

TEST (EditorInput, EveryKeyOfTheWindowOpensItsPopupWhereItShould)
{
    Clickable rig;
    auto& e = *rig.editor;
    e.setTopLeftPosition (40, 30); // screen and window coordinates differ
    Opened opened (e);
    // An empty target means that the popup is placed by its area instead of by a component.
    struct Case
    {
        const char* what;
        std::function<void()> click;
        const char* kind;
        juce::Component* target;
        juce::Rectangle<int> area;
    };
    // Menus get screen coordinates and call-outs get the window's own, with the window as parent.
    // With the window at (40, 30) the two differ, so a mix-up would show.
    const Case cases[] = {
        { "settings: the settings menu on the key", [&] { e.settingsButton.onClick(); }, "menu", &e.settingsButton, {} },
        { "program key: the program menu at its screen area", [&] { e.programButton.onClick(); }, "menu", nullptr,
          e.programButton.getScreenBounds() },
        { "store: the store menu at its screen area", [&] { e.storeButton.onClick(); }, "menu", nullptr,
          e.storeButton.getScreenBounds() },
        { "effects: the effects call-out at the key", [&] { e.effectsButton.onClick(); }, "callout", &e,
          e.effectsButton.getBounds() },
        { "wheel / A.T.: the routing call-out at the key", [&] { e.controllersButton.onClick(); }, "callout", &e,
          e.controllersButton.getBounds() },
        { "logo: the About call-out at the logo", [&] { e.logoSpot->onClick(); }, "callout", &e, { 14, 4, 200, 42 } },
    };
    for (const auto& c : cases)
    {
        opened.clear();
        c.click();
        EXPECT_EQ (opened.what, c.kind) << c.what;
        EXPECT_EQ (opened.target, c.target) << c.what;
        // A menu on a key takes its place from the key.
        if (c.target == nullptr || opened.what == "callout")
        {
            EXPECT_EQ (opened.area, c.area) << c.what;
        }
    }

    // The arrows step over the programs, wrapping round.
    auto& p = *rig.processor;
    // From flat index 0, one step forward gives 1, and two steps back give 0 and then 511, the
    // last of 512 programs.
    p.currentLocation = { 0, 0, 0 };
    e.nextButton.onClick();
    EXPECT_EQ (p.currentLocation.flatIndex(), 1);
    e.prevButton.onClick();
    e.prevButton.onClick();
    EXPECT_EQ (p.currentLocation.flatIndex(), 511);
}

TEST (EditorInput, ThePanelsKeysOpenTheWindowsPopupsWhereTheyShould)
{
    Rig rig (2);
    auto& e = *rig.editor;
    testsupport::tolerateMissingWindowManager();
    e.addToDesktop (0);
    e.setVisible (true);
    e.setTopLeftPosition (40, 30);
    // The size keeps the panel's proportions: 1000 / 0.625 = 1600 and 325 / 0.625 = 520 panel
    // units.
    e.setSize (1000, 325); // the panel at 0.625 of its units
    auto& panel = *e.panel;
    Opened opened (e);

    panel.onSettings();
    EXPECT_EQ (opened.what, "menu");
    // The menu hangs on the panel's own skin box, since the flat settings key is hidden in this
    // skin.
    EXPECT_EQ (opened.target, &panel.skinBox);

    const juce::Rectangle<int> onScreen (300, 80, 50, 20);
    panel.onProgramScreen (onScreen);
    EXPECT_EQ (opened.area, onScreen);
    // The store menu is expected at the same area, so without clearing, the record of the program
    // menu would satisfy the checks.
    opened.clear();
    panel.onStore (onScreen);
    EXPECT_EQ (opened.what, "menu");
    EXPECT_EQ (opened.area, onScreen);

    // The logo's screen area and a key of the panel, in the window's own coordinates.
    panel.onLogo (onScreen);
    EXPECT_EQ (opened.what, "callout");
    // The panel reports a screen area, but a call-out wants the window's coordinates, so the
    // window's screen position is taken off: from (300, 80) to (260, 50) for a window at (40, 30).
    EXPECT_EQ (opened.area, onScreen - e.getScreenPosition());
    juce::Component key;
    panel.addAndMakeVisible (key);
    key.setBounds (800, 96, 40, 16);
    opened.clear();
    panel.onSynthControllers (key);
    EXPECT_EQ (opened.what, "callout");
    // The key's bounds are in panel units and are scaled by 0.625: 800 becomes 500, 96 becomes 60,
    // 40 becomes 25 and 16 becomes 10.
    EXPECT_EQ (opened.area, juce::Rectangle<int> (500, 60, 25, 10));
    panel.removeChildComponent (&key);
}
