// The front panel's 50 ms refresh: what it notices, song paging, clock swaps and morph marks.
#include "VavovPanelRig.h"

#include "processor/SongStore.h"
#include "support/AllocationProbe.h"
#include "support/RepaintLog.h"

#include <gtest/gtest.h>

#include <functional>

using vavovtest::PanelRig;
using vavovtest::songs;

// The display texts start empty, so the first tick has to fill them even though no value has
// changed since the panel was built. Both later tempos end in a half: 119.5 shows as 120, with a D
// while the host is followed, and 121.5 as 122. Cutting off the fraction would give 119 and 121.
TEST (VavovPanelRefresh, FirstTickTakesEverythingTheDisplaysShow)
{
    PanelRig rig;
    auto& panel = *rig.panel;
    EXPECT_TRUE (panel.shownSetName.isEmpty());
    EXPECT_TRUE (panel.tempoText.isEmpty());
    EXPECT_TRUE (panel.displaySignature.isEmpty());
    panel.tick();
    EXPECT_EQ (panel.shownSetName, "Global");
    EXPECT_EQ (panel.tempoText, "120");
    EXPECT_TRUE (panel.displaySignature.startsWith ("song-1"));

    rig.processor->fxFocus.store (3);
    rig.processor->focusedLayer[2].store (1);
    rig.processor->currentBpm.store (119.5);
    rig.processor->followingHost.store (true);
    panel.tick();
    EXPECT_EQ (panel.shownSetName, "Synth B");
    EXPECT_EQ (panel.tempoText, "120D");
    rig.processor->currentBpm.store (121.5);
    rig.processor->followingHost.store (false);
    panel.tick();
    EXPECT_EQ (panel.tempoText, "122");
}

TEST (VavovPanelRefresh, TheProgramDisplayRepaintsOnlyForWhatItShows)
{
    PanelRig rig;
    auto& panel = *rig.panel;
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool shows;
    };
    // The cases run in order on one panel, each from the state the last one left. Layer A's zone
    // becomes 1 and layer B's 2 while A has the focus, so moving the focus swaps a 1 for a 2, and
    // from then on synthZone_B counts. The edited flag is flipped rather than set, so it changes
    // whatever it was.
    const Case cases[] = {
        { "the synth wave", [&] { rig.set ("wave", 3.0f); }, true },
        { "the focused synth layer's zone", [&] { rig.set ("synthZone", 1.0f); }, true },
        { "another layer's zone", [&] { rig.set ("synthZone_B", 2.0f); }, false },
        { "the focus", [&] { rig.processor->focusedLayer[2].store (1); }, true },
        { "that layer's zone now", [&] { rig.set ("synthZone_B", 0.0f); }, true },
        { "the split point", [&] { rig.set ("split", 64.0f); }, true },
        { "the organ switch", [&] { rig.set ("organOn", 1.0f); }, true },
        { "a filter knob", [&] { rig.set ("cutoff", 3000.0f); }, false },
        { "the master volume", [&] { rig.set ("volume", -6.0f); }, false },
        { "the program name", [&] { rig.processor->programName = "Ballad"; }, true },
        { "the edited flag", [&] { rig.processor->programEdited.store (! rig.processor->programEdited.load()); }, true },
        { "the location", [&] { rig.processor->currentLocation = { 1, 2, 3 }; }, true },
        { "nothing", [] {}, false },
    };
    // Fills the signature first; from an empty one, the first case would see a difference whatever
    // it changed.
    panel.tick();
    for (const auto& c : cases)
    {
        const auto before = panel.displaySignature;
        c.change();
        panel.tick();
        EXPECT_EQ (panel.displaySignature != before, c.shows) << c.what;
    }
}

namespace
{
// Compares covered area, not rectangle by rectangle: one 10 x 10 square equals two 5 x 10 halves
// side by side. Containment has to hold both ways, or a repaint larger or smaller than expected
// would pass. Two empty lists are equal, which the "nothing" case needs.
bool sameAreas (const juce::RectangleList<int>& a, const juce::RectangleList<int>& b)
{
    for (const auto& r : a)
        if (! b.containsRectangle (r))
            return false;
    for (const auto& r : b)
        if (! a.containsRectangle (r))
            return false;
    return true;
}
} // namespace

TEST (VavovPanelRefresh, AnIdleTickRepaintsNothingAndAChangeOnlyWhatShowsIt)
{
    PanelRig rig;
    auto& panel = *rig.panel;
    auto& p = *rig.processor;
    // JUCE drops repaint requests of a component that is not visible, so the log would stay empty
    // without this.
    panel.setVisible (true);
    // Start values the cases move away from: layer A is on so that switching it off is a change,
    // and the beat LED is lit at phase 0.1 so that 0.5 can darken it.
    rig.set ("synthLayer", 1.0f);
    rig.set ("synthLayer_B", 0.0f);
    p.beatPhase.store (0.1f);
    panel.tick();
    auto* log = new testsupport::RepaintLog(); // the panel owns it from here
    // JUCE reports repaints of the panel and its children here in panel coordinates, which is why
    // a key's getBounds() can be the expected area.
    panel.setCachedComponentImage (log);

    auto* tap = rig.key ("TAP");
    // Counting starts at 0 in build order, organ, piano, synth, so 2 is the synth section's A key.
    auto* synthA = rig.key ("A", 2);
    auto* rotorSwitch = rig.boundKey ("rotOn");
    ASSERT_NE (tap, nullptr);
    ASSERT_NE (synthA, nullptr);
    ASSERT_NE (rotorSwitch, nullptr);
    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::vector<juce::Rectangle<int>> shows;
    };
    const Case cases[] = {
        { "nothing", [] {}, {} },
        { "the horn turning", [&] { p.hornAngle.store (0.3f); }, { panel.rotorDisplay } },
        { "the rotary speaker switched", [&] { rig.set ("rotOn", rig.value ("rotOn") > 0.5f ? 0.0f : 1.0f); },
          { panel.rotorDisplay, rotorSwitch->getBounds() } },
        { "a layer switched off", [&] { rig.set ("synthLayer", 0.0f); }, { synthA->getBounds() } },
        { "the beat LED going dark", [&] { p.beatPhase.store (0.5f); }, { tap->getBounds() } },
        { "the tempo", [&] { p.currentBpm.store (97.0); }, { panel.tempoDisplay } },
        { "the program name", [&] { p.programName = "Ballad"; }, { panel.programDisplay, panel.splitDisplay } },
        { "an empty slot", [&] { p.programName = {}; }, { panel.programDisplay, panel.splitDisplay } },
        // A slot whose file does not read is named so, though name and flags stay alike.
        { "only the damaged-slot mark", [&] { p.slotUnreadable = true; }, { panel.programDisplay, panel.splitDisplay } },
        { "the mark cleared", [&] { p.slotUnreadable = false; }, { panel.programDisplay, panel.splitDisplay } },
    };
    for (const auto& c : cases)
    {
        // Cleared before the change, so a repaint that the change itself sets off counts along
        // with the tick's.
        log->clear();
        c.change();
        panel.tick();
        juce::RectangleList<int> shows;
        for (const auto& r : c.shows)
            shows.add (r);
        EXPECT_FALSE (log->everything) << c.what;
        EXPECT_TRUE (sameAreas (log->areas, shows)) << c.what << ": " << log->areas.getBounds().toString();

        // The second tick finds the same values again. It would repaint here if the first had
        // drawn a change without remembering it.
        log->clear();
        panel.tick();
        EXPECT_EQ (log->count, 0) << "the idle tick after " << c.what;
    }
    // This deletes the log, so the pointer must not be used afterwards.
    panel.setCachedComponentImage (nullptr);
}

// An idle tick compares what it read with what it last saw; only its one read of the
// song list may take memory.
TEST (VavovPanelRefresh, AnIdleTickBuildsNoTexts)
{
    PanelRig rig;
    ASSERT_TRUE (SongStore::save (songs (3, 200)));
    rig.processor->songMode = true;
    rig.processor->selectSong (1);
    // Two ticks first, so that the measured one finds the songs, the mode and the selection
    // already taken in.
    rig.panel->tick();
    rig.panel->tick();
    // The allowance is measured on the same saved list instead of being a fixed number, so it
    // holds for other list lengths and library versions.
    long readingTheList = 0, ticking = 0;
    {
        testsupport::AllocationProbe probe;
        SongStore::load(); // the copy goes within the probe, as the tick's does
        readingTheList = probe.count();
    }
    {
        testsupport::AllocationProbe probe;
        rig.panel->tick();
        ticking = probe.count();
    }
    EXPECT_LE (ticking, readingTheList);
}

TEST (VavovPanelRefresh, SongPageFollowsTheCurrentSong)
{
    PanelRig rig;
    auto& panel = *rig.panel;
    auto& p = *rig.processor;
    ASSERT_TRUE (SongStore::save (songs (20, 200)));

    // A song chosen elsewhere (a program change, the song list) brings its page along.
    p.songMode = true;
    // A page holds eight songs, so index 16 is the first song of page 16 / 8 = 2.
    p.selectSong (16);
    panel.tick();
    EXPECT_EQ (panel.songPage, 2);

    // Without a current song in song mode, the page stays where the keys left it.
    p.selectProgram ({ 7, 7, 7 });
    panel.songPage = 1;
    panel.tick();
    EXPECT_EQ (panel.songPage, 1);

    // Out of song mode it goes back to the first page.
    p.songMode = false;
    panel.tick();
    EXPECT_EQ (panel.songPage, 0);

    // A shorter list pulls the page inside it; an empty one keeps it at 0.
    p.songMode = true;
    panel.tick();
    // There is still no current song to set the page, so only the list's length can move it. Page
    // 2 is valid for 20 songs, but nine songs end at index 8, on page 8 / 8 = 1.
    panel.songPage = 2;
    ASSERT_TRUE (SongStore::save (songs (9, 200)));
    panel.tick();
    EXPECT_EQ (panel.songPage, 1);
    ASSERT_TRUE (SongStore::save ({}));
    panel.tick();
    EXPECT_EQ (panel.songPage, 0);
}

TEST (VavovPanelRefresh, ASongIndexPastTheListsEndShowsNoSong)
{
    // Another instance shortened the shared list under the current song.
    PanelRig rig;
    auto& p = *rig.processor;
    ASSERT_TRUE (SongStore::save (songs (20, 200)));
    p.songMode = true;
    // Index 15 is page 1, place 7, so key 8 is the one that would light if the old index were
    // still used.
    p.selectSong (15);
    ASSERT_TRUE (SongStore::save (songs (3, 200)));
    rig.panel->tick();
    EXPECT_TRUE (rig.panel->displaySignature.startsWith ("song-1k"));
    EXPECT_EQ (rig.key ("8")->ledState(), 0);
    // The image has the panel's size. The painting is not compared with anything; it has to get
    // through with index 15 on a list of three.
    juce::Image image (juce::Image::ARGB, 1600, 358, true);
    juce::Graphics g (image);
    rig.panel->paintEntireComponent (g, false); // the header falls back to the program
}

TEST (VavovPanelRefresh, ClockPairsShowRateOrDivisionForTheFocusedLayer)
{
    PanelRig rig;
    auto& panel = *rig.panel;
    const auto& lfo = panel.clockSwaps[0];
    const auto& delay = panel.clockSwaps[2];
    panel.tick();
    EXPECT_TRUE (lfo.rateKnob->isVisible());
    EXPECT_FALSE (lfo.divisionKnob->isVisible());

    // Both settings belong to synth layer B, so nothing may swap until the focus moves there.
    rig.set ("lfoSync_B", 1.0f);
    rig.set ("dlySync_sB", 1.0f);
    panel.tick();
    EXPECT_TRUE (lfo.rateKnob->isVisible()); // layer A is still focused

    // The rig's focus() also re-binds the controls. Storing the focus alone would leave the knobs
    // on layer A's ids.
    rig.focus (0, 0, 1, 3);
    panel.tick();
    EXPECT_FALSE (lfo.rateKnob->isVisible());
    EXPECT_TRUE (lfo.divisionKnob->isVisible());
    EXPECT_EQ (lfo.divisionKnob->getProperties()["paramId"].toString(), "lfoDiv_B");
    // The hidden knob is re-bound too, so it already edits layer B when the clock is switched off
    // again.
    EXPECT_EQ (lfo.rateKnob->getProperties()["paramId"].toString(), "lfoRate_B");
    EXPECT_TRUE (delay.divisionKnob->isVisible());
    EXPECT_EQ (delay.divisionKnob->getProperties()["paramId"].toString(), "dlyDiv_sB");

    // MOD 2 has no clock: its rate knob never hides.
    EXPECT_TRUE (rig.slider ("mod2Rate_sB")->isVisible());
}

TEST (VavovPanelRefresh, TickMarksWhereTheMorphWouldTakeEachKnob)
{
    PanelRig rig;
    auto& p = *rig.processor;
    p.setMorphTarget (2, p.indexOf ("cutoff_B"), 0.75f);
    rig.panel->tick();
    // Fetched before the focus moves: re-binding changes the knob's paramId to cutoff_B, and a
    // search for "cutoff" would then find nothing. The pointer stays good because the same knob is
    // re-used.
    auto* knob = rig.slider ("cutoff");
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (hw::morphTargetOf (*knob), -1.0); // the target is layer B's

    rig.focus (0, 0, 1, 0);
    rig.panel->tick();
    EXPECT_NEAR (hw::morphTargetOf (*knob), 0.75, 1.0e-6);
}
