// What the drone and MIDI-learn strips do when a change cannot be written to the settings
// file: the file's listener is told, the strip opens no box of its own, and the change is
// kept in the session.
#include "PanelTestKit.h"

#include "panel/strips/DroneStrip.h"
#include "panel/strips/MidiLearnStrip.h"
#include "processor/ProcessorRig.h"
#include "support/FullDisk.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <optional>

using paneltest::Click;
using paneltest::mouseAt;

namespace
{
// Both strips on one processor, their message boxes, menus and folder chooser recorded.
struct Strips
{
    // The strips refer to this processor, so it is declared before them and destroyed after them.
    processortest::Rig rig { 48000.0, 512, false };
    CorradoProcessor& p = *rig.p;
    testsupport::TempFolder folder;
    DroneStrip drone { p };
    MidiLearnStrip learn { p };
    // A box is only recorded and never answers by itself. A test plays the user by calling done
    // with the number of the pressed button.
    struct Box
    {
        juce::MessageBoxOptions options;
        std::function<void (int)> done;
    };
    std::vector<Box> boxes;
    // Empty until a strip opens a menu or the chooser, and calling an empty std::function throws.
    // A later menu replaces the callback of an earlier one.
    std::function<void (int)> chooseItem;
    std::function<void (const juce::File&)> chooseFolder;

    Strips()
    {
        drone.setSize (DroneStrip::neededWidth, 26);
        learn.setSize (400, 24);
        // The lambdas below capture this, so a Strips object has to stay where it was built.
        for (auto* seams : { &drone.seams, &learn.seams })
        {
            seams->showMessageBox = [this] (const juce::MessageBoxOptions& o, std::function<void (int)> done)
            {
                boxes.push_back ({ o, std::move (done) });
            };
            // The menu's contents are ignored, so choosing an id does not prove that the menu
            // offered it.
            seams->showMenu = [this] (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)> done)
            {
                chooseItem = std::move (done);
            };
        }
        drone.seams.chooseFolder = [this] (const juce::String&, const juce::File&, std::function<void (const juce::File&)> done)
        {
            chooseFolder = std::move (done);
        };
    }

    int warnings() const
    {
        // Only warning icons count. The question before forgetting everything is recorded in boxes
        // as well, but it is no warning about a save.
        return (int) std::count_if (boxes.begin(), boxes.end(), [] (const Box& b)
        {
            return b.options.getIconType() == juce::MessageBoxIconType::WarningIcon;
        });
    }

    void assign (int channel, int cc, const char* id)
    {
        // The map has 128 entries per channel, with channels counted from 1: channel 1, controller
        // 21 is entry 21, and channel 2 would start at 128. The entry holds twice the parameter's
        // index, and a negative entry means no assignment.
        p.ccMap[(size_t) ((channel - 1) * 128 + cc)].store (p.indexOf (id) * 2);
        p.saveMidiMap();
    }
    bool assigned (int channel, int cc) const { return p.ccMap[(size_t) ((channel - 1) * 128 + cc)].load() >= 0; }

    void chooseFromLearnMenu (int id)
    {
        // The right click has to come first, because opening the menu is what fills chooseItem.
        learn.mouseDown (mouseAt (learn, 350, 12, Click::Right));
        chooseItem (id);
    }

    // Strip coordinates of a key cell.
    static juce::Point<float> cell (int k) { return { 66.0f + 6.0f + 26.0f * (float) k + 12.0f, 13.0f }; }
};
} // namespace

// What the window shows for a failed save (one box at a time) listens to the settings file.
struct Told : tvlsettings::SettingsFile::Listener
{
    // The test asks only whether this is above 0, not how many times a failed write is reported.
    int times = 0;
    void settingsNotSaved (const juce::File&) override { ++times; }
};

// A change a strip makes that cannot be written is told to the settings file's listener,
// not by a box of the strip's own, and holds in the session.
TEST (StripsSaveFailures, EveryChangeThatCannotBeWrittenIsToldToTheListener)
{
    struct Case
    {
        const char* what;
        std::function<void (Strips&)> prepare; // with room on the disk
        std::function<void (Strips&)> change;
        std::function<bool (Strips&)> held;    // the change holds in the session either way
    };
    // The changes go through the same mouse, slider and menu paths a user takes. Key cell 7, for
    // example, is clicked at x = 66 + 6 + 26 * 7 + 12 = 266.
    const Case cases[] = {
        { "changing the drone key", nullptr, [] (Strips& s) { s.drone.mouseDown (mouseAt (s.drone, Strips::cell (7))); },
          [] (Strips& s) { return s.p.dronePad.key == 7; } },
        { "the drone volume", nullptr, [] (Strips& s) { s.drone.volumeSlider.setValue (-20.0, juce::sendNotificationSync); },
          [] (Strips& s) { return std::abs (s.p.dronePad.volumeDb - -20.0f) < 0.01f; } },
        { "the drone low cut", nullptr, [] (Strips& s) { s.drone.lowCutSlider.setValue (300.0, juce::sendNotificationSync); },
          [] (Strips& s) { return std::abs (s.p.dronePad.lowCutHz.load() - 300.0f) < 0.5f; } },
        { "the drone high cut", nullptr, [] (Strips& s) { s.drone.highCutSlider.setValue (2000.0, juce::sendNotificationSync); },
          [] (Strips& s) { return std::abs (s.p.dronePad.highCutHz.load() - 2000.0f) < 0.5f; } },
        { "choosing a pad folder", nullptr,
          [] (Strips& s)
          {
              // Opening the chooser stores its callback, and the next line answers it with the
              // temporary folder.
              s.drone.chooseFolder();
              s.chooseFolder (s.folder.folder());
          },
          [] (Strips& s) { return s.p.dronePad.padSet.folderPath == s.folder.folder().getFullPathName(); } },
        { "forgetting one control", [] (Strips& s) { s.assign (1, 21, "cutoff"); },
          [] (Strips& s) { s.chooseFromLearnMenu (learnmenu::forgetOneBase); },
          [] (Strips& s) { return ! s.assigned (1, 21); } },
        { "forgetting the learned control's controllers",
          [] (Strips& s)
          {
              // The entry chosen in this case forgets the controllers of the control being
              // learned, so it needs both an assignment and a learn target that points to the same
              // parameter.
              s.assign (1, 21, "cutoff");
              s.p.setMidiLearn (true);
              s.p.learnTarget = s.p.indexOf ("cutoff");
          },
          [] (Strips& s) { s.chooseFromLearnMenu (learnmenu::forgetTargetBase); },
          [] (Strips& s) { return ! s.assigned (1, 21); } },
        { "forgetting all, confirmed", [] (Strips& s) { s.assign (1, 21, "cutoff"); },
          [] (Strips& s)
          {
              s.chooseFromLearnMenu (learnmenu::forgetAll);
              // In a lambda this returns from the lambda only. The test goes on, and the check
              // that the assignment is gone then fails too.
              ASSERT_EQ (s.boxes.size(), 1u);
              s.boxes.front().done (1);
          },
          [] (Strips& s) { return ! s.assigned (1, 21); } },
    };

    for (const auto& c : cases)
    {
        // The run with room on the disk is the control: the same change must be saved without a
        // word to the listener.
        for (const bool full : { false, true })
        {
            Strips s;
            if (c.prepare)
                c.prepare (s);
            // The writes of prepare have to be finished before the listener is added and the disk
            // fills up, or their outcome would be counted as that of the change.
            ASSERT_TRUE (s.p.settings->waitForWriter());
            Told told;
            s.p.settings->addListener (&told);
            {
                // The disk is full only inside this block, so the change and its write both have
                // to happen here.
                std::optional<testsupport::FullDisk> disk;
                if (full)
                    disk.emplace (0);
                c.change (s);
                // Saving goes on in a writer of its own. Without this wait the block could end,
                // and the disk have room again, before the write was tried.
                EXPECT_TRUE (s.p.settings->waitForWriter());
                if (full)
                {
                    // The notice may arrive after the writer is done, so it is waited for. The
                    // other run has nothing to wait for.
                    EXPECT_TRUE (testsupport::waitFor ([&] { return told.times > 0; }));
                }
            }
            // Late messages get time to arrive here. Without it, "not told" and "no warning" could
            // pass just because the check came too early.
            testsupport::pumpMessages (20);
            SCOPED_TRACE (juce::String (c.what) + (full ? ", disk full" : ", room on the disk"));
            EXPECT_EQ (told.times > 0, full) << "told through the settings file's listener";
            EXPECT_EQ (s.warnings(), 0) << "the strip tells nothing itself";
            EXPECT_TRUE (c.held (s));
            // A failed save must leave the settings marked as changed, or no later save would pick
            // the change up.
            EXPECT_EQ (s.p.settings->needsToBeSaved(), full) << "the change waits for the next save";
            // told is destroyed before s, so it has to leave the listener list while both still
            // exist.
            s.p.settings->removeListener (&told);
        }
    }
}
