// Focused layers and effect sets, and the ids they give.
#include "ProcessorRig.h"

#include "processor/SettingsFile.h"

#include <gtest/gtest.h>

using processortest::Rig;

// Each case stores all four focus values before asking, so one rig serves the whole table and
// nothing carries over from the case before.
TEST (CorradoProcessorFocus, FocusedIdFollowsTheFocusedLayerAndEffectSet)
{
    struct Case
    {
        const char* base;
        int organ, piano, synth, fx;
        const char* expected;
    };
    // For an effect id the focused set picks the section and that section's focused layer picks
    // the letter: set 2 with piano layer 1 gives "dlyTime_pB", while set 1, the organ's, has no
    // letter. A layer past the end counts as the last one (synth 7 gives "cutoff_C"), but set 9
    // gives the bare id, as set 0 does. Ids that have no layers come back unchanged.
    const Case cases[] = {
        { "cutoff", 0, 0, 2, 0, "cutoff_C" },
        { "cutoff", 0, 0, 1, 0, "cutoff_B" },
        { "cutoff", 1, 1, 0, 0, "cutoff" },
        { "cutoff", 0, 0, 7, 0, "cutoff_C" },
        { "db5", 1, 0, 0, 0, "db5_B" },
        { "touch", 0, 1, 0, 0, "touch_B" },
        { "organModel", 0, 1, 2, 0, "organModel" },
        { "dlyTime", 0, 1, 0, 2, "dlyTime_pB" },
        { "compOn", 0, 0, 0, 2, "compOn_pA" },
        { "ampDrive", 0, 0, 2, 3, "ampDrive_sC" },
        { "mod1Rate", 0, 0, 0, 1, "mod1Rate_org" },
        { "bass", 1, 1, 2, 0, "bass" },
        { "bass", 0, 0, 0, 9, "bass" },
        { "treble", 0, 0, 5, 3, "treble_sC" },
        { "volume", 1, 1, 2, 3, "volume" },
        { "rotFast", 1, 1, 2, 3, "rotFast" },
        { "split", 1, 1, 2, 3, "split" },
        { "revmix", 1, 1, 2, 3, "revmix" },
        { "pianoOn", 1, 1, 2, 3, "pianoOn" },
        { "notAnId", 1, 1, 2, 3, "notAnId" },
    };
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    for (const auto& c : cases)
    {
        p.focusedLayer[0].store (c.organ);
        p.focusedLayer[1].store (c.piano);
        p.focusedLayer[2].store (c.synth);
        p.fxFocus.store (c.fx);
        EXPECT_EQ (p.focusedId (c.base), juce::String (c.expected))
            << c.base << " organ " << c.organ << " piano " << c.piano << " synth " << c.synth << " fx " << c.fx;
        // Every answer for a real parameter is a real parameter.
        if (p.indexOf (c.base) >= 0)
        {
            // "notAnId" has no index and is left out here; its only rule is that it comes back as
            // it went in.
            EXPECT_GE (p.indexOf (p.focusedId (c.base)), 0) << c.base;
        }
    }
}

// The answer is 0 for organ, 1 for piano, 2 for synth, 3 for effects and -1 for an id without
// layers. The whole bare id must match, case included: "cutoff_B" and "Cutoff" both give -1, so a
// caller has to pass the id without its suffix.
TEST (CorradoProcessorFocus, EveryLayeredIdBelongsToOneSection)
{
    struct Case
    {
        const char* id;
        int section;
    };
    const Case cases[] = {
        { "organLayer", 0 }, { "db1", 0 }, { "db9", 0 }, { "click", 0 }, { "pianoLayer", 1 }, { "pedalNoise", 1 },
        { "synthLayer", 2 }, { "atFilter", 2 }, { "lfoDiv", 2 }, { "mod1On", 3 }, { "ampDrive", 3 }, { "bass", 3 },
        { "pianoOn", -1 }, { "arpTempo", -1 }, { "followHost", -1 }, { "revType", -1 }, { "volume", -1 },
        { "cutoff_B", -1 }, { "Cutoff", -1 }, { "", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (CorradoProcessor::layeredSection (c.id), c.section) << c.id;
}

// Sections outside the range go to the nearest one: -1 reads the organ's switch and 9 the synth's.
TEST (CorradoProcessorFocus, IsLayerOnReadsTheSwitchTheUserSet)
{
    struct Case
    {
        const char* what;
        int section, layer;
        const char* switchId;
    };
    const Case cases[] = {
        { "organ A", 0, 0, "organLayer" },
        { "piano B", 1, 1, "pianoLayer_B" },
        { "synth C", 2, 2, "synthLayer_C" },
        { "layer 5 is C", 2, 5, "synthLayer_C" },
        { "section -1 is the organ", -1, 0, "organLayer" },
        { "section 9 is the synth", 9, 1, "synthLayer_B" },
    };
    for (const auto& c : cases)
    {
        Rig rig (48000.0, 512, false);
        rig.set (c.switchId, 1.0f);
        EXPECT_TRUE (rig.p->isLayerOn (c.section, c.layer)) << c.what;
        // Turning the same switch off must turn the answer round, which proves that this switch
        // was read and not a neighbour that happened to be on.
        rig.set (c.switchId, 0.0f);
        EXPECT_FALSE (rig.p->isLayerOn (c.section, c.layer)) << c.what;
    }
    Rig rig (48000.0, 512, false);
    // Layer B is on, so a layer number merely limited to the organ's last layer would answer true
    // here. Layer 5 of the synth does become C, but layer 2 of the organ must be off.
    rig.set ("organLayer_B", 1.0f);
    EXPECT_FALSE (rig.p->isLayerOn (0, 2)) << "the organ has no layer C";
}

// The tempo is 60000 divided by the mean gap in milliseconds, held between 40 and 240. Five taps
// make four gaps: of 0, 1000, 1250, 1500, 1750, 2000 the last five span 1000 ms, a mean of 250 ms,
// which gives 240; all six would give 150. In 0, 400, 2500 the gap of 2100 ms starts a new series
// of one tap, so the 150 from the first two stays.
TEST (CorradoProcessorFocus, TapTempoTakesTheMeanOfTheLastFiveTaps)
{
    struct Case
    {
        const char* what;
        std::vector<double> taps;
        float expected; // "arpTempo" afterwards; it starts at 120
    };
    const Case cases[] = {
        { "one tap changes nothing", { 0 }, 120.0f },
        { "0, 400 ms give 150", { 0, 400 }, 150.0f },
        { "0, 500, 1000 ms give 120", { 0, 500, 1000 }, 120.0f },
        { "seven taps 500 ms apart keep the last five", { 0, 500, 1000, 1500, 2000, 2500, 3000 }, 120.0f },
        { "the last five count, not the first", { 0, 1000, 1250, 1500, 1750, 2000 }, 240.0f },
        { "a pause over 2 s restarts and changes nothing", { 0, 400, 2500 }, 150.0f },
        { "taps 100 ms apart clamp to 240", { 0, 100, 200 }, 240.0f },
        { "taps 1900 ms apart clamp to 40", { 0, 1900, 3800 }, 40.0f },
        { "two taps in one millisecond give 240", { 5, 5 }, 240.0f },
        { "0, 600 ms give 100", { 0, 600 }, 100.0f },
    };
    for (const auto& c : cases)
    {
        Rig rig (48000.0, 512, false);
        // Only the gaps count, so the common offset of 10000 ms does not alter the expected tempo.
        for (double t : c.taps)
            rig.p->tapTempoAt (10000.0 + t);
        EXPECT_NEAR (rig.p->rawValues[(size_t) rig.p->indexOf ("arpTempo")]->load(), c.expected, 1.0e-3f) << c.what;
        EXPECT_LE (rig.p->tapTimes.size(), 5) << c.what;
    }
}

// The favourites are one string with a line for each entry. A line of spaces and the end after the
// last line break yield no entry, and the order is kept. The list is read once before the change
// as well, so an empty first answer must not stick.
TEST (CorradoProcessorFocus, FavouritesDropBlankLines)
{
    Rig rig (48000.0, 512, false);
    EXPECT_TRUE (rig.p->getFavourites().isEmpty());
    tvlsettings::update (*rig.p->settings, [] (juce::PropertySet& s) {
        s.setValue ("favourites", "piano:Grand One\n   \nsample:Strings\n");
    });
    EXPECT_EQ (rig.p->getFavourites(), juce::StringArray ({ "piano:Grand One", "sample:Strings" }));
}
