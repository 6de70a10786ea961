// The NS4 translation driver: rejections, parameter order and form, morph passes, the sweep.
#include "Ns4TestImages.h"

#include "processor/Parameters.h"

using namespace ns4test;

// A refused image gives a null program instead of an error. The cases vary length and type
// separately: 48 bytes is just enough and 47 is not, while a full 880 bytes doesn't help a type
// that isn't accepted.
TEST (Ns4Translate, RejectsImagesWithoutTheProgramHeader)
{
    struct Case
    {
        const char* what;
        std::size_t size;
        const char* type;
        bool accepted;
    };
    const Case cases[] = {
        { "47 bytes", 47, "ns4p", false },
        { "48 bytes", 48, "ns4p", true },
        { "type ns4l", 880, "ns4l", true },
        { "type npno", 880, "npno", false },
    };
    for (const auto& c : cases)
    {
        Ns4ImageWriter w (c.size, c.type, 310, false);
        const auto t = translate (w, "Named");
        // Asserted because the accepted cases go on to read the program through this pointer.
        ASSERT_EQ (t.program != nullptr, c.accepted) << c.what;
        if (! c.accepted)
        {
            // A refusal leaves the rest of the result untouched as well, with no notes and no
            // sound marked as named.
            EXPECT_TRUE (t.notes.isEmpty()) << c.what;
            EXPECT_FALSE (t.pianos[0].named) << c.what;
            continue;
        }
        EXPECT_EQ (t.program->getTagName(), "CorradoProgram");
        EXPECT_EQ (t.program->getStringAttribute ("name"), "Named");
        EXPECT_EQ (t.program->getIntAttribute ("version"), 1);
    }
    Ns4ImageWriter bad;
    bad.bytes[0] = 'X';
    EXPECT_EQ (translate (bad).program, nullptr);
    // The size given is well above the minimum, so it is the null pointer and not the length that
    // leads to the refusal.
    EXPECT_EQ (ns4::translate (nullptr, 1000, "x").program, nullptr);
}

// An image of 48 bytes is accepted although no field lies within it. Absent fields still pass
// through the normal conversions, so the expected results are often not zero, such as 60 for the
// split and 0.0005 for aA.
TEST (Ns4Translate, AHeaderAloneReadsEveryFieldAsAbsent)
{
    Ns4ImageWriter w (48);
    const auto t = translate (w);
    const auto v = valuesOf (t);
    struct Case
    {
        const char* id;
        double value;
    };
    const Case cases[] = {
        { "organOn", 0 }, { "organVol", 0 }, { "organOct", 2 }, { "organModel", 0 }, { "db1", 0 },
        { "split", 60 }, { "organZone", 0 }, { "pianoVol_B", 0 }, { "touch", 1 }, { "filtType", 5 },
        { "cutoff", 20 }, { "aA", 0.0005 }, { "aD", 0.005 }, { "aS", 0 }, { "lfoRate", 0.05 },
        { "arpRate", 3 }, { "arpTempo", 40 }, { "revOn", 0 }, { "synthOct_C", 2 }, { "wave", 3 },
    };
    for (const auto& c : cases)
    {
        // Checked first because at() throws on a missing id, which would hide which case failed.
        ASSERT_TRUE (v.count (c.id)) << c.id;
        EXPECT_NEAR (v.at (c.id), c.value, 1e-6) << c.id;
    }
    // Some parameters are left out of the list altogether, which a reader must tell apart from a
    // value of zero.
    EXPECT_FALSE (v.count ("vibType"));
    EXPECT_FALSE (v.count ("revmix"));
    EXPECT_TRUE (t.notes.isEmpty()) << notesOf (t); // nothing sounds, so nothing is noted
    EXPECT_EQ (t.pianos[0].id, 0u);
    EXPECT_EQ (t.pianos[0].category, "Piano/");
    // Pianos and samples differ here: a piano counts as named even when its id is 0, while an
    // absent sample doesn't.
    EXPECT_TRUE (t.pianos[1].named);
    EXPECT_FALSE (t.samples[0].named);
}

TEST (Ns4Translate, ParametersComeInIdOrderInTheProgramStoreNumberForm)
{
    auto w = withSections (true, true, true);
    w.set ('o', "layer on/off", 0, 1).set ('y', "glide", 0, 64).set ('y', "filter freq", 1, 76);
    const auto t = translate (w);
    const auto* params = t.program->getChildByName ("PARAMS");
    ASSERT_NE (params, nullptr);
    juce::StringArray ids;
    for (auto* p : params->getChildIterator())
    {
        EXPECT_EQ (p->getTagName(), "P");
        // Attributes are read by position because the order, id before v, is part of the stored
        // form.
        EXPECT_EQ (p->getAttributeName (0), "id");
        EXPECT_EQ (p->getAttributeName (1), "v");
        ids.add (p->getStringAttribute ("id"));
    }
    // The comparison is strict, so it rules out an id written twice as well as one out of order.
    for (int i = 1; i < ids.size(); ++i)
        EXPECT_LT (ids[i - 1].compare (ids[i]), 0) << ids[i - 1] << " before " << ids[i];
    EXPECT_LT (ids.indexOf ("aA"), ids.indexOf ("arpOn"));
    EXPECT_LT (ids.indexOf ("arpOn"), ids.indexOf ("db1"));
    // An id sorts directly before the same id with a layer suffix, so the two layers of a
    // parameter end up side by side.
    EXPECT_EQ (ids.indexOf ("organVol") + 1, ids.indexOf ("organVol_B"));
    EXPECT_LT (ids.indexOf ("Z"), 0);
    // With no morph set, the element is left out, not written empty.
    EXPECT_EQ (t.program->getChildByName ("NS4MORPHS"), nullptr);
    EXPECT_EQ (t.program->getChildByName ("MORPHS"), nullptr);
    EXPECT_FALSE (t.program->hasAttribute ("piano"));

    // The float value survives the text unchanged, as a stored program would.
    const auto v = valuesOf (t);
    // The product is exactly 0.5, the number stored below for comparing the text. No tolerance is
    // allowed, since the value must come back as the same float.
    EXPECT_EQ ((float) v.at ("glide"), 2.0f * 0.5f * 0.5f);
    // Instance 1 of a field lands on the id with the suffix _B.
    EXPECT_EQ ((float) v.at ("cutoff_B"), 1100.0f);
    const auto* glide = params->getChildByAttribute ("id", "glide");
    // The expected text comes from JUCE's own formatting of a double, so the test doesn't depend
    // on how many digits JUCE writes.
    juce::XmlElement stored ("P");
    stored.setAttribute ("v", (double) 0.5f);
    EXPECT_EQ (glide->getStringAttribute ("v"), stored.getStringAttribute ("v"));
}

// Sources are 0 for the wheel, 1 for aftertouch and 2 for the pedal. A raw amount is an offset
// with the field's top value as its zero point, whereas the translated morph holds the end value.
// For drawbars the zero point is 8: raw 0 means -8, taking 8 to 0, and raw 15 means +7, taking 6
// to 13, which is clamped to 8. For 7-bit fields it is 127.
TEST (Ns4Translate, MorphsAreCarriedOverByTheirEffect)
{
    struct Case
    {
        const char* what;
        std::function<void (Ns4ImageWriter&)> setup;
        std::vector<MorphOut> morphs;
        const char* note; // "" for none
    };
    const std::vector<Case> cases = {
        { "wheel on drawbar 1 from 8 to 0",
          [] (Ns4ImageWriter& w) { w.set ('o', "drawbar 1", 0, 8).setMorph ('o', "drawbar 1", 0, 0, 0); },
          { { 0, "db1", 0.0 } }, "" },
        { "pedal pushing drawbar 2 of layer B up, clamped at 8",
          [] (Ns4ImageWriter& w) { w.set ('o', "drawbar 2", 1, 6).setMorph ('o', "drawbar 2", 1, 2, 8 + 7); },
          { { 2, "db2_B", 8.0 } }, "" },
        { "wheel on an LFO amount whose target is nothing",
          [] (Ns4ImageWriter& w) { w.set ('y', "LFO mod amt", 0, 10).setMorph ('y', "LFO mod amt", 0, 0, 127 + 60); },
          {}, "Wheel morphs: none of the 1 could be carried over" },
        { "aftertouch on an extern value is neither counted nor reported",
          [] (Ns4ImageWriter& w) { w.set ('y', "extern CC VAL1", 0, 10).setMorph ('y', "extern CC VAL1", 0, 1, 20); },
          {}, "" },
    };
    for (const auto& c : cases)
    {
        auto w = withSections (true, false, true);
        w.set ('o', "layer on/off", 0, 1).set ('o', "layer on/off", 1, 1).set ('y', "layer on/off", 0, 1);
        // Runs after the sections and layers are switched on, so each case needs to set only the
        // field it morphs.
        c.setup (w);
        const auto t = translate (w);
        const auto got = morphsOf (t);
        // A count mismatch stops the test here, because the loop reads both lists with the same
        // index.
        ASSERT_EQ (got.size(), c.morphs.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ (got[i].source, c.morphs[i].source) << c.what;
            EXPECT_EQ (got[i].id, c.morphs[i].id) << c.what;
            EXPECT_NEAR (got[i].value, c.morphs[i].value, 1e-6) << c.what;
        }
        const auto notes = notesOf (t);
        // Without an expected note, only the word "morphs" must be missing; notes on other
        // subjects are allowed.
        if (*c.note == 0)
            EXPECT_EQ (notes.find ("morphs"), std::string::npos) << c.what << ": " << notes;
        else
            EXPECT_NE (notes.find (c.note), std::string::npos) << c.what << ": " << notes;
    }
}

TEST (Ns4Translate, MorphsOnAVolumeAndAnUnmappedShape)
{
    // A sample layer's "osc ctrl" moves no parameter; its volume morph is carried over.
    auto w = withSections (false, false, true);
    w.set ('y', "layer on/off", 0, 1).set ('y', "samples/analog", 0, 0).set ('y', "volume", 0, 64);
    // Both morphs belong to the wheel, so they are counted together in one note. The volume goes
    // from 64 by +63 to 127, the top of its range.
    w.setMorph ('y', "volume", 0, 0, 127 + 63).setMorph ('y', "osc ctrl", 0, 0, 127 + 20);
    const auto t = translate (w);
    const auto m = morphsOf (t);
    ASSERT_EQ (m.size(), 1u);
    EXPECT_EQ (m[0].id, "synthVol");
    EXPECT_NEAR (m[0].value, 0.0, 1e-6); // raw 127: 0.0 dB
    // The note also appears when only some of a source's morphs are lost, and then gives both
    // numbers.
    EXPECT_NE (notesOf (t).find ("Wheel morphs: 1 of 2 carried over"), std::string::npos) << notesOf (t);
}

// Whether a morph can be carried depends on another field, the clock switch, and not on the
// morphed field alone. The cases cover an effect rate and an LFO rate, each moved by +100 from 0.
TEST (Ns4Translate, AMorphOntoAChoiceIsReportedNotCarried)
{
    // With the master clock on, moving an effect or LFO rate moves a division choice,
    // which cannot hold a morph: nothing is carried and the note says so.
    struct Case
    {
        const char* what;
        std::function<void (Ns4ImageWriter&)> setup;
    };
    const Case cases[] = {
        { "piano mod 1 rate on the master clock", [] (Ns4ImageWriter& w)
          { w.set ('p', "FX mod 1 MST CLK on/off", 0, 1).set ('p', "FX mod 1 rate", 0, 0).setMorph ('p', "FX mod 1 rate", 0, 1, 127 + 100); } },
        { "synth LFO rate on the master clock", [] (Ns4ImageWriter& w)
          { w.set ('y', "LFO mst clk on/off", 0, 1).set ('y', "LFO rate/time", 0, 0).setMorph ('y', "LFO rate/time", 0, 1, 127 + 100); } },
    };
    for (const auto& c : cases)
    {
        auto w = withSections (false, true, true);
        w.set ('p', "layer on/off", 0, 1).set ('y', "layer on/off", 0, 1);
        c.setup (w);
        const auto t = translate (w);
        // The empty list and the note are checked together, so a morph can't be dropped silently.
        EXPECT_TRUE (morphsOf (t).empty()) << c.what;
        EXPECT_NE (notesOf (t).find ("Aftertouch morphs: none of the 1 could be carried over"), std::string::npos)
            << c.what << ": " << notesOf (t);
    }

    // The same rate with the clock off is a continuous rate: carried over.
    auto w = withSections (false, true, false);
    // The clock switch isn't touched here, so the fresh image's setting counts as off. The offset
    // of +127 takes the rate from 0 to the top of its range, which reads as 10.
    w.set ('p', "layer on/off", 0, 1).set ('p', "FX mod 1 rate", 0, 0).setMorph ('p', "FX mod 1 rate", 0, 1, 127 + 127);
    const auto m = morphsOf (translate (w));
    ASSERT_EQ (m.size(), 1u);
    EXPECT_EQ (m[0].id, "mod1Rate_pA");
    EXPECT_NEAR (m[0].value, 10.0, 1e-4);
}

TEST (Ns4Translate, MorphedPassesKeepTheBaseReverb)
{
    // Piano A's reverb is the strongest; a wheel morph makes synth A's stronger, yet
    // the morphed pass keeps piano A's reverb and only its amount may move.
    auto w = withSections (false, true, true);
    w.set ('p', "layer on/off", 0, 1).set ('y', "layer on/off", 0, 1);
    w.set ('p', "FX reverb on/off", 0, 1).set ('p', "FX reverb amount", 0, 64);
    // The wheel takes synth A's amount from 32 by +90 to 122, well above piano A's 64. Choosing
    // the strongest reverb anew in the morphed pass would therefore switch to synth A.
    w.set ('y', "FX reverb on/off", 0, 1).set ('y', "FX reverb amount", 0, 32).setMorph ('y', "FX reverb amount", 0, 0, 127 + 90);
    const auto t = translate (w);
    // Piano A's raw 64 gives 0.5, which shows that the base pass chose piano A.
    EXPECT_NEAR (valuesOf (t).at ("revmix"), 0.5, 1e-6);
    // A changed choice would show up as a morph on revmix, so only that id is ruled out; the list
    // may hold others or be empty.
    for (const auto& m : morphsOf (t))
        EXPECT_NE (m.id, "revmix");
}
