// The strips, wheels and keyboard driven on the message thread while audio blocks run
// on a second thread, as a host runs them; the thread sanitizer job runs this.
#include "PanelTestKit.h"

#include "panel/PerformanceWheels.h"
#include "panel/strips/DroneStrip.h"
#include "panel/strips/MidiLearnStrip.h"
#include "panel/strips/PanicKey.h"
#include "panel/strips/TransposeStrip.h"
#include "processor/ProcessorRig.h"
#include "support/PadFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using paneltest::Click;
using paneltest::mouseAt;

// This thread stands in for the message thread. The test checks almost nothing itself: its worth
// lies in both threads touching the processor at once under the sanitizer.
TEST (PanelThreads, StripsAndWheelsBesideTheAudioThread)
{
    processortest::Rig rig (48000.0, 256);
    auto& p = *rig.p;
    testsupport::TempFolder pads;
    for (const char* name : { "C", "D", "E", "G", "A" })
        testsupport::writeSinePad (pads.file (juce::String (name) + ".wav"), 48000.0, 4800, 220.0, 0.2f);
    p.dronePad.setFolder (pads.folder());
    p.ccMap[7].store (p.indexOf ("volume") * 2);
    // Channel 2, CC 21, with the low bit set: a button. The entry above is CC 7 on channel 1, a
    // plain controller.
    p.ccMap[128 + 21].store (p.indexOf ("cutoff") * 2 + 1);
    p.saveMidiMap();

    DroneStrip drone (p);
    MidiLearnStrip learn (p);
    TransposeStrip transpose (p);
    PanicKey panic (p);
    PerformanceWheels wheels (p);
    drone.setSize (DroneStrip::neededWidth, 26);
    learn.setSize (300, 24);
    transpose.setSize (TransposeStrip::neededWidth, 24);
    panic.setSize (60, 24);
    wheels.setSize (84, 118);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        // The buffers belong to this thread alone; only the processor and the two atomics are
        // shared.
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        int n = 0;
        while (running.load())
        {
            midi.clear();
            // Bend and controller values are wrapped to MIDI's 14 and 7 bits. Block 7 sends bend
            // 679, and block 77 sends both events.
            if (++n % 7 == 0)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, (n * 97) % 16384), 0);
            if (n % 11 == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, n % 128), 0);
            p.processBlock (buffer, midi);
            blocks.fetch_add (1);
        }
    });

    const auto at = [] (juce::Component& c, float x, float y, Click how = Click::Left) { return mouseAt (c, x, y, how); };
    for (int i = 0; i < 120; ++i)
    {
        drone.mouseDown (at (drone, 30, 13));                          // DRONE on and off
        drone.mouseDown (at (drone, 84.0f + 26.0f * (float) (i % 12), 13)); // a key cell
        // Synchronous notification runs the slider's listeners inside setValue; no message loop
        // runs here to deliver them later.
        drone.volumeSlider.setValue (-30.0 + (i % 30), juce::sendNotificationSync);
        drone.lowCutSlider.setValue (20.0 + (i % 10) * 50.0, juce::sendNotificationSync);
        drone.highCutSlider.setValue (20000.0 - (i % 10) * 1500.0, juce::sendNotificationSync);
        // Called by hand for the same reason: no message loop runs to fire the timer.
        p.dronePad.timerCallback();
        drone.tick();

        transpose.mouseDown (at (transpose, i % 3 == 0 ? 90.0f : 150.0f, 12));
        transpose.tick();
        if (i % 10 == 0)
            panic.mouseDown (at (panic, 30, 12));

        learn.mouseDown (at (learn, 280, 12));
        learn.tick();
        // Runs at i = 20, 60 and 100. The list is fetched afresh each time and may be empty by the
        // third, as the map began with two entries.
        if (i % 40 == 20)
        {
            LearnMenuState state;
            state.assignments = p.getMidiAssignments();
            if (! state.assignments.empty())
                handleLearnMenuResult (p, state, learnmenu::forgetOneBase);
        }

        wheels.mouseDown (at (wheels, 10.0f + (float) (i % 30), 50));
        wheels.mouseDrag (at (wheels, 30.0f - (float) (i % 20), 50));
        wheels.mouseUp (at (wheels, 30, 50));
        wheels.mouseDown (at (wheels, 60, 60));
        wheels.mouseDrag (at (wheels, 60, 60.0f - (float) (i % 40)));
        wheels.mouseUp (at (wheels, 60, 40));
        wheels.tick();

        // Round 1 starts note 49 and releases 48, so notes overlap between rounds.
        p.keyboardState.noteOn (1, 48 + i % 24, 0.7f);
        if (i % 2 == 1)
            p.keyboardState.noteOff (1, 48 + (i - 1) % 24, 0.0f);
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }
    // The flag must drop before join(), or the loop never ends, and the join must come before the
    // processor and the atomics go out of scope.
    running.store (false);
    audio.join();
    EXPECT_GT (blocks.load(), 0);
}
