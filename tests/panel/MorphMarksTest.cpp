// The morph marks: which target each bound slider shows, and when a mark is rewritten.
#include "panel/stage/MorphMarks.h"
#include "processor/ProcessorRig.h"

#include <gtest/gtest.h>

namespace
{
// A slider without the property shows no mark, as one marked -1.
double markOf (const juce::Component& c)
{
    const auto* v = c.getProperties().getVarPointer ("morphT");
    return v != nullptr ? (double) *v : -1.0;
}

// Tells a slider that was never marked from one marked -1, which markOf() cannot.
bool written (const juce::Component& c)
{
    return c.getProperties().contains ("morphT");
}

// Sliders for the four cases of the pass: a known parameter, an unknown id, no id and an empty id.
struct Tree
{
    juce::Component root;
    juce::Component group;
    juce::Slider bound, other, unbound, empty;

    Tree()
    {
        root.addChildComponent (group);
        group.addChildComponent (bound); // one level down: the pass goes depth first
        root.addChildComponent (other);
        root.addChildComponent (unbound);
        root.addChildComponent (empty);
        bound.getProperties().set ("paramId", "cutoff");
        other.getProperties().set ("paramId", "noSuchParameter");
        empty.getProperties().set ("paramId", "");
    }
};
} // namespace

// A target of -1 means none. The recorded source is shown if it has a target; otherwise the wheel,
// aftertouch and pedal are tried in that order.
TEST (MorphMarks, ShowTheRecordedSourceElseTheFirstSourceWithATarget)
{
    processortest::Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    const int cutoff = p.indexOf ("cutoff");
    struct Case
    {
        const char* what;
        int recording;
        float wheel, touch, pedal;
        double mark;
    };
    // Sources are numbered as the targets are listed, the wheel 0 and the pedal 2. Recording the
    // wheel with targets -1, 0.8, -1 falls back to aftertouch and shows 0.8; recording the pedal
    // shows 0.1 though the wheel holds 0.3.
    const Case cases[] = {
        { "no targets", -1, -1, -1, -1, -1.0 },
        { "only the pedal", -1, -1, -1, 0.7f, 0.7 },
        { "the wheel before the others", -1, 0.25f, 0.5f, 0.75f, 0.25 },
        { "aftertouch before the pedal", -1, -1, 0.2f, 0.9f, 0.2 },
        { "recording the wheel", 0, 0.3f, 0.8f, -1, 0.3 },
        { "recording the wheel, only aftertouch set", 0, -1, 0.8f, -1, 0.8 },
        { "recording the pedal", 2, 0.3f, 0.8f, 0.1f, 0.1 },
    };
    for (const auto& c : cases)
    {
        Tree tree;
        p.morphEditSource = c.recording;
        const float targets[] = { c.wheel, c.touch, c.pedal };
        // The targets lie source by source, each a run of one value per parameter, so the pedal's
        // cutoff is at 2 * paramList.size() + cutoff. All three are stored, -1 included, which
        // clears what the case before left.
        for (int s = 0; s < 3; ++s)
            p.morphTargets[(size_t) (s * p.paramList.size() + cutoff)].store (targets[s]);
        updateMorphMarks (tree.root, p);
        EXPECT_NEAR (markOf (tree.bound), c.mark, 1.0e-6) << c.what;
        EXPECT_EQ (markOf (tree.other), -1.0) << c.what; // not a parameter
        EXPECT_FALSE (written (tree.unbound)) << c.what;  // no id: left alone
        EXPECT_FALSE (written (tree.empty)) << c.what;
    }
    p.morphEditSource = -1;
}

TEST (MorphMarks, RewriteAMarkOnlyWhenItMovesNoticeably)
{
    processortest::Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    auto& target = p.morphTargets[(size_t) p.indexOf ("reso")];
    juce::Component root;
    juce::Slider knob;
    root.addChildComponent (knob);
    knob.getProperties().set ("paramId", "reso");

    target.store (0.5f);
    updateMorphMarks (root, p);
    EXPECT_NEAR (markOf (knob), 0.5, 1.0e-6);
    // A step of 0.00005 leaves the old mark, and the tolerance of 1e-6 would catch a rewrite. At
    // 0.5002 the distance from the mark is 0.0002, which is enough.
    target.store (0.50005f);
    updateMorphMarks (root, p);
    EXPECT_NEAR (markOf (knob), 0.5, 1.0e-6);
    target.store (0.5002f);
    updateMorphMarks (root, p);
    EXPECT_NEAR (markOf (knob), 0.5002, 1.0e-6);
    target.store (-1.0f); // cleared
    updateMorphMarks (root, p);
    EXPECT_EQ (markOf (knob), -1.0);

    // The root itself is not examined.
    juce::Slider lone;
    lone.getProperties().set ("paramId", "reso");
    updateMorphMarks (lone, p);
    EXPECT_FALSE (written (lone));
}
