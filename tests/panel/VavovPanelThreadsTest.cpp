// The front panel beside a running audio thread, and beside a song list rewritten from outside.
#include "VavovPanelRig.h"

#include "processor/SongStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using paneltest::Click;
using vavovtest::PanelRig;

namespace
{
void paint (VavovPanel& panel)
{
    juce::Image image (juce::Image::ARGB, 400, 90, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (0.25f));
    panel.paintEntireComponent (g, true);
}
} // namespace

// The host's audio thread plays, turns the rotors and publishes tempo and beat while the
// panel polls, paints, rebinds and its keys change parameters, programs and morphs.
TEST (VavovPanelThreads, AudioBlocksBesideTheRefreshPaintingAndKeys)
{
    PanelRig rig;
    auto& p = *rig.processor;
    p.prepareToPlay (48000.0, 256);
    rig.set ("organOn", 1.0f);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; ! stop.load(); ++block)
        {
            midi.clear();
            if (block % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, (juce::uint8) 100), 0);
            if (block % 8 == 4)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block % 128), 10);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + (block % 64) * 64), 20);
            buffer.clear();
            p.processBlock (buffer, midi);
        }
    });

    const auto up = juce::String::fromUTF8 ("\xe2\x96\xb8");
    for (int i = 0; i < 120; ++i)
    {
        rig.panel->tick();
        paint (*rig.panel);
        rig.focus (i % 2, (i / 2) % 2, i % 3, i % 4);
        PanelRig::click (*rig.key (up, 1), i % 5 == 0 ? Click::Right : Click::Left);
        PanelRig::click (*rig.key (juce::String (1 + i % 8)));
        if (i % 10 == 0)
            PanelRig::click (*rig.key ("WHEEL"));
        rig.set ("cutoff", 200.0f + 50.0f * (float) i);
        PanelRig::clickItem (*rig.list ("PED NOISE"), 0);
    }
    stop.store (true);
    audio.join();
    p.finishMorph();
    EXPECT_GE (rig.value ("split"), 36.0f);
}

// Another process rewrites the shared song list while the panel polls, paints and takes
// slot clicks, shrinking it under the current song and growing it again: whatever it
// reads, each index it uses must lie inside the copy it read.
TEST (VavovPanelThreads, SongListRewrittenBehindThePanel)
{
    PanelRig rig;
    auto& p = *rig.processor;
    std::vector<Song> songs;
    for (int i = 0; i < 24; ++i)
        songs.push_back ({ "Song " + juce::String (i + 1), ProgramLocation::fromFlatIndex (300 + i), 0 });
    ASSERT_TRUE (SongStore::save (songs));
    p.songMode = true;
    p.selectSong (20);

    // Lists of 24 and 2 songs, written as a whole file the way another process would.
    const auto file = SongStore::file();
    const auto longList = file.loadFileAsString();
    songs.resize (2);
    ASSERT_TRUE (SongStore::save (songs));
    const auto shortList = file.loadFileAsString();
    ASSERT_NE (longList, shortList);

    std::atomic<bool> stop { false };
    std::thread writer ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            file.replaceWithText (i % 2 == 0 ? longList : shortList);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        p.songIndex = 20; // the song the other list no longer has
        rig.panel->tick();
        paint (*rig.panel);
        PanelRig::click (*rig.key ("5"));
    }
    stop.store (true);
    writer.join();
    SUCCEED();
}
