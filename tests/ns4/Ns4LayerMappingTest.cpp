// NS4 piano and synth layers translated into this instrument's layers.
#include "Ns4TestImages.h"

#include <functional>

using namespace ns4test;

namespace
{
// One row of a mapping table. The ids are complete, with any layer suffix such as _B included,
// because one row may look at several layers.
struct Case
{
    const char* what;
    std::function<void (Ns4ImageWriter&)> setup;
    std::map<std::string, double> expected;
    std::vector<std::string> absent;
    const char* note;   // a note that must be there ("" for none)
    const char* noNote; // a note text that must not be there ("" to skip)
};

// Runs a table of rows against images made by base. Each row edits its own image, which is
// translated once and then checked for values, missing ids and notes.
void check (const std::vector<Case>& cases, std::function<Ns4ImageWriter()> base)
{
    for (const auto& c : cases)
    {
        // base is called again for each row, so edits cannot carry over.
        auto w = base();
        c.setup (w);
        const auto t = translate (w);
        const auto v = valuesOf (t);
        for (const auto& [id, value] : c.expected)
        {
            // Guards the at() below. A fatal failure leaves only this helper, so the remaining
            // rows are skipped while the calling test continues after the call.
            ASSERT_TRUE (v.count (id)) << c.what << ": " << id << " not written";
            // The tolerance grows with the value, since the ids range from fractions to hertz:
            // 0.35 may be off by 0.00001, a cutoff of 20000 by 0.2.
            EXPECT_NEAR (v.at (id), value, 1e-5 * std::max (1.0, std::abs (value))) << c.what << ": " << id;
        }
        for (const auto& id : c.absent)
            EXPECT_FALSE (v.count (id)) << c.what << ": " << id << " written";
        const auto notes = notesOf (t);
        if (*c.note != 0)
            EXPECT_NE (notes.find (c.note), std::string::npos) << c.what << ": " << notes;
        if (*c.noNote != 0)
            EXPECT_EQ (notes.find (c.noNote), std::string::npos) << c.what << ": " << notes;
    }
}

// Base image for the single-layer rows: the synth section is on, and layer A is on and set to
// analog. The layer has to be on because a layer that is off gives no coarse tuning note.
Ns4ImageWriter synthA()
{
    auto w = withSections (false, false, true);
    w.set ('y', "layer on/off", 0, 1).set ('y', "samples/analog", 0, 1);
    return w;
}

// Sets the three oscillator knobs and the shape control of layer A. The edits go into the caller's
// image through the reference, which is what the table rows rely on; the returned image is a copy.
Ns4ImageWriter analog (Ns4ImageWriter& w, const char* type, const char* cat, const char* wave, const char* shape)
{
    setText (w, 'y', "analog type (knob 1)", 0, type);
    setText (w, 'y', "analog cat (knob 2)", 0, cat);
    setText (w, 'y', "analog wave/partial (knob 3)", 0, wave);
    setText (w, 'y', "osc ctrl", 0, shape);
    return w;
}
} // namespace

// Translates one image with the piano section off and again with it on, to separate what is copied
// from what counts as in use. Two damaged or undecoded images then check the fallback values.
TEST (Ns4PianoMapping, LayersAndTheirPianos)
{
    auto w = withSections (true, false, false);
    // Instance 1 is layer B, whose ids end in _B; layer A's ids have no suffix. Only B is switched
    // on and given a model, so A can show the result for a slot without one.
    w.set ('p', "layer on/off", 1, 1).set ('p', "piano model ID/name", 1, 39747024u);
    setText (w, 'p', "piano type", 1, "Clav");
    setText (w, 'p', "timbre", 1, "SOFT+MID+BRIGHT");
    setText (w, 'p', "touch", 1, "med");
    w.set ('p', "dyn comp", 1, 3).set ('p', "unison level", 1, 2).set ('p', "string res on/off", 1, 1);
    setText (w, 'p', "piano type", 0, "Electric");
    setText (w, 'p', "timbre", 0, "DYNO1");
    setText (w, 'p', "touch", 0, "light");
    setText (w, 'p', "octave shift", 0, "+2");
    auto t = translate (w);
    auto v = valuesOf (t);
    // Texts become indexes: touch light is 0 and med is 1. The octave is stored with 2 as its
    // centre, so a shift of +2 gives 4. The layer switches are kept although pianoOn is 0.
    const std::map<std::string, double> expected = {
        { "pianoOn", 0 }, { "pianoLayer_B", 1 }, { "pianoLayer", 0 }, { "pianoTimbre_B", 3 }, { "touch_B", 1 },
        { "dynComp_B", 3 }, { "pianoUnison_B", 2 }, { "stringRes_B", 1 }, { "pianoTimbre", 4 }, { "touch", 0 },
        { "pianoOct", 4 }, { "pianoVol", -40 } };
    for (const auto& [id, value] : expected)
        EXPECT_EQ (v.at (id), value) << id;
    // These ids have no source in the image and must stay unwritten instead of being set to a
    // default.
    for (auto* id : { "dynamics", "keyoff", "tune", "stringResLvl" })
        EXPECT_FALSE (v.count (id)) << id;

    // The section is off: layer B's switch is copied, its slot is named, not used.
    EXPECT_FALSE (t.pianos[1].used);
    // Named means that the slot refers to a piano; used also needs the section and the layer to be
    // on.
    EXPECT_TRUE (t.pianos[1].named);
    EXPECT_EQ (t.pianos[1].id, 39747024u);
    EXPECT_EQ (t.pianos[1].name, "EPiano 1    Mk I");
    // The category comes from the piano type text, not from the model: the id is an electric
    // piano, yet the type Clav gives Clavinet.
    EXPECT_EQ (t.pianos[1].category, "Piano/Clavinet");
    EXPECT_EQ (t.pianos[0].category, "Piano/Electric");
    EXPECT_EQ (t.pianos[0].name, "");

    // Only the section switch changes in the same image, so the new result for layer B can have no
    // other cause. Layer A stays unused because its own switch is off.
    w.set ('m', "piano section on/off", 0, 1);
    t = translate (w);
    EXPECT_TRUE (t.pianos[1].used);
    EXPECT_FALSE (t.pianos[0].used);

    // Timbre texts that are no timbre, and a "dyn comp" past the end of the image.
    Ns4ImageWriter d;
    setText (d, 'p', "piano type", 0, "not decoded");
    d.set ('p', "timbre", 0, 5);
    // A raw timbre that has no meaning for the piano type falls back to index 0.
    EXPECT_EQ (valuesOf (translate (d)).at ("pianoTimbre"), 0);
    Ns4ImageWriter full;
    // The nonzero values make a fallback visible: reading them would give 3, not the 0 expected
    // below.
    full.set ('p', "dyn comp", 0, 3).set ('p', "unison level", 0, 3).set ('p', "touch", 0, 0);
    // 249 bytes hold bits 0 to 1991, so the first bit of "touch" is still there and the second is
    // gone. A field cut in this way has to count as missing as a whole.
    full.bytes.resize (249); // ends at bit 1991, inside "touch" (1991-1992)
    v = valuesOf (translate (full));
    EXPECT_EQ (v.at ("pianoUnison"), 0);
    EXPECT_EQ (v.at ("dynComp"), 0);
    // The fallback for touch is 1, the index of med, and not the 0 that was written.
    EXPECT_EQ (v.at ("touch"), 1);
}

// Covers how pitch, oscillator, unison and glide settings of layer A are reduced to what this
// instrument offers, and which losses have to be noted.
TEST (Ns4SynthMapping, OctavesOscillatorsAndSamples)
{
    // Whole octaves of coarse tuning move into synthOct, whose centre is 2: +12 semitones and a
    // shift of +1 give 4, and -24 gives 0. Other amounts are only noted. Shape is the text value
    // divided by 10, but MULTI raises 0.2 to 0.35 and FM raises 0.1 to 0.15, so that the effect
    // stays audible. Legato wins over mono when both are on. The glide rows fit a square law: 5.0
    // gives 2 * 0.5 * 0.5 = 0.5 and 10.0 gives 2.
    const std::vector<Case> cases = {
        { "coarse +12 folds into the octave", [] (auto& w) { setText (w, 'y', "pitch coarse", 0, "+12 semi"); setText (w, 'y', "octave shift", 0, "+1"); },
          { { "synthOct", 4 } }, {}, "", "coarse tuning" },
        { "coarse -24", [] (auto& w) { setText (w, 'y', "pitch coarse", 0, "-24 semi"); }, { { "synthOct", 0 } }, {}, "", "" },
        { "coarse +7 is noted", [] (auto& w) { setText (w, 'y', "pitch coarse", 0, "+ 7 semi"); },
          { { "synthOct", 2 } }, {}, "Synth A: coarse tuning of 7 semitones is not carried over", "" },
        { "coarse -5 is noted with its sign", [] (auto& w) { setText (w, 'y', "pitch coarse", 0, "- 5 semi"); },
          {}, {}, "Synth A: coarse tuning of -5 semitones is not carried over", "" },
        { "coarse +7 on a layer that is off", [] (auto& w) { w.set ('y', "layer on/off", 0, 0); setText (w, 'y', "pitch coarse", 0, "+ 7 semi"); },
          { { "synthLayer", 0 } }, {}, "", "coarse tuning" },
        { "MULTI saw gets at least 0.35", [] (auto& w) { analog (w, "1 (ANALOG)", "6 (MULTI)", "1 (Multi Saw)", "2.0"); },
          { { "wave", 0 }, { "shape", 0.35 } }, {}, "", "" },
        { "SUPER square", [] (auto& w) { analog (w, "1 (ANALOG)", "7 (SUPER)", "2 (Super Square)", "5.0"); },
          { { "wave", 1 }, { "shape", 0.5 } }, {}, "", "" },
        { "shape sine keeps its shape", [] (auto& w) { analog (w, "1 (ANALOG)", "5 (SHAPE SINE)", "1 (Shape Sine Saw)", "3.0"); },
          { { "wave", 4 }, { "shape", 0.3 } }, {}, "", "" },
        { "pure noise has no shape", [] (auto& w) { analog (w, "1 (ANALOG)", "1 (PURE)", "7 (Pure White Noise)", "8.0"); },
          { { "wave", 5 }, { "shape", 0 } }, {}, "", "" },
        { "sync saw is noted", [] (auto& w) { analog (w, "1 (ANALOG)", "3 (SYNC)", "3 (Sync Saw)", "0.0"); },
          { { "wave", 0 } }, {}, "Synth A: oscillator sync is played as a plain saw", "" },
        { "sync square is noted", [] (auto& w) { analog (w, "1 (ANALOG)", "3 (SYNC)", "4 (Sync Square)", "0.0"); },
          { { "wave", 1 } }, {}, "Synth A: oscillator sync is played as a plain square", "" },
        { "FM gets a sine with some shape", [] (auto& w) { analog (w, "2 (FM-H)", "A", "1 (Harmonic A1)", "1.0"); },
          { { "wave", 4 }, { "shape", 0.15 } }, {}, "Synth A: the FM oscillator is approximated (sine with FM)", "" },
        { "digital waves become a triangle", [] (auto& w) { analog (w, "4 (WAVE)", "2 (ACOUSTIC)", "1 (Acoustic 1)", "4.0"); },
          { { "wave", 3 }, { "shape", 0.4 } }, {}, "Synth A: the digital waveform is approximated (triangle)", "" },
        { "a sample layer", [] (auto& w) { w.set ('y', "samples/analog", 0, 0); setText (w, 'y', "osc ctrl", 0, "5.0"); },
          { { "wave", 6 } }, { "shape" }, "", "" },
        { "unison, legato and glide", [] (auto& w) { w.set ('y', "unison level", 0, 3).set ('y', "legato on/off", 0, 1).set ('y', "mono on/off", 0, 1); setText (w, 'y', "glide", 0, "5.0"); },
          { { "unison", 3 }, { "voiceMode", 2 }, { "glide", 0.5 } }, {}, "", "" },
        { "mono and full glide", [] (auto& w) { w.set ('y', "mono on/off", 0, 1); setText (w, 'y', "glide", 0, "10.0"); },
          { { "voiceMode", 1 }, { "glide", 2.0 } }, {}, "", "" },
    };
    check (cases, synthA);
}

// Gives the three layers different states, so that used, named and category can be seen to depend
// on different things.
TEST (Ns4SynthMapping, SampleSlots)
{
    auto w = withSections (false, false, true);
    w.set ('y', "layer on/off", 1, 1).set ('y', "samples/analog", 1, 0).set ('y', "sample ID/name", 1, 3062954u);
    // The slot number divided by 100 is the category index: 1350 gives 13, and the remainder of 50
    // does not change the category.
    w.set ('y', "sample slot", 1, 1350);
    // Slot 5 lies in category 0, which is a valid category and not a sign of an empty slot. The id
    // has no known name, so the name stays empty while the slot still counts as named.
    w.set ('y', "samples/analog", 2, 0).set ('y', "sample slot", 2, 5).set ('y', "sample ID/name", 2, 12345);
    // An analog layer must ignore its slot number, even though 2600 is set.
    w.set ('y', "samples/analog", 0, 1).set ('y', "sample slot", 0, 2600);
    const auto t = translate (w);
    EXPECT_TRUE (t.samples[1].used);
    EXPECT_TRUE (t.samples[1].named);
    EXPECT_EQ (t.samples[1].name, "Harjedalspipa_ST 4.1");
    EXPECT_EQ (t.samples[1].category, "Samp Lib/Piano");
    EXPECT_FALSE (t.samples[2].used); // layer C is off
    EXPECT_TRUE (t.samples[2].named);
    EXPECT_EQ (t.samples[2].name, "");
    EXPECT_EQ (t.samples[2].category, "Samp Lib/Accordion_Harm");
    EXPECT_FALSE (t.samples[0].named); // analog
    EXPECT_EQ (t.samples[0].category, "");
}

// Covers the filter, both envelopes, the LFO and the settings that are only noted. Many rows give
// values outside this instrument's range to check the limits.
TEST (Ns4SynthMapping, FilterEnvelopesAndLfo)
{
    // In LPHP mode the resonance field holds the high-pass frequency, so reso must stay 0. An
    // infinite amp decay becomes the longest decay, 20 s, with full sustain, so the level holds.
    // The envelopes have separate limits: a 45 s amp release stops at 20, a 45 s filter attack at
    // 10, and a 3 ms filter decay is raised to 0.005. An LFO pitch amount is in cents, so 1.1
    // semitones would be 110 and stops at 100. An amount of 5.0 to the filter gives 2, a factor of
    // 0.4.
    const std::vector<Case> cases = {
        { "LPHP on is played as LP12", [] (auto& w) { w.set ('y', "filter on/off", 0, 1); setText (w, 'y', "filter type", 0, "LPHP"); w.set ('y', "filter resonance / freq HP", 0, 100); },
          { { "filtType", 0 }, { "reso", 0 } }, {}, "Synth A: the LP+HP filter is played as LP12 (no high-pass)", "" },
        { "LPHP off", [] (auto& w) { setText (w, 'y', "filter type", 0, "LPHP"); w.set ('y', "filter resonance / freq HP", 0, 100); },
          { { "filtType", 5 }, { "reso", 0 } }, {}, "", "LP+HP" },
        { "LPM with resonance and track", [] (auto& w) { w.set ('y', "filter on/off", 0, 1).set ('y', "filter velocity on/off", 0, 1); setText (w, 'y', "filter type", 0, "LPM"); setText (w, 'y', "filter resonance / freq HP", 0, "5.0"); setText (w, 'y', "filter track", 0, "2/3"); },
          { { "filtType", 2 }, { "reso", 0.5 }, { "fTrack", 2.0 / 3.0 }, { "fVel", 0.5 } }, {}, "", "" },
        { "cutoff in kHz", [] (auto& w) { setText (w, 'y', "filter freq", 0, "1.1 kHz"); setText (w, 'y', "filter env amt", 0, "10.0"); },
          { { "cutoff", 1100 }, { "fEnv", 1 } }, {}, "", "" },
        { "cutoff above the range", [] (auto& w) { setText (w, 'y', "filter freq", 0, "32 kHz"); }, { { "cutoff", 20000 } }, {}, "", "" },
        { "infinite decay holds", [] (auto& w) { setText (w, 'y', "amp env decay", 0, "inf"); setText (w, 'y', "amp env attack", 0, "0.5 ms"); setText (w, 'y', "amp env release", 0, "45 s"); },
          { { "aD", 20 }, { "aS", 1 }, { "aA", 0.0005 }, { "aR", 20 } }, {}, "", "" },
        { "filter envelope in milliseconds", [] (auto& w) { setText (w, 'y', "filter env decay", 0, "3.0 ms"); setText (w, 'y', "filter env attack", 0, "45 s"); },
          { { "fD", 0.005 }, { "fS", 0 }, { "fA", 10 } }, {}, "", "" },
        { "velocity to the amp", [] (auto& w) { w.set ('y', "amp env velocity", 0, 3); }, { { "aVel", 1 } }, {}, "", "" },
        { "oscillator envelope noted", [] (auto& w) { setText (w, 'y', "osc env amt", 0, "5.0"); }, {}, {}, "Synth A: the oscillator envelope is not carried over", "" },
        { "LFO on a tempo division", [] (auto& w) { w.set ('y', "LFO mst clk on/off", 0, 1); setText (w, 'y', "LFO rate/time", 0, "1/8T"); setText (w, 'y', "LFO shape", 0, "inv saw"); },
          { { "lfoSync", 1 }, { "lfoDiv", 7 }, { "lfoWave", 1 } }, { "lfoRate" }, "", "" },
        { "slow free LFO", [] (auto& w) { setText (w, 'y', "LFO rate/time", 0, "0.03 Hz"); setText (w, 'y', "LFO shape", 0, "S/H"); },
          { { "lfoRate", 0.05 }, { "lfoWave", 3 } }, { "lfoSync", "lfoDiv" }, "", "" },
        { "LFO to the pitch in cents", [] (auto& w) { setText (w, 'y', "LFO target", 0, "PITCH"); setText (w, 'y', "LFO mod amt", 0, "40 cent"); setText (w, 'y', "LFO shape", 0, "square"); },
          { { "lfoPitch", 40 }, { "lfoWave", 2 } }, {}, "", "" },
        { "LFO to the pitch in semitones", [] (auto& w) { setText (w, 'y', "LFO target", 0, "PITCH"); setText (w, 'y', "LFO mod amt", 0, "1.1 semi"); },
          { { "lfoPitch", 100 } }, {}, "", "" },
        { "LFO to the filter", [] (auto& w) { setText (w, 'y', "LFO target", 0, "FILTER"); setText (w, 'y', "LFO mod amt", 0, "5.0"); },
          { { "lfoFilter", 2 } }, { "lfoPitch" }, "", "" },
        { "LFO on the oscillator control", [] (auto& w) { setText (w, 'y', "LFO target", 0, "OSC CTRL"); setText (w, 'y', "LFO mod amt", 0, "5.0"); },
          {}, { "lfoFilter", "lfoPitch" }, "Synth A: the LFO on the oscillator control is not carried over", "" },
        { "pan noted", [] (auto& w) { w.set ('y', "pan", 0, 5); }, {}, {}, "Synth A: pan is not carried over", "" },
    };
    check (cases, synthA);
}

// Vibrato has no oscillator of its own here and borrows the layer's LFO, so it must give way when
// the LFO already has work to do.
TEST (Ns4SynthMapping, Vibrato)
{
    const auto vibrato = [] (Ns4ImageWriter& w, const char* mode, const char* depth)
    {
        setText (w, 'y', "vibrato mode", 0, mode);
        setText (w, 'y', "vibrato amount", 0, depth);
        setText (w, 'y', "vibrato rate", 0, "8.0 Hz");
        // The target alone does not make the LFO count as in use; the modulation amount, which the
        // first two rows set, decides that.
        setText (w, 'y', "LFO target", 0, "FILTER");
    };
    // Depth is multiplied by 5: 2.0 gives 10 and 12.6 gives 63. With a modulation amount of 3.0
    // the LFO keeps its filter job at 3.0 * 0.4 = 1.2 and the vibrato is dropped with a note.
    // Wheel and aftertouch each write their own depth id and leave the other out.
    const std::vector<Case> cases = {
        { "ON with a free LFO plays through it", [&] (auto& w) { vibrato (w, "ON", "2.0"); setText (w, 'y', "LFO mod amt", 0, "0.0"); },
          { { "lfoWave", 0 }, { "lfoPitch", 10 }, { "lfoRate", 8 }, { "lfoSync", 0 } }, {}, "", "vibrato" },
        { "ON with the LFO in use is left out", [&] (auto& w) { vibrato (w, "ON", "2.0"); setText (w, 'y', "LFO mod amt", 0, "3.0"); },
          { { "lfoFilter", 1.2 } }, { "lfoPitch" }, "Synth A: vibrato is left out (the LFO is in use)", "" },
        { "DLY starts at once", [&] (auto& w) { vibrato (w, "DLY", "1.0"); },
          { { "lfoPitch", 5 } }, {}, "Synth A: delayed vibrato starts at once", "" },
        { "on the wheel", [&] (auto& w) { vibrato (w, "WHL", "12.6"); }, { { "wheelVib", 63 }, { "lfoRate", 8 } }, { "atVib" }, "", "" },
        { "on aftertouch", [&] (auto& w) { vibrato (w, "A.T.", "4.0"); }, { { "atVib", 20 } }, { "wheelVib" }, "", "" },
        { "on the pedal: nothing", [&] (auto& w) { vibrato (w, "PED", "4.0"); }, {}, { "atVib", "wheelVib", "lfoPitch" }, "", "vibrato" },
    };
    check (cases, synthA);
}

// The layers share one arpTempo, so the first layer that needs a tempo fixes it and later layers
// have to choose the closest arpRate.
TEST (Ns4SynthMapping, ArpeggiatorAndTempo)
{
    // Switches on everything an arpeggio needs in the given layer. Rows that want another mode
    // have to set it after this call, which would otherwise overwrite it.
    const auto arp = [] (Ns4ImageWriter& w, int layer, const char* rate)
    {
        w.set ('y', "layer on/off", layer, 1).set ('y', "arpeggiator run on/off", layer, 1);
        setText (w, 'y', "arpeggiator mode", layer, "Arp");
        setText (w, 'y', "arp rate/time", layer, rate);
    };
    // A rate in bpm counts notes, and halving it moves to a faster arpRate: 318 becomes 159 with
    // two notes a beat, and 990 becomes 123.75, rounded to 124, with eight. The master clock field
    // is offset by 30, so 90 means 120 bpm. Against that, 318 is 2.65 notes a beat, closest to
    // three, which is rate 2. In the first row 80 bpm is about half of 159, so layer B gets the
    // slowest rate, 0.
    const std::vector<Case> cases = {
        { "318 bpm sets the tempo, 80 bpm follows it", [&] (auto& w) { arp (w, 0, "318 bpm"); arp (w, 1, "80 bpm"); },
          { { "arpTempo", 159 }, { "arpRate", 1 }, { "arpRate_B", 0 }, { "arpOn", 1 }, { "arpOn_B", 1 } }, {}, "", "" },
        { "16 bpm is clamped to 40", [&] (auto& w) { arp (w, 0, "16 bpm"); }, { { "arpTempo", 40 }, { "arpRate", 0 } }, {}, "", "" },
        { "990 bpm halves three times", [&] (auto& w) { arp (w, 0, "990 bpm"); }, { { "arpTempo", 124 }, { "arpRate", 5 } }, {}, "", "" },
        { "N.A. is a sixteenth", [&] (auto& w) { arp (w, 0, "N.A."); }, { { "arpRate", 3 }, { "arpTempo", 40 } }, {}, "", "" },
        { "Fast5 is a sixteenth", [&] (auto& w) { arp (w, 0, "Fast5"); }, { { "arpRate", 3 } }, {}, "", "" },
        { "a clocked division", [&] (auto& w) { w.set ('y', "arp MST CLK on/off", 0, 1).set ('m', "master clock tempo", 0, 70); arp (w, 0, "1/8T"); },
          { { "arpRate", 2 }, { "arpTempo", 100 } }, {}, "", "" },
        { "a clocked layer keeps the master tempo for the next", [&] (auto& w) { w.set ('y', "layer on/off", 0, 1).set ('y', "LFO mst clk on/off", 0, 1).set ('m', "master clock tempo", 0, 90); arp (w, 1, "318 bpm"); },
          { { "arpTempo", 120 }, { "arpRate_B", 2 } }, {}, "", "" },
        { "Poly mode is off and noted", [&] (auto& w) { arp (w, 1, "80 bpm"); setText (w, 'y', "arpeggiator mode", 1, "Poly"); },
          { { "arpOn_B", 0 } }, {}, "Synth B: the arpeggiator's Poly mode is not available, so it is off", "" },
        { "patterns are noted", [&] (auto& w) { arp (w, 0, "80 bpm"); w.set ('y', "arp pattern on/off", 0, 1); },
          {}, {}, "Synth A: arpeggiator patterns are not carried over", "" },
        { "direction and range", [&] (auto& w) { setText (w, 'y', "arp direction", 0, "RANDOM"); setText (w, 'y', "arp range/env", 0, "5.0"); },
          { { "arpMode", 3 }, { "arpRange", 2 }, { "arpOn", 0 } }, {}, "", "" },
    };
    // The base leaves the layers as they are because the arp helper switches on those it uses. The
    // last row does without it, so it also shows that direction and range are written while arpOn
    // is 0.
    check (cases, [] { return withSections (false, false, true); });
}
