// The 33 ms refresh, driven by hand: the window follows the processor and repaints only
// what changed.
#include "EditorRig.h"

#include "panel/stage/VavovPanel.h"
#include "processor/SongStore.h"

#include <algorithm>

using editortest::RepaintLog;
using editortest::Rig;
using L = CorradoLookAndFeel;

namespace
{
// A window refreshed until it shows the state it starts from.
struct Shown : Rig
{
    // The base Rig builds the processor and window first, so by this body the editor exists and
    // can be made visible and ticked. Changes pending from opening are taken up here, before a
    // test installs its RepaintLog, and so are not counted as that test's own repaints.
    explicit Shown (int skin = 0) : Rig (skin)
    {
        editor->setVisible (true);
        // The window reads its time through this hook, and the lambda looks up the member at each
        // call, so assigning clock between ticks is enough to move time.
        editor->seams.now = [this] { return clock; };
        editor->tick();
        editor->tick();
    }
    juce::uint32 clock = 0;
};

juce::Colour fillOf (juce::TextButton& key) { return key.findColour (juce::TextButton::buttonColourId); }
juce::Colour textOf (juce::TextButton& key) { return key.findColour (juce::TextButton::textColourOffId); }
} // namespace

TEST (EditorRefresh, ASteadyStateRepaintsNothing)
{
    Shown rig;
    // The log belongs to the window once installed, so the reference is valid only while the rig's
    // editor lives.
    auto& log = RepaintLog::installOn (*rig.editor);
    for (int i = 0; i < 5; ++i)
        rig.editor->tick();
    // The streamed text is evaluated only when the expectation fails, so areas[0] is never read
    // from an empty log.
    EXPECT_TRUE (log.areas.empty()) << log.areas.size() << " repaints, the first " << log.areas[0].toString();
}

TEST (EditorRefresh, MovingRotorsRepaintTheirIndicatorsOnly)
{
    Shown rig;
    auto& e = *rig.editor;
    auto& log = RepaintLog::installOn (e);
    // Only the horn moves; the drum's angle is left as it was.
    rig.processor->hornAngle = 0.25f;
    e.tick();
    // An assertion rather than an expectation, because the next line indexes the first area.
    ASSERT_EQ (log.areas.size(), 1u);
    EXPECT_EQ (log.areas[0], e.rotorArea);
    log.areas.clear();
    // The angle is the same as at the last tick, so a second refresh has nothing to redraw.
    e.tick();
    EXPECT_TRUE (log.areas.empty());
}

TEST (EditorRefresh, ALayerOrZoneChangeRepaintsTheZoneMapOnce)
{
    struct Case
    {
        const char* id;
        float value;
    };
    // Each case gets its own rig, so one change cannot hide or add to the repaints of the next.
    for (const auto& c : { Case { "split", 48.0f }, Case { "synthZone_C", 2.0f }, Case { "organLayer_B", 1.0f } })
    {
        Shown rig;
        auto& e = *rig.editor;
        // Any edit marks the program edited, which the program key shows: shown already.
        rig.processor->programEdited = true;
        e.tick();
        rig.set (c.id, c.value);
        // Only what the refresh itself asks for counts (a bound control follows at once).
        auto& log = RepaintLog::installOn (e);
        // The count takes only areas equal to zoneArea: other areas may be logged beside it, but a
        // second request for the map fails the test.
        e.tick();
        // A layer switch also relights its key; the map is redrawn once.
        EXPECT_EQ (std::count (log.areas.begin(), log.areas.end(), e.zoneArea), 1) << c.id;
        log.areas.clear();
        e.tick();
        EXPECT_TRUE (log.areas.empty()) << c.id;
    }
}

TEST (EditorRefresh, ShapeCaptionNamesWhatTheFocusedWaveShapes)
{
    Shown rig;
    auto& e = *rig.editor;
    struct Case
    {
        int layer;
        float wave;
        const char* caption;
    };
    // Layer 0 reads "wave" and layer 2 reads "wave_C"; the loop picks between just these two, so a
    // case for layer 1 would need its own id. Wave 1 on layer 2 gives "SUB OSC", while 7 and -1
    // fall back to "SHAPE".
    const Case cases[] = { { 0, 0, "DETUNE" }, { 0, 4, "FM" }, { 0, 6, "START" }, { 2, 1, "SUB OSC" },
                           { 2, 7, "SHAPE" }, { 2, -1, "SHAPE" } };
    for (const auto& c : cases)
    {
        rig.processor->focusedLayer[2] = c.layer;
        // Written into the tree's value directly: no choice of the parameter reaches 7 or -1.
        rig.processor->apvts.getRawParameterValue (c.layer == 0 ? "wave" : "wave_C")->store (c.wave);
        e.tick();
        EXPECT_EQ (e.shape.caption.getText(), c.caption) << c.layer << " " << c.wave;
    }
}

TEST (EditorRefresh, LayerKeysShowOnAndFocus)
{
    Shown rig;
    auto& e = *rig.editor;
    rig.set ("synthLayer", 1.0f);
    rig.set ("synthLayer_B", 1.0f);
    rig.set ("synthLayer_C", 0.0f);
    // The first index, 2, is the synth section and the value is the layer: 1 is the one switched
    // by synthLayer_B.
    rig.processor->focusedLayer[2] = 1;
    e.tick();
    EXPECT_EQ (fillOf (e.layerKeys[2][1]), L::synth);
    EXPECT_EQ (textOf (e.layerKeys[2][1]), juce::Colours::black);
    // A layer that is on without the focus keeps the section's colour at alpha 0x73 (115 of 255)
    // and the normal text colour; only the focused one gets the full colour with black text.
    EXPECT_EQ (fillOf (e.layerKeys[2][0]), L::synth.withAlpha ((juce::uint8) 0x73));
    EXPECT_EQ (textOf (e.layerKeys[2][0]), L::text);
    EXPECT_EQ (fillOf (e.layerKeys[2][2]), L::panelEdge);
    EXPECT_EQ (textOf (e.layerKeys[2][2]), L::text);
}

TEST (EditorRefresh, LfoShowsItsRateOrItsNoteDivision)
{
    Shown rig;
    auto& e = *rig.editor;
    EXPECT_TRUE (e.lfoRate.slider.isVisible());
    EXPECT_FALSE (e.lfoDiv.slider.isVisible());
    rig.set ("lfoSync", 1.0f);
    e.tick();
    EXPECT_FALSE (e.lfoRate.slider.isVisible());
    EXPECT_TRUE (e.lfoDiv.slider.isVisible());
    // Another layer's switch does not count.
    rig.processor->focusedLayer[2] = 1;
    e.tick();
    EXPECT_TRUE (e.lfoRate.slider.isVisible());
}

TEST (EditorRefresh, TapKeyShowsTheTempoInUse)
{
    Shown rig;
    auto& e = *rig.editor;
    // 97.6 is shown as 98, so the key rounds; cutting off the fraction would give 97.
    rig.processor->currentBpm = 97.6;
    e.tick();
    EXPECT_EQ (e.tapButton.getButtonText(), "Tap  98 BPM");
    rig.processor->followingHost = true;
    e.tick();
    EXPECT_EQ (e.tapButton.getButtonText(), "Tap  98 BPM (DAW)");
}

TEST (EditorRefresh, ProgramKeyShowsTheProgramOrTheSong)
{
    Shown rig;
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    EXPECT_EQ (e.programButton.getButtonText(), "A:11  Init");
    EXPECT_EQ (e.programButton.getTooltip(), "Programs: choose, store, rename; the song list");

    p.currentLocation = { 2, 4, 7 };
    p.programName = "";
    p.programStored = false;
    p.programEdited = true;
    e.tick();
    // Location { 2, 4, 7 } counts from zero: 2 is bank C, and 4 and 7 become 5 and 8. An unstored
    // program without a name reads "(empty)", and the star marks it as edited.
    EXPECT_EQ (e.programButton.getButtonText(), "C:58  (empty) *");
    p.programStored = true;
    e.tick();
    // Once stored, the empty name is shown as it is, which leaves three spaces before the star.
    EXPECT_EQ (e.programButton.getButtonText(), "C:58   *");

    ASSERT_TRUE (SongStore::save ({ { "Opener", { 0, 0, 0 }, 0 }, { "Ballad", { 2, 4, 7 }, 2 } }));
    p.songMode = true;
    // The index counts from zero, so 1 is shown as "2/2". It is left at 1 when the list shrinks to
    // one song below, which puts it past the end.
    p.songIndex = 1;
    p.programEdited = false;
    e.tick();
    EXPECT_EQ (e.programButton.getButtonText(), "2/2  Ballad   C:58");
    EXPECT_EQ (e.programButton.getTooltip(),
               "Song mode: the arrows step through the song list. Click: programs, songs, store, rename");

    // A song the list no longer holds shows the program, the tooltip stays in song mode.
    ASSERT_TRUE (SongStore::save ({ { "Opener", { 0, 0, 0 }, 0 } }));
    p.programName = "Strings";
    e.tick();
    EXPECT_EQ (e.programButton.getButtonText(), "C:58  Strings");
    EXPECT_EQ (e.programButton.getTooltip(),
               "Song mode: the arrows step through the song list. Click: programs, songs, store, rename");
}

TEST (EditorRefresh, MorphKeysBlinkWhileRecordingAndShowTargets)
{
    Shown rig;
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    const juce::Colour green (0xff3c8a3a);
    p.startMorph (0);
    // A target for source 1 and, while recording, one for the recorded source 0 too.
    const int cutoff = p.indexOf ("cutoff");
    p.setMorphTarget (1, cutoff, 0.5f);
    p.setMorphTarget (0, cutoff, 0.7f);
    struct Case
    {
        juce::uint32 now;
        juce::Colour wheel, aftertouch, pedal;
    };
    // Source 0 blinks because it is recording: lit at 0 ms, dark at 250, lit again at 520. It
    // never turns green although it has a target, source 1 stays green for its target, and source
    // 2 has none.
    const Case cases[] = { { 0, L::accent, green, L::panelEdge }, { 250, L::panelEdge, green, L::panelEdge },
                           { 520, L::accent, green, L::panelEdge } };
    for (const auto& c : cases)
    {
        rig.clock = c.now;
        e.tick();
        EXPECT_EQ (fillOf (e.morphKeys[0]), c.wheel) << c.now;
        EXPECT_EQ (fillOf (e.morphKeys[1]), c.aftertouch) << c.now;
        EXPECT_EQ (fillOf (e.morphKeys[2]), c.pedal) << c.now;
    }
}

TEST (EditorRefresh, FlatKnobsGetTheirMorphMarks)
{
    Shown rig;
    auto& e = *rig.editor;
    rig.processor->setMorphTarget (2, rig.processor->indexOf ("cutoff"), 0.25f);
    e.tick();
    EXPECT_DOUBLE_EQ ((double) e.cutoff.slider.getProperties()["morphT"], 0.25);
    // -1 marks a knob without a morph target, which keeps it apart from a target at 0.
    EXPECT_DOUBLE_EQ ((double) e.reso.slider.getProperties()["morphT"], -1.0);
}

TEST (EditorRefresh, ThePanelSkinLeavesTheFlatLfoAndMarksAsTheyWere)
{
    Shown rig (2);
    auto& e = *rig.editor;
    // Without a panel the checks below would be testing the flat skin.
    ASSERT_NE (e.panel, nullptr);
    // Remembered rather than assumed, since the test is about the slider being left alone,
    // whichever state it opened in.
    const bool rateShown = e.lfoRate.slider.isVisible();
    rig.set ("lfoSync", 1.0f);
    rig.processor->setMorphTarget (0, rig.processor->indexOf ("cutoff"), 0.5f);
    e.tick();
    EXPECT_EQ (e.lfoRate.slider.isVisible(), rateShown);
    EXPECT_FALSE (e.lfoDiv.slider.isVisible());
    EXPECT_NE ((double) e.cutoff.slider.getProperties()["morphT"], 0.5);
}
