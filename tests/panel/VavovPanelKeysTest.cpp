// The front panel's keys: hooks, program paging and slots, morph keys, split arrows and the LED rules.
#include "VavovPanelRig.h"

#include "panel/stage/VavovPanelDetail.h"
#include "panel/strips/MidiLearnStrip.h"
#include "processor/SongStore.h"

#include <gtest/gtest.h>

#include <functional>

using paneltest::Click;
using vavovtest::PanelRig;
using vavovtest::songs;

namespace
{
// The page keys and the split keys carry the same two arrows, so the tests tell them apart by
// index: 0 for paging, 1 for the split.
const juce::String left = juce::String::fromUTF8 ("\xe2\x97\x82");
const juce::String right = juce::String::fromUTF8 ("\xe2\x96\xb8");

// Every hook of the panel writes what it was called with into one log.
struct HookedRig : PanelRig
{
    juce::StringArray log;
    // What the panel is told when it asks for the piano's category; a test changes it to move the
    // PIANO TYPE light.
    juce::String category;

    // The hooks capture this, so a rig must stay where it was built and can't be copied or moved
    // once they are set.
    HookedRig()
    {
        auto& p = *panel;
        p.onSettings = [this] { log.add ("settings"); };
        p.onLogo = [this] (juce::Rectangle<int> r) { log.add ("logo " + r.toString()); };
        p.onProgramScreen = [this] (juce::Rectangle<int> r) { log.add ("program " + r.toString()); };
        p.onStore = [this] (juce::Rectangle<int> r) { log.add ("store " + r.toString()); };
        p.onLayerKey = [this] (int section, int layer, bool secondary)
        { log.add ("layer " + juce::String (section) + " " + juce::String (layer) + (secondary ? " secondary" : "")); };
        p.onFxFocus = [this] (int set) { log.add ("fx " + juce::String (set)); };
        // The cast is to a reference, so a component that is not a hw::Button throws and fails the
        // test instead of logging something odd.
        p.onSynthControllers = [this] (juce::Component& key)
        { log.add ("controllers " + dynamic_cast<hw::Button&> (key).label); };
        p.getPianoCategory = [this] { return category; };
        p.onPianoCategory = [this] (const juce::String& c) { log.add ("category " + c); };
    }

    // Emptying the log here leaves each case with only its own calls. A silent click gives an
    // empty string, and a hook that fires twice gives two entries joined by "; ", which no longer
    // matches.
    juce::String take()
    {
        auto all = log.joinIntoString ("; ");
        log.clear();
        return all;
    }
};

// Counts what the host hears of one parameter.
struct HostEar : juce::AudioProcessorListener
{
    // The index is looked up before listening starts, so the first callback already has something
    // to compare with.
    HostEar (CorradoProcessor& p, const juce::String& id) : processor (p), index (p.indexOf (id)) { p.addListener (this); }
    // The ear unregisters itself from the processor, which must therefore still exist. Tests
    // declare the ear after the rig so that it goes first.
    ~HostEar() override { processor.removeListener (this); }

    // The host callback comes for every parameter of the processor; the index keeps the others out
    // of the count.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override { changes += i == index ? 1 : 0; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { gestures += i == index ? 1 : 0; }

    CorradoProcessor& processor;
    int index;
    // Changes and gestures are counted apart, so a test can show that a value reached the host
    // without a gesture being opened.
    int changes = 0, gestures = 0;
};
} // namespace

TEST (VavovPanelKeys, EachKeyCallsItsHook)
{
    HookedRig rig;
    auto& panel = *rig.panel;
    struct Case
    {
        const char* what;
        std::function<void()> act;
        const char* heard;
    };
    // Rectangles are logged as x, y, width, height, and their far edges lie outside: the display
    // starts at 726 and is 134 wide, so 860 misses it, while the logo ends at 1380 + 212 = 1592
    // and 1591 still hits. Sections count 0 organ, 1 piano, 2 synth, and right-click and
    // shift-click both arrive as secondary.
    const Case cases[] = {
        { "STORE", [&] { PanelRig::click (*rig.key ("STORE")); }, "store 824 162 34 17" },
        { "W/AT", [&] { PanelRig::click (*rig.key ("W/AT")); }, "controllers W/AT" },
        { "Settings", [&] { panel.settingsButton.onClick(); }, "settings" },
        { "organ layer B", [&] { PanelRig::click (*rig.key ("B", 0)); }, "layer 0 1" },
        { "piano layer A, right-click", [&] { PanelRig::click (*rig.key ("A", 1), Click::Right); }, "layer 1 0 secondary" },
        { "synth layer C, shift-click", [&] { PanelRig::click (*rig.key ("C"), Click::Shift); }, "layer 2 2 secondary" },
        { "organ FX FOCUS while global", [&] { PanelRig::clickItem (*rig.list ("FX FOCUS", 0), 0); }, "fx 1" },
        { "organ FX FOCUS while the organ's",
          [&]
          {
              // The focus is set inside the action because the loop zeroes it just before. With
              // the organ's own number, 1, already in place the click asks for 0, which is global.
              rig.processor->fxFocus.store (1);
              PanelRig::clickItem (*rig.list ("FX FOCUS", 0), 0);
          },
          "fx 0" },
        { "synth FX FOCUS while the piano's",
          [&]
          {
              // Here another section holds the focus, so the click asks for the synth's 3 and does
              // not fall back to global.
              rig.processor->fxFocus.store (2);
              PanelRig::clickItem (*rig.list ("FX FOCUS", 2), 0);
          },
          "fx 3" },
        { "effect selector SYNTH", [&] { PanelRig::clickItem (*rig.list ("GLOBAL|ORGAN|PIANO|SYNTH"), 3); }, "fx 3" },
        { "PIANO TYPE CLAV/HPS", [&] { PanelRig::clickItem (*rig.list ("GRAND|UPRIGHT|ELECTRIC|DIGITAL|CLAV/HPS|OTHER"), 4); },
          "category Clav & Harpsichord" },
        { "program display", [&] { panel.mouseDown (paneltest::mouseAt (panel, 726, 44)); }, "program 726 44 134 62" },
        { "program display, right edge", [&] { panel.mouseDown (paneltest::mouseAt (panel, 860, 60)); }, "" },
        { "program display, bottom edge", [&] { panel.mouseDown (paneltest::mouseAt (panel, 800, 106)); }, "" },
        { "logo, far corner", [&] { panel.mouseDown (paneltest::mouseAt (panel, 1591, 20)); }, "logo 1380 1 212 20" },
        { "logo, near corner", [&] { panel.mouseDown (paneltest::mouseAt (panel, 1380, 1)); }, "logo 1380 1 212 20" },
        { "right of the logo", [&] { panel.mouseDown (paneltest::mouseAt (panel, 1592, 20)); }, "" },
        { "under the logo", [&] { panel.mouseDown (paneltest::mouseAt (panel, 1400, 21)); }, "" },
    };
    for (const auto& c : cases)
    {
        // Some actions change the focus, and whether an FX FOCUS key sends its own number or 0
        // depends on it, so every case starts from global.
        rig.processor->fxFocus.store (0);
        c.act();
        EXPECT_EQ (rig.take(), c.heard) << c.what;
    }
}

TEST (VavovPanelKeys, KeysWithEmptyHooksDoNothing)
{
    PanelRig rig;
    const auto before = rig.processor->currentLocation;
    // Keys bound to a parameter would change it, and TAP works on the processor without a hook.
    // The length test leaves out every one-character label, which covers the arrows as well as the
    // slots and layers.
    for (auto* key : rig.all<hw::Button>())
        if (key->param == nullptr && key->label != "TAP" && key->label.length() > 1) // not the slots or layers
            PanelRig::click (*key);
    for (auto* list : rig.panel->ledLists)
        PanelRig::clickItem (*list, 0);
    // The layer letters were skipped above for their length, so they are clicked here by name.
    for (const char* label : { "A", "B", "C" })
        PanelRig::click (*rig.key (label));
    rig.panel->settingsButton.onClick();
    // The point lies inside the program display, so the press does reach the empty program hook.
    rig.panel->mouseDown (paneltest::mouseAt (*rig.panel, 760, 60));
    EXPECT_EQ (rig.processor->fxFocus.load(), 0);
    EXPECT_EQ (rig.processor->focusedLayer[0].load(), 0);
    EXPECT_EQ (rig.processor->currentLocation, before);
}

TEST (VavovPanelKeys, LayerAndFocusLedsFollowTheProcessor)
{
    PanelRig rig;
    auto& p = *rig.processor;
    // The label A appears in three sections; index 2 picks the synth's, after the organ's and the
    // piano's.
    auto* synthA = rig.key ("A", 2);
    auto* synthB = rig.key ("B", 2);
    auto* synthC = rig.key ("C");
    // Layer A's parameter has no suffix, while B and C add theirs to the same name.
    rig.set ("synthLayer", 1.0f);
    rig.set ("synthLayer_B", 0.0f);
    rig.set ("synthLayer_C", 0.0f);
    EXPECT_EQ (synthA->ledState(), hw::ledLit); // alone: steady even though focused
    EXPECT_EQ (synthB->ledState(), hw::ledOff);

    rig.set ("synthLayer_C", 1.0f);
    // With A and C both on, the focused layer blinks and the other stays steady.
    p.focusedLayer[2].store (2);
    EXPECT_EQ (synthA->ledState(), hw::ledLit);
    EXPECT_EQ (synthC->ledState(), hw::ledBlinking);
    // A layer that is off stays dark even with the focus, and C goes back to steady because the
    // focus has left it.
    p.focusedLayer[2].store (1); // focus on a layer that is off
    EXPECT_EQ (synthB->ledState(), hw::ledOff);
    EXPECT_EQ (synthC->ledState(), hw::ledLit);

    auto* organFocus = rig.list ("FX FOCUS", 0);
    // The focus runs 0 global, 1 organ, 2 piano, 3 synth. The organ's light answers to 1 alone,
    // while the selector's index equals the focus itself.
    for (int focus = 0; focus < 4; ++focus)
    {
        p.fxFocus.store (focus);
        EXPECT_EQ (organFocus->isLit (0), focus == 1) << focus;
        EXPECT_EQ (rig.list ("GLOBAL|ORGAN|PIANO|SYNTH")->getIndex(), focus);
    }

    // TAP lights for the first part of each beat: a phase of 0.1 is inside it, 0.18 is already
    // past it.
    p.beatPhase.store (0.1f);
    EXPECT_EQ (rig.key ("TAP")->ledState(), hw::ledLit);
    p.beatPhase.store (0.18f);
    EXPECT_EQ (rig.key ("TAP")->ledState(), hw::ledOff);
    PanelRig::click (*rig.key ("TAP"));
    // The click itself records one tap, with no hook set.
    EXPECT_EQ (p.tapTimes.size(), 1);
}

TEST (VavovPanelKeys, PianoTypeAcousticsAndPedalNoise)
{
    HookedRig rig;
    auto* types = rig.list ("GRAND|UPRIGHT|ELECTRIC|DIGITAL|CLAV/HPS|OTHER");
    struct Case
    {
        const char* category;
        int lit;
    };
    // The match is exact, so "grand" in lower case lights nothing, nor does a category outside the
    // list such as "Organ". An index of -1 means no light.
    for (const auto& c : { Case { "Upright", 1 }, Case { "Other", 5 }, Case { "Organ", -1 }, Case { "", -1 }, Case { "grand", -1 } })
    {
        rig.category = c.category;
        EXPECT_EQ (types->getIndex(), c.lit) << c.category;
    }
    // A missing hook has to read like an unknown category, because calling an empty std::function
    // throws.
    rig.panel->getPianoCategory = nullptr;
    EXPECT_EQ (types->getIndex(), -1);

    // The flags of the focused piano layer, set without a gesture.
    rig.focus (0, 1, 0, 0);
    auto* acoustics = rig.list ("SOFT REL|STR RES");
    auto* noise = rig.list ("PED NOISE");
    // The ear listens to layer B's flag, since the piano's focus was just moved to layer 1.
    HostEar ear (*rig.processor, "pedalNoise_B");
    PanelRig::clickItem (*acoustics, 1);
    EXPECT_EQ (rig.value ("stringRes_B"), 1.0f);
    // Layer A's flag must stay untouched, which shows that the click went to the focused layer
    // alone.
    EXPECT_EQ (rig.value ("stringRes"), 0.0f);
    EXPECT_TRUE (acoustics->isLit (1));
    EXPECT_FALSE (acoustics->isLit (0));
    PanelRig::clickItem (*noise, 0);
    EXPECT_TRUE (noise->isLit (0));
    PanelRig::clickItem (*noise, 0);
    EXPECT_FALSE (noise->isLit (0));
    EXPECT_EQ (rig.value ("pedalNoise_B"), 0.0f);
    // Switching on and off again makes two changes. The host hears both, but no gesture is opened
    // around them.
    EXPECT_EQ (ear.changes, 2);
    EXPECT_EQ (ear.gestures, 0);
}

TEST (VavovPanelKeys, SplitArrowsStepByKeyOrOctaveWithoutAGesture)
{
    PanelRig rig;
    auto* down = rig.key (left, 1);
    auto* up = rig.key (right, 1);
    struct Case
    {
        float from;
        bool upwards, secondary;
        float to;
    };
    // A left click moves one key and a right click twelve, held within 36 to 96: 90 + 12 = 102
    // stops at 96, 40 - 12 = 28 stops at 36, and 72 - 12 = 60 needs no limit.
    const Case cases[] = {
        { 90, true, true, 96 }, { 40, false, true, 36 }, { 96, true, false, 96 },
        { 60, true, false, 61 }, { 36, false, false, 36 }, { 72, false, true, 60 },
    };
    HostEar ear (*rig.processor, "split");
    for (const auto& c : cases)
    {
        // Setting the start value changes the parameter too, so the ear's changes would mix both
        // sources; only its gestures are checked at the end.
        rig.set ("split", c.from);
        PanelRig::click (c.upwards ? *up : *down, c.secondary ? Click::Right : Click::Left);
        EXPECT_EQ (rig.value ("split"), c.to) << c.from;
    }
    EXPECT_EQ (ear.gestures, 0);
}

TEST (VavovPanelKeys, PageKeysWalkPagesBanksAndSongPages)
{
    PanelRig rig;
    auto& panel = *rig.panel;
    auto* back = rig.key (left, 0);
    auto* forward = rig.key (right, 0);
    struct Case
    {
        int bank, page;
        bool forwards, secondary;
        int toBank, toPage;
    };
    // Both numbers count from zero. Going forward from page 7 also moves the bank on, and going
    // back from 0, 0 wraps to 7, 7.
    const Case cases[] = {
        { 0, 7, true, false, 1, 0 },  // A:8 to B:1
        { 0, 0, false, false, 7, 7 }, // A:1 to H:8
        { 7, 3, true, true, 0, 3 },   // a right-click moves the bank only
        { 2, 3, false, true, 1, 3 },
        { 4, 4, true, false, 4, 5 },
    };
    for (const auto& c : cases)
    {
        panel.shownBank = c.bank;
        panel.shownPage = c.page;
        PanelRig::click (c.forwards ? *forward : *back, c.secondary ? Click::Right : Click::Left);
        EXPECT_EQ (panel.shownBank, c.toBank) << c.bank << ":" << c.page;
        EXPECT_EQ (panel.shownPage, c.toPage) << c.bank << ":" << c.page;
    }

    // Song mode with an empty list still pages programs.
    rig.processor->songMode = true;
    PanelRig::click (*forward);
    // The last row of the table left page 5 showing, so one more step forward gives 6.
    EXPECT_EQ (panel.shownPage, 6);

    // With 20 songs there are three pages of eight; the secondary flag plays no part.
    ASSERT_TRUE (SongStore::save (songs (20, 100)));
    // Twenty songs fill pages 0, 1 and 2, so this is the last page: forward wraps to 0 and back
    // returns to 2.
    panel.songPage = 2;
    PanelRig::click (*forward, Click::Right);
    EXPECT_EQ (panel.songPage, 0);
    PanelRig::click (*back);
    EXPECT_EQ (panel.songPage, 2);
    // Paging songs leaves the program page where it was, ready for when song mode ends.
    EXPECT_EQ (panel.shownPage, 6);
}

TEST (VavovPanelKeys, SlotKeysSelectProgramsOrSongsAndLightTheCurrentOne)
{
    PanelRig rig;
    auto& panel = *rig.panel;
    auto& p = *rig.processor;
    panel.shownBank = 2;
    panel.shownPage = 4;
    // Labels count from one and slots from zero, so key 8 on bank 2, page 4 selects { 2, 4, 7 }.
    PanelRig::click (*rig.key ("8"));
    EXPECT_EQ (p.currentLocation, (ProgramLocation { 2, 4, 7 }));
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (rig.key (juce::String (k + 1))->ledState(), k == 7 ? 1 : 0) << k;
    panel.shownPage = 5; // the current slot is on another page
    EXPECT_EQ (rig.key ("8")->ledState(), 0);

    ASSERT_TRUE (SongStore::save (songs (20, 100)));
    p.songMode = true;
    panel.songPage = 1;
    PanelRig::click (*rig.key ("4"));
    // Page 1 and the fourth key give 1 * 8 + 3 = 11. The test list starts at program 100, so song
    // 11 brings program 111.
    EXPECT_EQ (p.songIndex, 11);
    EXPECT_EQ (p.currentLocation.flatIndex(), 111);
    // The tick must not turn the page away, as song 11 belongs to page 11 / 8 = 1. The lights then
    // follow the song's key, the fourth.
    panel.tick();
    EXPECT_EQ (panel.songPage, 1);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (rig.key (juce::String (k + 1))->ledState(), k == 3 ? 1 : 0) << k;
}

TEST (VavovPanelKeys, SlotLedsReadTheSongListOncePerTick)
{
    PanelRig rig;
    auto& panel = *rig.panel;
    auto& p = *rig.processor;
    ASSERT_TRUE (SongStore::save (songs (20, 100)));
    p.songMode = true;
    p.selectSong (11);
    panel.tick();
    // The tick turns to the page that holds the current song, 11 / 8 = 1. The test stops here if
    // it did not, since key 4 would then stand for another song.
    ASSERT_EQ (panel.songPage, 1);
    EXPECT_EQ (rig.key ("4")->ledState(), 1);

    // Another instance moves song 12 to another program: the lights keep what the last
    // tick read, and the next tick takes the new list for all eight at once.
    auto moved = songs (20, 100);
    // Song 12 pointed at program 111 and now points at 5, while the processor still has 111
    // loaded.
    moved[11].program = ProgramLocation::fromFlatIndex (5);
    ASSERT_TRUE (SongStore::save (moved));
    EXPECT_EQ (rig.key ("4")->ledState(), 1);
    panel.tick();
    // Once the new list is read, song 12 no longer matches the loaded program, so no key may stay
    // lit.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (rig.key (juce::String (k + 1))->ledState(), 0) << k;
}

TEST (VavovPanelKeys, MorphKeysRecordOneSourceAtATime)
{
    PanelRig rig;
    auto& p = *rig.processor;
    auto* wheel = rig.key ("WHEEL");
    auto* touch = rig.key ("A.T.");
    // A snapshot holds one value for each parameter, so its size is checked against this count.
    const int n = p.paramList.size();

    PanelRig::click (*touch);
    EXPECT_EQ (p.morphEditSource, 1);
    EXPECT_EQ (touch->ledState(), hw::ledBlinking);
    EXPECT_EQ (wheel->ledState(), hw::ledOff);
    // This change is made while aftertouch records, which turns it into a morph target.
    rig.set ("cutoff", 5000.0f); // a target for aftertouch
    rig.set ("filtType", 3.0f);  // no morph target: it keeps its new value
    // The snapshot still holds the value from when recording began, 1, although the parameter is
    // now at 3.
    EXPECT_EQ (p.morphSnapshot[(size_t) p.indexOf ("filtType")], 1.0f);

    // WHEEL ends the aftertouch recording and starts its own from a fresh snapshot.
    PanelRig::click (*wheel);
    EXPECT_EQ (p.morphEditSource, 0);
    ASSERT_EQ ((int) p.morphSnapshot.size(), n);
    // The new snapshot has 3, so ending the first recording did not put the old value back.
    EXPECT_EQ (p.morphSnapshot[(size_t) p.indexOf ("filtType")], 3.0f);
    // Two parameters were changed but only cutoff counts as a target; filtType added none.
    EXPECT_EQ (p.morphCount[1].load(), 1);
    EXPECT_EQ (touch->ledState(), hw::ledLit); // it kept its target
    EXPECT_EQ (wheel->ledState(), hw::ledBlinking);

    PanelRig::click (*wheel);
    // A second click on the recording key stops it, and -1 means that no source records. WHEEL
    // gained no target, so it goes dark.
    EXPECT_EQ (p.morphEditSource, -1);
    EXPECT_EQ (wheel->ledState(), hw::ledOff);
}

TEST (VavovPanelKeys, MorphMenuClearsAndIgnoresAGonePanel)
{
    PanelRig rig;
    auto& p = *rig.processor;
    juce::PopupMenu shown;
    // Keeping the callback lets the test answer when it likes, even after the panel is gone. Each
    // menu shown replaces the one before.
    std::function<void (int)> answer;
    rig.panel->seams.showMenu = [&] (const juce::PopupMenu& menu, const juce::PopupMenu::Options&, std::function<void (int)> cb)
    {
        // The menu is copied because it comes as a reference that need not last beyond this call.
        shown = menu;
        answer = std::move (cb);
    };
    const auto flatten = [&]
    {
        juce::StringArray lines;
        for (juce::PopupMenu::MenuItemIterator it (shown); it.next();)
            lines.add (juce::String (it.getItem().itemID) + " " + it.getItem().text + (it.getItem().isEnabled ? "" : " (disabled)"));
        return lines.joinIntoString ("\n");
    };

    PanelRig::click (*rig.key ("PEDAL"), Click::Right);
    EXPECT_EQ (flatten(), "1 Clear Control Pedal morphs (disabled)\n2 Clear all morphs (disabled)");

    // Source 1 is A.T. and source 2 is PEDAL, so WHEEL, source 0, still has nothing of its own to
    // clear.
    p.setMorphTarget (1, p.indexOf ("cutoff"), 0.8f);
    p.setMorphTarget (2, p.indexOf ("reso"), 0.3f);
    PanelRig::click (*rig.key ("WHEEL"), Click::Ctrl);
    EXPECT_EQ (flatten(), "1 Clear Wheel morphs (disabled)\n2 Clear all morphs");
    // PEDAL's menu is opened again because the click on WHEEL replaced the stored answer.
    PanelRig::click (*rig.key ("PEDAL"), Click::Right);
    EXPECT_EQ (flatten(), "1 Clear Control Pedal morphs\n2 Clear all morphs");
    // A popup menu reports 0 when it is dismissed, so nothing may be cleared.
    answer (0);
    EXPECT_EQ (p.morphCount[2].load(), 1);
    // Item 1 clears only the source whose key opened the menu; aftertouch keeps its target.
    answer (1);
    EXPECT_EQ (p.morphCount[2].load(), 0);
    EXPECT_EQ (p.morphCount[1].load(), 1);
    EXPECT_EQ (p.morphEditSource, -1); // a secondary click starts no recording

    // The skin is switched while the menu is open: the answer arrives for a gone panel.
    PanelRig::click (*rig.key ("A.T."), Click::Right);
    rig.panel.reset();
    // Item 2 would clear every morph, so the count staying at 1 shows that the late answer was
    // dropped. The processor outlives the panel and can still be asked.
    answer (2);
    EXPECT_EQ (p.morphCount[1].load(), 1);
}

TEST (VavovPanelKeys, MidiLearnStripSaysWhatToDropWhileFilesHover)
{
    PanelRig rig;
    auto& strip = *rig.panel->midiLearnStrip;
    // The test stops here if the function is empty, because calling it on the next line would
    // throw.
    ASSERT_TRUE (strip.idleText);
    EXPECT_EQ (strip.idleText(), "Click a screen to choose sounds. Double-click a knob to reset it.");
    EXPECT_EQ (strip.currentText(), strip.idleText());
    // The text is worked out on each call, so setting the flag is enough and no tick is needed.
    rig.panel->dropHover = true;
    EXPECT_EQ (strip.idleText(), "Drop a piano (.npno), a Nord Sample (.nsmp) or a Nord bundle (.ns4pbundle...)");
}
