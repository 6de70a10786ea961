// The MIDI-learn strip on a real processor with a filled controller map: its texts,
// blinking, menu tree and what each menu item forgets.
#include "PanelTestKit.h"

#include "panel/strips/MidiLearnStrip.h"
#include "processor/ProcessorRig.h"

#include <gtest/gtest.h>

using paneltest::Click;
using paneltest::menuTree;
using paneltest::mouseAt;
using processortest::Rig;

namespace
{
// A real processor under a strip whose clock, menu and message box are replaced, so no window
// opens and time stands still until a test moves it. A test opens the menu, reads the copy kept
// here, then calls menuDone or boxDone with the id the user would have picked.
struct LearnRig
{
    Rig rig { 48000.0, 512, false };
    CorradoProcessor& p = *rig.p;
    MidiLearnStrip strip { p };
    juce::uint32 clock = 0;
    std::function<void (int)> menuDone, boxDone;
    juce::PopupMenu shownMenu;
    juce::String boxTitle;

    LearnRig()
    {
        strip.setSize (400, 24);
        strip.seams.now = [this] { return clock; };
        strip.seams.showMenu = [this] (const juce::PopupMenu& m, const juce::PopupMenu::Options&, std::function<void (int)> done)
        {
            shownMenu = m;
            menuDone = std::move (done);
        };
        strip.seams.showMessageBox = [this] (const juce::MessageBoxOptions& o, std::function<void (int)> done)
        {
            boxTitle = o.getTitle();
            boxDone = std::move (done);
        };
    }

    // Channel and controller numbers from 1, as the user counts them.
    void assign (int channel, int cc, const char* id, bool button = false)
    {
        // Each channel has 128 cells, so CC 64 on channel 3 is cell 2 * 128 + 64 = 320. The value
        // is twice the parameter index, with 1 added for a button.
        p.ccMap[(size_t) ((channel - 1) * 128 + cc)].store (p.indexOf (id) * 2 + (button ? 1 : 0));
        p.saveMidiMap();
    }
    // A free cell is negative; 0 is a real assignment, the first parameter as a plain controller.
    bool assigned (int channel, int cc) const { return p.ccMap[(size_t) ((channel - 1) * 128 + cc)].load() >= 0; }
    juce::String savedMap() const { return p.settings->getValue ("midiMap"); }
    void rightClickKey() { strip.mouseDown (mouseAt (strip, 350, 12, Click::Right)); }

    // Volume on CC 7, the cutoff on CC 21 and, as a button, on CC 64 of channel 3; learn
    // running with the cutoff as its target; the menu opened.
    void learnCutoffOnTwoControllers()
    {
        assign (1, 7, "volume");
        assign (1, 21, "cutoff");
        assign (3, 64, "cutoff", true);
        p.setMidiLearn (true);
        p.learnTarget = p.indexOf ("cutoff");
        rightClickKey();
    }
};
} // namespace

TEST (MidiLearnStrip, TextCountsAssignmentsUnlessLearningOrIdleTextIsSet)
{
    LearnRig r;
    EXPECT_EQ (r.strip.currentText(), "");
    r.assign (1, 7, "volume");
    EXPECT_EQ (r.strip.currentText(), "1 control on your MIDI controller");
    r.assign (2, 21, "cutoff", true);
    EXPECT_EQ (r.strip.currentText(), "2 controls on your MIDI controller");
    // The two assignments are still there, so this shows idleText going ahead of the count; the
    // click below then shows learning going ahead of both.
    r.strip.idleText = [] { return juce::String ("Right-click a knob to learn it"); };
    EXPECT_EQ (r.strip.currentText(), "Right-click a knob to learn it");
    r.strip.mouseDown (mouseAt (r.strip, 350, 12));
    EXPECT_TRUE (r.p.learnMode.load());
    EXPECT_EQ (r.strip.currentText(), "MIDI LEARN: touch a control on screen, then move a knob or press a button on your controller.");
    r.strip.mouseDown (mouseAt (r.strip, 350, 12));
    EXPECT_FALSE (r.p.learnMode.load());
}

TEST (MidiLearnStrip, LedBlinksEvery400msWhileLearning)
{
    LearnRig r;
    r.p.setMidiLearn (true);
    struct Sample
    {
        juce::uint32 ms;
        bool dark;
    };
    // The expected phase is whether ms / 400 is odd: 375 gives 0 and is lit, 500 gives 1 and is
    // dark, 875 gives 2 and is lit again, and 1200 is exactly 3, the first moment of a dark
    // stretch.
    const Sample samples[] = { { 0, false }, { 125, false }, { 250, false }, { 375, false }, { 500, true },
                               { 625, true }, { 750, true }, { 875, false }, { 1200, true } };
    for (const auto& s : samples)
    {
        r.clock = s.ms;
        r.strip.tick();
        EXPECT_EQ (r.strip.blinkPhase, s.dark) << s.ms;
        EXPECT_TRUE (r.strip.shownLearning);
    }
    // The last sample left the phase dark, so the false below comes from a reset in tick() and not
    // from a value that was false already.
    r.p.setMidiLearn (false);
    r.strip.tick();
    EXPECT_FALSE (r.strip.blinkPhase) << "the LED rests dark-but-steady when not learning";
    EXPECT_FALSE (r.strip.shownLearning);
}

TEST (MidiLearnStrip, OnlyTheKeyTakesClicks)
{
    LearnRig r;
    r.strip.mouseDown (mouseAt (r.strip, 200, 12, Click::Right));
    EXPECT_FALSE (r.menuDone) << "a right-click over the text opens nothing";
    r.strip.mouseDown (mouseAt (r.strip, 200, 12));
    EXPECT_FALSE (r.p.learnMode.load());
    r.strip.mouseDown (mouseAt (r.strip, 350, 12, Click::Ctrl));
    EXPECT_TRUE (r.menuDone) << "ctrl-click on the key opens the menu";
    EXPECT_FALSE (r.p.learnMode.load());

    r.strip.setSize (90, 24);
    EXPECT_EQ (r.strip.keyArea(), juce::Rectangle<int> (0, 0, 90, 24)) << "a narrow strip is all key";
}

TEST (MidiLearnStrip, MenuListsTheTargetsControllersAndEveryAssignment)
{
    LearnRig r;
    r.rightClickKey();
    EXPECT_EQ (menuTree (r.shownMenu), "1 MIDI Learn\n---\n3 No controls assigned yet (off)\n");

    r.learnCutoffOnTwoControllers();
    const auto arrow = juce::String::fromUTF8 ("\xe2\x86\x92");
    // Items of the target count from 10001 and those of the submenu from 20000, in map order:
    // cells 7, 21 and 320. Only the submenu names the channel.
    EXPECT_EQ (menuTree (r.shownMenu),
               "1 Finish MIDI Learn\n"
               "10001 Forget Cutoff (CC 21)\n"
               "10002 Forget Cutoff (CC 64)\n"
               "---\n"
               "0 Forget a control (3 assigned)\n"
               "  20000 CC 7 (ch 1) " + arrow + " Volume\n"
               "  20001 CC 21 (ch 1) " + arrow + " Cutoff\n"
               "  20002 CC 64 (ch 3) " + arrow + " Cutoff  [button]\n"
               "2 Forget All\n");
}

// The parameter is the one being learned when the menu was built, whatever the
// processor is learning by the time an item is chosen.
TEST (MidiLearnStrip, ForgetTargetFreesEveryControllerOfTheCapturedParameter)
{
    LearnRig r;
    r.learnCutoffOnTwoControllers();
    // Learning moves to the volume while the menu is open. A handler that read learnTarget now
    // would free CC 7 and leave the cutoff's two controllers.
    r.p.learnTarget = r.p.indexOf ("volume");
    // The item names CC 64 alone, yet choosing it frees CC 21 as well.
    r.menuDone (learnmenu::forgetTargetBase + 2);
    EXPECT_FALSE (r.assigned (1, 21));
    EXPECT_FALSE (r.assigned (3, 64));
    EXPECT_TRUE (r.assigned (1, 7));
    EXPECT_EQ (r.savedMap(), "0:7:volume:0");
    EXPECT_EQ (r.p.ccMapCount.load(), 1);
}

TEST (MidiLearnStrip, ForgetOneFreesOnlyThatController)
{
    LearnRig r;
    r.assign (1, 21, "cutoff");
    r.assign (3, 64, "cutoff", true);
    r.rightClickKey();
    // The list follows the map, cell 21 before cell 320, so entry 1 is CC 64 on channel 3. CC 21
    // drives the same parameter and must stay.
    r.menuDone (learnmenu::forgetOneBase + 1);
    EXPECT_TRUE (r.assigned (1, 21));
    EXPECT_FALSE (r.assigned (3, 64));
    EXPECT_EQ (r.savedMap(), "0:21:cutoff:0");

    // An assignment whose channel or controller lies outside the map forgets nothing.
    LearnMenuState bad;
    bad.assignments.push_back ({ 16, 7, r.p.indexOf ("volume"), false });
    // Controller 128 on channel 0 would work out as cell 128, which is inside the map but belongs
    // to CC 0 of the next channel, so the cell number alone cannot expose it.
    bad.assignments.push_back ({ 0, 128, r.p.indexOf ("volume"), false });
    EXPECT_FALSE (handleLearnMenuResult (r.p, bad, learnmenu::forgetOneBase));
    EXPECT_FALSE (handleLearnMenuResult (r.p, bad, learnmenu::forgetOneBase + 1));
    EXPECT_TRUE (r.assigned (1, 21));
}

TEST (MidiLearnStrip, ForgetAllAsksFirst)
{
    struct Case
    {
        const char* what;
        int answer;
        bool forgotten;
    };
    const Case cases[] = { { "confirmed", 1, true }, { "cancelled", 0, false } };
    for (const auto& c : cases)
    {
        // A new rig for each answer, since confirming empties the map and boxDone has to start out
        // empty for the check below to mean anything.
        LearnRig r;
        r.assign (1, 7, "volume");
        r.assign (2, 8, "reso");
        r.rightClickKey();
        r.menuDone (learnmenu::forgetAll);
        ASSERT_TRUE (r.boxDone) << c.what;
        EXPECT_EQ (r.boxTitle, "Forget all MIDI assignments?");
        EXPECT_TRUE (r.assigned (1, 7)) << c.what << ": nothing goes before the answer";
        r.boxDone (c.answer);
        EXPECT_EQ (! r.assigned (1, 7) && ! r.assigned (2, 8), c.forgotten) << c.what;
        EXPECT_EQ (r.savedMap().isEmpty(), c.forgotten) << c.what;
    }
}

TEST (MidiLearnStrip, AnswersAfterTheStripIsGoneChangeNothing)
{
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    p.ccMap[7].store (p.indexOf ("volume") * 2);
    std::function<void (int)> menuDone, boxDone;
    {
        // The callbacks are declared outside this block, so they outlive the strip, while the
        // processor lives on to show any change.
        MidiLearnStrip strip (p);
        strip.setSize (400, 24);
        strip.seams.showMenu = [&] (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)> done) { menuDone = done; };
        strip.seams.showMessageBox = [&] (const juce::MessageBoxOptions&, std::function<void (int)> done) { boxDone = done; };
        strip.showMenu();
        menuDone (learnmenu::forgetAll);
        // The first menu's answer left a message box waiting; this second call leaves a menu
        // waiting too, so both kinds of answer are pending when the strip goes.
        strip.showMenu();
    }
    boxDone (1);
    menuDone (learnmenu::forgetOneBase);
    EXPECT_GE (p.ccMap[7].load(), 0);
}
