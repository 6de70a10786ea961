// Morph targets, recording, sources and effective values.
#include "ProcessorRig.h"

#include "engines/dsp/Shortcuts.h"
#include "support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdlib>

using processortest::Rig;

namespace
{
// Negative means no target. Zero is a real target, the bottom of the range, which is why the
// checks here compare with >= 0 and not with > 0.
constexpr float none = -1.0f; // no target

// The targets lie in one flat table, a row of all parameters for each source: with N parameters,
// source 2 and index i are cell 2N + i. The id must name an existing parameter, since the index is
// not checked here.
float target (const CorradoProcessor& p, int source, const juce::String& id)
{
    return p.morphTargets[(size_t) (source * p.paramList.size() + p.indexOf (id))].load();
}

// Counts from the table itself and not from morphCount, so the tests can check the kept counters
// against it.
int targetCount (const CorradoProcessor& p)
{
    int n = 0;
    for (int i = 0; i < 3 * p.paramList.size(); ++i)
        n += p.morphTargets[(size_t) i].load() >= 0.0f ? 1 : 0;
    return n;
}

float normalised (CorradoProcessor& p, const juce::String& id)
{
    return p.apvts.getParameter (id)->getValue();
}

// Goes through the parameter's notifying setter, as an edit from a control does, so that listeners
// hear of it. Morph recording depends on that to see which controls move.
void setNormalised (CorradoProcessor& p, const juce::String& id, float v)
{
    p.apvts.getParameter (id)->setValueNotifyingHost (v);
}

// parseXML gives null for malformed text, so callers assert on the result before they use it.
std::unique_ptr<juce::XmlElement> morphsFrom (const juce::String& children)
{
    return juce::parseXML ("<MORPHS>" + children + "</MORPHS>");
}
} // namespace

TEST (CorradoProcessorMorphs, EffectiveValuesPullTowardTheTargets)
{
    // "reso" is linear 0..1, so normalised and real values agree.
    struct Case
    {
        const char* what;
        float base;
        float targets[3];
        float sources[3];
        // Each block covers 35 % of the way that is left. After 60 blocks 0.65^60 remains, far
        // below the tolerance, so 60 stands for "settled" and 1 shows the first step.
        int blocks;
        float expected;
    };
    // Pulls are measured from the base and not from each other's result: 0.2 with targets 1 and 0
    // gives 0.2 + 0.8 - 0.2 = 0.8, in whichever order they are added. In the clamped case 0.8 +
    // 0.2 + 0.2 = 1.2 becomes 1.
    const Case cases[] = {
        { "wheel at the top reaches the target", 0.15f, { 1.0f, none, none }, { 1.0f, 0.0f, 0.0f }, 60, 1.0f },
        { "wheel at 64 goes that share of the way", 0.15f, { 1.0f, none, none }, { 64.0f / 127.0f, 0, 0 }, 60,
          0.15f + 0.85f * 64.0f / 127.0f },
        { "a target below the value pulls down", 0.6f, { 0.1f, none, none }, { 0.5f, 0, 0 }, 60, 0.35f },
        { "two sources add their pulls", 0.2f, { 1.0f, none, 0.0f }, { 1.0f, 0.0f, 1.0f }, 60, 0.8f },
        { "the sum is clamped", 0.8f, { 1.0f, 1.0f, none }, { 1.0f, 1.0f, 0.0f }, 60, 1.0f },
        { "aftertouch alone", 0.5f, { none, 0.0f, none }, { 1.0f, 1.0f, 0.0f }, 60, 0.0f },
        { "a source with no target for it does nothing", 0.5f, { none, none, 1.0f }, { 1.0f, 1.0f, 0.0f }, 60, 0.5f },
        { "sources at rest leave the value", 0.3f, { 1.0f, 0.0f, 1.0f }, { 0, 0, 0 }, 60, 0.3f },
        { "one block after a step moves part of the way", 0.0f, { 1.0f, none, none }, { 1.0f, 0, 0 }, 1, 0.35f },
    };
    for (const auto& c : cases)
    {
        Rig rig (48000.0, 512, false);
        auto& p = *rig.p;
        setNormalised (p, "reso", c.base);
        for (int s = 0; s < 3; ++s)
        {
            // Cases pass none through here as well; a negative target leaves the cell without one.
            p.setMorphTarget (s, p.indexOf ("reso"), c.targets[s]);
            p.morphSource[s].store (c.sources[s]);
        }
        // The pass is called directly, without audio blocks, so each call is one smoothing step.
        // It returns true when no bulk change got in its way.
        for (int b = 0; b < c.blocks; ++b)
            EXPECT_TRUE (p.computeEffective()) << c.what;
        EXPECT_NEAR (p.effectiveScratch[(size_t) p.indexOf ("reso")], c.expected, 1.0e-4f) << c.what;
        // Compared exactly: a parameter without targets must come through as its raw value, with
        // no rounding from a trip through the normalised range.
        EXPECT_EQ (p.effectiveScratch[(size_t) p.indexOf ("cutoff")], rig.p->rawValues[(size_t) p.indexOf ("cutoff")]->load())
            << c.what << ": a parameter without targets keeps its value";
    }
}

// The pull works on the normalised position, so a skewed parameter moves as its control would and
// not linearly in Hz.
TEST (CorradoProcessorMorphs, CutoffMovesInItsNormalisedRange)
{
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    rig.set ("cutoff", 1000.0f);
    p.setMorphTarget (0, p.indexOf ("cutoff"), 1.0f);
    p.morphSource[0].store (1.0f);
    for (int b = 0; b < 60; ++b)
        p.computeEffective();
    EXPECT_NEAR (p.effectiveScratch[(size_t) p.indexOf ("cutoff")], 20000.0f, 0.5f);

    // Halfway in normalised terms: 20 + 19980 * ((v + (1 - v) / 2))^(1 / skew) with
    // v = ((1000 - 20) / 19980)^skew.
    const double skew = 0.21372369;
    // About 0.525 for 1000 Hz, so the wheel at half leads to 0.525 + 0.475 / 2 = 0.7625.
    const double v = std::pow ((1000.0 - 20.0) / 19980.0, skew);
    // Back in Hz that is about 5640. A pull that was linear in Hz would land at 10,500, so the two
    // can't be confused.
    const double half = 20.0 + 19980.0 * std::pow (v + (1.0 - v) * 0.5, 1.0 / skew);
    p.morphSource[0].store (0.5f);
    for (int b = 0; b < 60; ++b)
        p.computeEffective();
    // The tolerance is a thousandth of the value, some 5.6 Hz, since the skew above is written
    // with limited digits.
    EXPECT_NEAR (p.effectiveScratch[(size_t) p.indexOf ("cutoff")], half, half * 1.0e-3);
}

TEST (CorradoProcessorMorphs, APassOverlappingABulkChangeIsNotPublished)
{
    Rig rig;
    auto& p = *rig.p;
    rig.set ("reso", 0.5f);
    rig.block (64);
    EXPECT_NEAR (rig.effective ("reso"), 0.5f, 1.0e-6f);

    // One addition to applyCount opens a bulk change and the next one closes it. Between the two,
    // passes must refuse to publish.
    p.applyCount.fetch_add (1); // a program is being applied
    EXPECT_FALSE (p.computeEffective());
    rig.set ("reso", 0.9f);
    // The block still runs during the bulk change, and it plays on with the values published
    // before it.
    rig.block (64);
    EXPECT_NEAR (rig.effective ("reso"), 0.5f, 1.0e-6f) << "half-applied values never play";
    p.applyCount.fetch_add (1);
    // The pass succeeds again, but the value that plays is read only after the next block.
    EXPECT_TRUE (p.computeEffective());
    rig.block (64);
    EXPECT_NEAR (rig.effective ("reso"), 0.9f, 1.0e-6f);
}

TEST (CorradoProcessorMorphs, OnlyMorphableParametersTakeTargets)
{
    struct Case
    {
        const char* id;
        float t;
        float stored;
    };
    // Targets above 1 are clamped and negative ones mean none, while exactly 0 is stored and
    // counted. The volume, a switch, a choice and an integer take no target, whatever the value.
    const Case cases[] = {
        { "reso", 0.5f, 0.5f },     { "reso", -0.2f, none }, { "reso", 1.7f, 1.0f },   { "cutoff_C", 0.0f, 0.0f },
        { "volume", 0.5f, none },   { "pianoOn", 1.0f, none }, { "organModel", 0.4f, none },
        { "split", 0.5f, none },    { "db5", 0.5f, 0.5f },
    };
    for (const auto& c : cases)
    {
        Rig rig (48000.0, 512, false);
        rig.p->setMorphTarget (1, rig.p->indexOf (c.id), c.t);
        EXPECT_EQ (target (*rig.p, 1, c.id), c.stored) << c.id << " " << c.t;
        // The per-source counter has to agree with the table, including for the refused targets,
        // which must not be counted.
        EXPECT_EQ (rig.p->morphCount[1].load(), c.stored >= 0.0f ? 1 : 0) << c.id;
    }
    Rig rig (48000.0, 512, false);
    // Bad sources and indices must be turned away before the cell is worked out. In the flat
    // table, source 0 with an index of N would silently land on the first parameter of source 1,
    // and source 3 beyond the end.
    rig.p->setMorphTarget (3, rig.p->indexOf ("reso"), 0.5f);
    rig.p->setMorphTarget (-1, rig.p->indexOf ("reso"), 0.5f);
    rig.p->setMorphTarget (0, rig.p->paramList.size(), 0.5f);
    rig.p->setMorphTarget (0, -1, 0.5f);
    EXPECT_EQ (targetCount (*rig.p), 0);
}

TEST (CorradoProcessorMorphs, ReadingTakesEachUsableChild)
{
    struct Case
    {
        const char* what;
        const char* child;
        int src;
        const char* id;
        float expected; // -1: the child is skipped
    };
    // A negative t in a file is clamped to 0, whereas setMorphTarget takes a negative value as
    // none. A t that isn't finite skips the child altogether, so no such value can reach the
    // table.
    const Case cases[] = {
        { "plain", R"(<M src="2" id="reso" t="0.25"/>)", 2, "reso", 0.25f },
        { "below 0 is 0, not none", R"(<M src="0" id="reso" t="-0.5"/>)", 0, "reso", 0.0f },
        { "above 1 is 1", R"(<M src="1" id="reso" t="2"/>)", 1, "reso", 1.0f },
        { "missing t is 0", R"(<M src="1" id="cutoff"/>)", 1, "cutoff", 0.0f },
        { "any tag name", R"(<TARGET src="0" id="cutoff" t="0.5"/>)", 0, "cutoff", 0.5f },
        { "leading digits of src", R"(<M src="2x" id="reso" t="0.5"/>)", 2, "reso", 0.5f },
        { "src 3", R"(<M src="3" id="reso" t="0.5"/>)", 0, "reso", -1.0f },
        { "src -1", R"(<M src="-1" id="reso" t="0.5"/>)", 0, "reso", -1.0f },
        { "missing src", R"(<M id="reso" t="0.5"/>)", 0, "reso", -1.0f },
        { "no such id", R"(<M src="0" id="resonance" t="0.5"/>)", 0, "reso", -1.0f },
        { "ids compare exactly", R"(<M src="0" id="Reso" t="0.5"/>)", 0, "reso", -1.0f },
        { "volume", R"(<M src="0" id="volume" t="0.5"/>)", 0, "volume", -1.0f },
        { "a switch", R"(<M src="0" id="pianoOn" t="1"/>)", 0, "pianoOn", -1.0f },
        { "a choice", R"(<M src="0" id="organModel" t="0.5"/>)", 0, "organModel", -1.0f },
        { "an integer", R"(<M src="0" id="split" t="0.5"/>)", 0, "split", -1.0f },
        { "not a number is skipped", R"(<M src="0" id="reso" t="nan"/>)", 0, "reso", -1.0f },
        { "infinity is skipped", R"(<M src="0" id="reso" t="inf"/>)", 0, "reso", -1.0f },
        { "an overflowing number is skipped", R"(<M src="0" id="reso" t="1e999"/>)", 0, "reso", -1.0f },
    };
    for (const auto& c : cases)
    {
        Rig rig (48000.0, 512, false);
        auto& p = *rig.p;
        // With this target in place beforehand, a count of 0 after a skipped child also proves
        // that reading clears what was there.
        p.setMorphTarget (1, p.indexOf ("db1"), 0.5f); // replaced by what is read
        const auto xml = morphsFrom (c.child);
        ASSERT_NE (xml, nullptr) << c.what;
        p.readMorphs (xml.get());
        const bool taken = c.expected >= 0.0f;
        EXPECT_EQ (targetCount (p), taken ? 1 : 0) << c.what;
        // For skipped children the src and id in the table are not looked up; the total over all
        // cells already shows that nothing was stored anywhere.
        if (taken)
        {
            EXPECT_FLOAT_EQ (target (p, c.src, c.id), c.expected) << c.what;
        }
        // The counters have to be renewed along with the table. The sum would be 2 or 1 if the
        // earlier target were still counted.
        EXPECT_EQ (p.morphCount[0].load() + p.morphCount[1].load() + p.morphCount[2].load(), taken ? 1 : 0) << c.what;
    }
}

TEST (CorradoProcessorMorphs, WritingListsTargetsBySourceThenHostOrderAndReadsBack)
{
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    // Host order: cutoff (90) before reso (91) before dlyTime_sB.
    p.setMorphTarget (2, p.indexOf ("cutoff"), 0.5f);
    // Set in an order that is neither by source nor by host index, so the sorted output can't come
    // from the order of the calls.
    p.setMorphTarget (0, p.indexOf ("reso"), 0.7f);
    p.setMorphTarget (0, p.indexOf ("cutoff"), 1.0f);
    p.setMorphTarget (1, p.indexOf ("dlyTime_sB"), 0.1f);
    p.setMorphTarget (0, p.indexOf ("db1"), 0.0f);

    juce::XmlElement morphs ("MORPHS");
    p.writeMorphs (morphs);
    struct Row
    {
        int src;
        const char* id;
        float t;
    };
    // The db1 row has target 0 and must still be written, as 0 is a target and not the lack of
    // one.
    const Row expected[] = { { 0, "db1", 0.0f }, { 0, "cutoff", 1.0f }, { 0, "reso", 0.7f },
                             { 1, "dlyTime_sB", 0.1f }, { 2, "cutoff", 0.5f } };
    ASSERT_EQ (morphs.getNumChildElements(), (int) std::size (expected));
    for (int k = 0; k < (int) std::size (expected); ++k)
    {
        const auto* m = morphs.getChildElement (k);
        EXPECT_EQ (m->getTagName(), "M");
        // The attributes are checked by position below, so their number is asserted first. Their
        // order is part of what this test pins down.
        ASSERT_EQ (m->getNumAttributes(), 3);
        EXPECT_EQ (m->getAttributeName (0), "src");
        EXPECT_EQ (m->getAttributeName (1), "id");
        EXPECT_EQ (m->getAttributeName (2), "t");
        EXPECT_EQ (m->getAttributeValue (0), juce::String (expected[k].src)) << k;
        EXPECT_EQ (m->getAttributeValue (1), expected[k].id) << k;
        // The float target, widened to double and written as text, reads back as the same float.
        EXPECT_EQ ((float) std::strtod (m->getAttributeValue (2).toRawUTF8(), nullptr), expected[k].t)
            << k << " " << m->getAttributeValue (2);
    }

    // Through text and into another instance: the same targets, bit for bit.
    const auto text = morphs.toString();
    Rig other (48000.0, 512, false);
    const auto parsed = juce::parseXML (text);
    other.p->readMorphs (parsed.get());
    // Compares the whole table and not just the five targets, so a stray extra target would show
    // as well.
    for (int i = 0; i < 3 * p.paramList.size(); ++i)
        EXPECT_EQ (other.p->morphTargets[(size_t) i].load(), p.morphTargets[(size_t) i].load()) << i;
    EXPECT_EQ (other.p->morphCount[0].load(), 3);
    EXPECT_EQ (other.p->morphCount[1].load(), 1);
    EXPECT_EQ (other.p->morphCount[2].load(), 1);

    // Null stands for a program without the element. It must clear the old targets, or they would
    // carry over into the program just read.
    other.p->readMorphs (nullptr);
    EXPECT_EQ (targetCount (*other.p), 0) << "no element clears every target";
    juce::XmlElement empty ("MORPHS");
    other.p->writeMorphs (empty);
    EXPECT_EQ (empty.getNumChildElements(), 0);
    // Reuses the element written from the cleared instance, which has no children.
    p.readMorphs (&empty);
    EXPECT_EQ (targetCount (p), 0) << "an empty element is valid and clears every target";
}

TEST (CorradoProcessorMorphs, RecordingKeepsMovedControlsAndRestoresThem)
{
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    setNormalised (p, "cutoff", 0.3f);
    setNormalised (p, "reso", 0.4f);
    setNormalised (p, "glide", 0.2f);
    const float cutoffStart = p.rawValues[(size_t) p.indexOf ("cutoff")]->load();

    // startMorph works as a switch: the same source again ends the recording, another source ends
    // it and starts its own, and finishMorph ends it directly.
    p.startMorph (0);
    EXPECT_EQ (p.morphEditSource, 0);
    setNormalised (p, "cutoff", 0.5f);
    setNormalised (p, "cutoff", 0.7f);              // the last position counts
    setNormalised (p, "reso", 0.8f);
    setNormalised (p, "reso", 0.4015f);             // brought back within 0.002
    setNormalised (p, "glide", 0.9f);
    // While recording, each moved control counts, even reso, which is nearly back at its start. It
    // is dropped only when the recording ends, since 0.4015 - 0.4 = 0.0015 lies within the 0.002.
    EXPECT_EQ (p.morphCount[0].load(), 3);
    p.startMorph (0);                               // the same key again stops it

    EXPECT_EQ (p.morphEditSource, -1);
    EXPECT_FALSE (p.finishingMorph.load());
    EXPECT_NEAR (target (p, 0, "cutoff"), 0.7f, 1.0e-6f);
    EXPECT_NEAR (target (p, 0, "glide"), 0.9f, 1.0e-6f);
    EXPECT_EQ (target (p, 0, "reso"), -1.0f) << "not really moved";
    EXPECT_EQ (p.morphCount[0].load(), 2);
    // After recording, the control stands where it was before and its last position lives on as
    // the target. The raw value must return exactly, not just nearly.
    EXPECT_EQ (p.rawValues[(size_t) p.indexOf ("cutoff")]->load(), cutoffStart);
    // Reso is put back too, although it got no target; it must not stay at 0.4015.
    EXPECT_NEAR (normalised (p, "reso"), 0.4f, 1.0e-6f);
    EXPECT_NEAR (normalised (p, "glide"), 0.2f, 1.0e-6f);

    // Recording another source first finishes the running one.
    p.startMorph (1);
    setNormalised (p, "cutoff", 0.1f);
    // The order inside this call matters: source 1 stores its target and the controls go back
    // before source 2 starts to record. Otherwise the restored cutoff would be taken for a move.
    p.startMorph (2);
    EXPECT_EQ (p.morphEditSource, 2);
    EXPECT_NEAR (target (p, 1, "cutoff"), 0.1f, 1.0e-6f);
    EXPECT_EQ (p.rawValues[(size_t) p.indexOf ("cutoff")]->load(), cutoffStart);
    p.finishMorph();
    // No control was moved by hand for source 2, so a count above 0 would mean that restoring the
    // controls had been recorded.
    EXPECT_EQ (p.morphCount[2].load(), 0);
    p.finishMorph(); // nothing running: nothing happens
    EXPECT_NEAR (target (p, 0, "cutoff"), 0.7f, 1.0e-6f);
}

TEST (CorradoProcessorMorphs, ClearingASourceLeavesTheOthers)
{
    struct Case
    {
        int source;
        bool left[3];
    };
    // Source -1 clears all three. Source 3 doesn't exist and clears nothing, but it still marks
    // the program edited.
    const Case cases[] = {
        { 1, { true, false, true } }, { 0, { false, true, true } }, { 2, { true, true, false } },
        { -1, { false, false, false } }, { 3, { true, true, true } },
    };
    for (const auto& c : cases)
    {
        Rig rig (48000.0, 512, false);
        auto& p = *rig.p;
        for (int s = 0; s < 3; ++s)
            p.setMorphTarget (s, p.indexOf ("reso"), 0.5f);
        // Lowered after the targets are set, so that only clearMorphs can have raised it by the
        // check below.
        p.programEdited.store (false);
        p.clearMorphs (c.source);
        for (int s = 0; s < 3; ++s)
        {
            EXPECT_EQ (target (p, s, "reso") >= 0.0f, c.left[s]) << c.source << " source " << s;
            EXPECT_EQ (p.morphCount[s].load(), c.left[s] ? 1 : 0) << c.source << " source " << s;
        }
        EXPECT_TRUE (p.programEdited.load()) << c.source << ": marks the program edited even with nothing to clear";
    }
}

TEST (CorradoProcessorMorphs, ARecordedMorphSurvivesAProgramFile)
{
    testsupport::TempFolder folder;
    const auto file = folder.file ("Program.xml");
    {
        // The first instance lives in its own scope and is gone before the file is read, so the
        // target can reach the second one only through the file.
        Rig rig (48000.0, 512, false);
        auto& p = *rig.p;
        setNormalised (p, "cutoff_B", 0.25f);
        p.startMorph (2);
        setNormalised (p, "cutoff_B", 0.75f);
        p.finishMorph();

        juce::XmlElement program ("PROGRAM");
        p.writeMorphs (*program.createNewChildElement ("MORPHS"));
        ASSERT_TRUE (program.writeTo (file));
    }
    Rig rig;
    auto& p = *rig.p;
    const auto program = juce::parseXML (file);
    ASSERT_NE (program, nullptr);
    p.readMorphs (program->getChildByName ("morphs")); // the tag compares ignoring case
    EXPECT_NEAR (target (p, 2, "cutoff_B"), 0.75f, 1.0e-6f);
    EXPECT_EQ (targetCount (p), 1);

    // The control pedal at the top plays the recorded position.
    setNormalised (p, "cutoff_B", 0.25f);
    // Controller 4 drives source 2, the one recorded above. After 40 blocks 0.65^40 of the way is
    // left, well inside the tolerance.
    for (int b = 0; b < 40; ++b)
        rig.block (64, { { 0, juce::MidiMessage::controllerEvent (1, 4, 127) } });
    const auto* cutoff = p.paramList[p.indexOf ("cutoff_B")];
    // The effective value is in Hz, so it is converted back before it is compared with the
    // recorded position.
    EXPECT_NEAR (cutoff->convertTo0to1 (rig.effective ("cutoff_B")), 0.75f, 1.0e-4f);
}

TEST (CorradoProcessorMorphs, BlocksWithMorphsPlayingDoNotAllocate)
{
    Rig rig;
    auto& p = *rig.p;
    // Three targets for each parameter, at 0.25, 0.5 and 0.75, so all three sources pull on every
    // one of them at once.
    for (const char* id : { "cutoff", "reso", "dlyTime", "db5", "pianoVol_B", "tune" })
        for (int s = 0; s < 3; ++s)
            p.setMorphTarget (s, p.indexOf (id), 0.25f * (float) (s + 1));
    // A few blocks run first, so that anything set up on first use is done before the counting
    // starts.
    rig.blocks (4, 256);
    for (int b = 0; b < 8; ++b)
    {
        juce::MidiBuffer midi;
        // All three sources change in each block: the wheel climbs from 0 to 112, the pressure
        // from 0 to 56, and the pedal falls from 127 to 15. The smoothing therefore has work to do
        // every time.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 16 * b), 0);
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, 8 * b), 10);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 4, 127 - 16 * b), 20);
        rig.buffer.setSize (2, 256, false, false, true);
        // The probe starts after the MIDI events are added and the buffer is sized, since both of
        // those may allocate and neither belongs to the processor's work.
        testsupport::AllocationProbe probe;
        p.processBlock (rig.buffer, midi);
        EXPECT_EQ (probe.count(), 0) << "block " << b;
    }
    // Guards against an empty success: without a pull there would be no morph work whose
    // allocations could be counted.
    EXPECT_NE (rig.effective ("cutoff"), p.rawValues[(size_t) p.indexOf ("cutoff")]->load()) << "the morphs did play";
}

TEST (CorradoProcessorMorphs, ASkippedPassPublishesWhatAFullPassWould)
{
    // Two instances take the same changes, one reading every raw value each block, the
    // other only when the parameter listener has counted a change or a morph pulls:
    // after every block their effective values are the same, bit for bit.
    Rig rigs[2];
    // A third instance, used just to make a state that differs from the other two in cutoff and
    // db3.
    Rig other;
    other.set ("cutoff", 3000.0f);
    other.set ("db3", 2.0f);
    juce::MemoryBlock otherState;
    other.p->getStateInformation (otherState);

    struct Step
    {
        const char* what;
        std::function<void (CorradoProcessor&)> change;
    };
    // The steps build on one another and must stay in this order. The bulk change is opened in one
    // step and closed in the next, so the blocks between them run while passes are refused.
    const Step steps[] = {
        { "nothing", [] (CorradoProcessor&) {} },
        { "a host edit", [] (CorradoProcessor& p) { setNormalised (p, "reso", 0.8f); } },
        { "a morph target and its source", [] (CorradoProcessor& p) {
              p.setMorphTarget (0, p.indexOf ("cutoff"), 0.9f);
              p.morphSource[0].store (1.0f);
          } },
        { "the source let go", [] (CorradoProcessor& p) { p.morphSource[0].store (0.0f); } },
        { "the target cleared", [] (CorradoProcessor& p) { p.setMorphTarget (0, p.indexOf ("cutoff"), -1.0f); } },
        { "an edit inside a bulk change", [] (CorradoProcessor& p) {
              p.applyCount.fetch_add (1);
              setNormalised (p, "db1", 0.25f);
          } },
        { "the bulk change ended", [] (CorradoProcessor& p) { p.applyCount.fetch_add (1); } },
        { "a saved state", [&otherState] (CorradoProcessor& p) { p.setStateInformation (otherState.getData(), (int) otherState.getSize()); } },
    };
    for (const auto& step : steps)
    {
        // Both instances take the change before either plays a block, so that they start each
        // comparison from the same settings.
        for (int k = 0; k < 2; ++k)
            step.change (*rigs[k].p);
        for (int b = 0; b < 6; ++b)
        {
            for (int k = 0; k < 2; ++k)
            {
                // The switch is global and not per instance, so it is set anew before each block:
                // on for the first rig, off for the second.
                shortcuts::setEnabled (k == 0);
                rigs[k].block (64);
            }
            // Put back on at once, so that later steps and other tests don't run with the
            // shortcuts off.
            shortcuts::setEnabled (true);
            const auto n = (size_t) rigs[0].p->paramList.size();
            int differing = 0;
            // An exact comparison after each of the six blocks, so a difference partway through a
            // glide shows up and not just one at its end.
            for (size_t i = 0; i < n; ++i)
                differing += rigs[0].p->effectiveValues[i].load() != rigs[1].p->effectiveValues[i].load() ? 1 : 0;
            EXPECT_EQ (differing, 0) << step.what << ", block " << b;
        }
    }
    EXPECT_NEAR (rigs[0].effective ("cutoff"), 3000.0f, 1.0f) << "the saved state arrived";
}

TEST (CorradoProcessorMorphs, BlocksWithoutSamplesLeaveTheGlideWhereItIs)
{
    // The smoothing moves a source's pull on once per block of sound. Blocks of no
    // samples play their events but take no time, so however many of them a host sends
    // the glide runs as it would without them; a wheel moved in one starts gliding in
    // the next block that has samples.
    const auto glide = [] (int emptyBefore, bool wheelInAnEmptyBlock) {
        Rig rig (48000.0, 256);
        setNormalised (*rig.p, "reso", 0.0f);
        rig.p->setMorphTarget (0, rig.p->indexOf ("reso"), 1.0f);
        // Two blocks with the wheel at rest let everything settle at 0, so the glide starts from a
        // known place.
        rig.blocks (2, 256);
        if (wheelInAnEmptyBlock)
            rig.block (0, { { 0, Rig::cc (1, 127) } });
        std::vector<float> values;
        for (int b = 0; b < 6; ++b)
        {
            // The empty blocks come before each sounding block, also in the middle of the glide,
            // where an extra smoothing step would change the next value.
            for (int k = 0; k < emptyBefore; ++k)
                rig.block (0);
            // The wheel moves either here, together with the first samples, or earlier in the
            // empty block, never in both.
            if (b == 0 && ! wheelInAnEmptyBlock)
                rig.block (256, { { 0, Rig::cc (1, 127) } });
            else
                rig.block (256);
            values.push_back (rig.effective ("reso"));
        }
        return values;
    };
    const auto plain = glide (0, false);
    EXPECT_NEAR (plain[0], 0.35f, 1.0e-4f) << "the first block takes 35 % of the way";
    // After six blocks the value is 1 - 0.65^6, about 0.925. A glide that had already arrived
    // would hide any extra steps.
    EXPECT_LT (plain[5], 0.99f) << "and the glide is still under way";
    const struct
    {
        const char* what;
        int emptyBefore;
        bool wheelInAnEmptyBlock;
    } cases[] = {
        { "one empty block before each", 1, false },
        { "twenty empty blocks before each", 20, false },
        { "the wheel moved in an empty block", 0, true },
        { "the wheel moved in an empty block, more of them after", 7, true },
    };
    for (const auto& c : cases)
    {
        const auto values = glide (c.emptyBefore, c.wheelInAnEmptyBlock);
        // Equality is exact: the same number of smoothing steps on the same numbers must give
        // identical floats.
        for (size_t b = 0; b < values.size(); ++b)
            EXPECT_EQ (values[b], plain[b]) << c.what << ", block " << b;
    }
}
