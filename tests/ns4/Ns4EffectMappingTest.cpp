// NS4 effect chains translated into effect sets: divisions, times, units and notes.
#include "Ns4TestImages.h"

#include "processor/Parameters.h"

#include <functional>
#include <random>

using namespace ns4test;

// Checks the two text parsers directly, without building an image. Both answer text they cannot
// use with a number instead of an error, so each table lists such input beside the valid kind.
TEST (Ns4EffectMapping, DivisionsAndTimes)
{
    struct Beats
    {
        const char* text;
        double beats;
    };
    // The result counts quarter notes, so n/d is 4 * n / d and 1/64 gives 1/16. D multiplies by
    // 1.5, T by 2/3, and S leaves the value alone: 4/1T is 16 * 2/3 = 32/3. A lower-case t counts
    // too, and outer spaces are dropped. Text without a fraction, or with a zero or absent part,
    // must give 0, which also keeps 1/0 from becoming infinite.
    const Beats beats[] = {
        { "1/4D", 1.5 }, { "1/8T", 1.0 / 3.0 }, { "4/1T", 32.0 / 3.0 }, { "1/4S", 1.0 }, { "1/64", 1.0 / 16.0 },
        { "5.5", 0.0 }, { "0/4", 0.0 }, { "1/0", 0.0 }, { "/4", 0.0 }, { " 1/2 ", 2.0 }, { "1/2t", 4.0 / 3.0 }, { "", 0.0 },
    };
    for (const auto& b : beats)
        EXPECT_NEAR (ns4::divisionBeats (b.text), b.beats, 1e-12) << b.text;

    struct Time
    {
        const char* text;
        double seconds;
    };
    // The unit sets the scale: ms is divided by 1000, s and sec are taken as they are, and a bare
    // 7 means seconds. A tempo in brackets is ignored, so "952 ms (63 bpm)" is 0.952. Infinite is
    // reported as -1 in either letter case and must stay distinct from the 0 that empty text
    // gives.
    const Time times[] = {
        { "3.0 ms", 0.003 }, { "inf", -1.0 }, { "INF", -1.0 }, { "", 0.0 }, { "1.13 s", 1.13 }, { "952 ms (63 bpm)", 0.952 },
        { "1.50 sec (40 bpm)", 1.5 }, { "20 ms (750 x4 bpm)", 0.02 }, { "32 s", 32.0 }, { "7", 7.0 },
    };
    for (const auto& t : times)
        EXPECT_NEAR (ns4::seconds (t.text), t.seconds, 1e-12) << t.text;
}

// Each row edits one effect set of an image, translates it and looks the results up by id. With
// MST CLK on, a rate or tempo must come out as Sync plus a Div index and no free value; with it
// off, the reverse. Modulation and delay number their divisions differently: Div 1 is 4/1T for mod
// 1 but 1/2T for the delay.
TEST (Ns4EffectMapping, EffectSets)
{
    struct Case
    {
        const char* what;
        char section; // 'm' organ set, 'p' piano A, 'y' synth A
        // Receives the image, the section letter and the field-name prefix, so that a row does not
        // have to spell out which set it edits.
        std::function<void (Ns4ImageWriter&, char, const std::string&)> setup;
        std::map<std::string, double> expected; // base ids; the set's suffix is added
        // Base ids that must not be written at all; a value of 0 would already count as written.
        std::vector<std::string> absent;
        // Text that has to occur somewhere in the notes. An empty string skips the check; it does
        // not demand that there are no notes.
        const char* note;
    };
    // Instance 0 is fixed here and in the text helper below, which is why the rows reach piano A
    // and synth A but not the other layers.
    const auto on = [] (Ns4ImageWriter& w, char s, const std::string& prefix, const char* name)
    { w.set (s, (prefix + name).c_str(), 0, 1); };
    const auto text = [] (Ns4ImageWriter& w, char s, const std::string& prefix, const char* name, const char* t)
    { setText (w, s, (prefix + name).c_str(), 0, t); };
    // The EQ rows fit a factor of 0.8 held within 12 dB: +5.0 gives 4, while +15.8 would give
    // 12.64 and stops at 12. The filter rows fit 4 dB per octave: a low-pass at 2 kHz lies two
    // octaves below 8 kHz, so treble is -8, and a high-pass at 1.6 kHz lies three above 200 Hz, so
    // bass is -12. In the filter modes the bass and mid fields are not gains and must not reach
    // the EQ.
    const std::vector<Case> cases = {
        { "mod 1 on a triplet division", 'p', [&] (auto& w, char s, auto& p) { on (w, s, p, "mod 1 MST CLK on/off"); text (w, s, p, "mod 1 rate", "1/8T"); },
          { { "mod1Sync", 1 }, { "mod1Div", 7 } }, { "mod1Rate" }, "" },
        { "mod 1 on 4/1T", 'y', [&] (auto& w, char s, auto& p) { on (w, s, p, "mod 1 MST CLK on/off"); text (w, s, p, "mod 1 rate", "4/1T"); },
          { { "mod1Div", 1 } }, {}, "" },
        { "mod 1 on 4/1", 'm', [&] (auto& w, char s, auto& p) { on (w, s, p, "mod 1 MST CLK on/off"); text (w, s, p, "mod 1 rate", "4/1"); },
          { { "mod1Div", 0 } }, {}, "" },
        { "mod 1 free at 10", 'p', [&] (auto& w, char s, auto& p) { text (w, s, p, "mod 1 rate", "10.0"); text (w, s, p, "mod 1 mode", "TREM variation"); on (w, s, p, "mod 1 on/off"); },
          { { "mod1Rate", 10 }, { "mod1Type", 0 }, { "mod1On", 1 } }, { "mod1Sync", "mod1Div" }, "" },
        { "mod 1 free at 0", 'p', [&] (auto& w, char s, auto& p) { text (w, s, p, "mod 1 rate", "0.0"); text (w, s, p, "mod 1 mode", "not decoded"); },
          { { "mod1Rate", 0.25 }, { "mod1Type", 1 } }, {}, "" },
        { "mod 1 modes", 'm', [&] (auto& w, char s, auto& p) { text (w, s, p, "mod 1 mode", "A-WAH"); text (w, s, p, "mod 1 amount", "5.0"); },
          { { "mod1Type", 4 }, { "mod1Amt", 0.5 } }, {}, "" },
        { "mod 2", 'y', [&] (auto& w, char s, auto& p) { on (w, s, p, "mod 2 on/off"); text (w, s, p, "mod 2 mode", "ENS variation"); text (w, s, p, "mod 2 rate", "10.0"); text (w, s, p, "mod 2 amount", "10.0"); },
          { { "mod2On", 1 }, { "mod2Type", 4 }, { "mod2Rate", 5 }, { "mod2Amt", 1 } }, {}, "" },
        { "mod 2 undecoded", 'y', [&] (auto& w, char s, auto& p) { text (w, s, p, "mod 2 mode", "not decoded"); text (w, s, p, "mod 2 rate", "0.0"); },
          { { "mod2Type", 2 }, { "mod2Rate", 0.05 } }, {}, "" },
        { "EQ gains", 'p', [&] (auto& w, char s, auto& p) { on (w, s, p, "amp sim/EQ on/off"); text (w, s, p, "amp sim/EQ bass", "+15.8 dB"); text (w, s, p, "amp sim/EQ treb", "-16.0 dB"); text (w, s, p, "amp sim/EQ mid", "+5.0 dB"); text (w, s, p, "amp sim/EQ mode", "TWIN"); text (w, s, p, "amp sim/EQ drive", "5.0"); },
          { { "bass", 12 }, { "treble", -12 }, { "mid", 4 }, { "ampType", 1 }, { "ampDrive", 0.5 } }, {}, "" },
        { "LP filter at 2 kHz", 'y', [&] (auto& w, char s, auto& p) { on (w, s, p, "amp sim/EQ on/off"); text (w, s, p, "amp sim/EQ mode", "LP FILTER"); text (w, s, p, "amp sim/EQ freq", "2.0 kHz"); text (w, s, p, "amp sim/EQ bass", "+5.0 dB"); },
          { { "treble", -8 }, { "bass", 0 }, { "mid", 0 }, { "ampType", 0 } }, { "ampDrive" }, "Synth A: the LP filter effect is approximated with the EQ" },
        { "LP filter at 8 kHz", 'y', [&] (auto& w, char s, auto& p) { on (w, s, p, "amp sim/EQ on/off"); text (w, s, p, "amp sim/EQ mode", "LP FILTER"); text (w, s, p, "amp sim/EQ freq", "8.0 kHz"); },
          { { "treble", 0 } }, {}, "" },
        { "LP filter at 200 Hz", 'm', [&] (auto& w, char s, auto& p) { on (w, s, p, "amp sim/EQ on/off"); text (w, s, p, "amp sim/EQ mode", "LP FILTER"); text (w, s, p, "amp sim/EQ freq", "200 Hz"); },
          { { "treble", -12 } }, {}, "Organ: the LP filter effect is approximated with the EQ" },
        { "HP filter at 1.6 kHz", 'p', [&] (auto& w, char s, auto& p) { on (w, s, p, "amp sim/EQ on/off"); text (w, s, p, "amp sim/EQ mode", "HP FILTER"); text (w, s, p, "amp sim/EQ freq", "1.6 kHz"); },
          { { "bass", -12 }, { "treble", 0 }, { "mid", 0 } }, {}, "Piano A: the HP filter effect is approximated with the EQ" },
        { "HP filter at 200 Hz", 'p', [&] (auto& w, char s, auto& p) { on (w, s, p, "amp sim/EQ on/off"); text (w, s, p, "amp sim/EQ mode", "HP FILTER"); text (w, s, p, "amp sim/EQ freq", "200 Hz"); },
          { { "bass", 0 } }, {}, "" },
        { "filter mode resonance is no gain", 'p', [&] (auto& w, char s, auto& p) { on (w, s, p, "amp sim/EQ on/off"); text (w, s, p, "amp sim/EQ mode", "HP FILTER"); w.set (s, (p + "amp sim/EQ mid").c_str(), 0, 100); },
          { { "mid", 0 } }, {}, "" },
        { "into the rotary", 'y', [&] (auto& w, char s, auto& p) { on (w, s, p, "amp sim/EQ on/off"); text (w, s, p, "amp sim/EQ mode", "TO ROTARY"); text (w, s, p, "amp sim/EQ bass", "+5.0 dB"); text (w, s, p, "amp sim/EQ drive", "5.0"); },
          { { "ampType", 0 }, { "bass", 4 } }, { "ampDrive" }, "Synth A: routing into the rotary speaker is not available" },
        { "amp sim/EQ off writes none of it", 'm', [&] (auto& w, char s, auto& p) { text (w, s, p, "amp sim/EQ mode", "JC"); },
          {}, { "bass", "mid", "treble", "ampType", "ampDrive" }, "" },
        { "compressor", 'm', [&] (auto& w, char s, auto& p) { on (w, s, p, "comp on/off"); text (w, s, p, "comp amount", "10.0"); text (w, s, p, "comp response", "fast"); },
          { { "compOn", 1 }, { "compAmt", 1 }, { "compFast", 1 } }, {}, "" },
        { "delay on 1/4S", 'p', [&] (auto& w, char s, auto& p) { on (w, s, p, "delay tempo MST CLK on/off"); text (w, s, p, "delay tempo", "1/4S"); },
          { { "dlySync", 1 }, { "dlyDiv", 2 } }, { "dlyTime" }, "" },
        { "delay on 1/64", 'p', [&] (auto& w, char s, auto& p) { on (w, s, p, "delay tempo MST CLK on/off"); text (w, s, p, "delay tempo", "1/64"); },
          { { "dlyDiv", 10 } }, {}, "" },
        { "delay on 1/2T", 'y', [&] (auto& w, char s, auto& p) { on (w, s, p, "delay tempo MST CLK on/off"); text (w, s, p, "delay tempo", "1/2T"); },
          { { "dlyDiv", 1 } }, {}, "" },
        { "delay of 952 ms", 'm', [&] (auto& w, char s, auto& p) { text (w, s, p, "delay tempo", "952 ms (63 bpm)"); on (w, s, p, "delay on/off"); on (w, s, p, "delay ping pong on/off"); },
          { { "dlyTime", 0.952 }, { "dlyOn", 1 }, { "dlyPing", 1 } }, { "dlySync", "dlyDiv" }, "" },
        { "delay of 1.5 s", 'm', [&] (auto& w, char s, auto& p) { text (w, s, p, "delay tempo", "1.50 sec (40 bpm)"); text (w, s, p, "delay feedback", "10.0"); text (w, s, p, "delay mix", "5.0"); },
          { { "dlyTime", 1.5 }, { "dlyFb", 0.9 }, { "dlyMix", 0.5 } }, {}, "" },
        { "delay of 20 ms", 'y', [&] (auto& w, char s, auto& p) { text (w, s, p, "delay tempo", "20 ms (750 x4 bpm)"); }, { { "dlyTime", 0.02 } }, {}, "" },
    };
    for (const auto& c : cases)
    {
        // A new image for each row keeps one row's settings out of the next. All three sections
        // are on, whichever one the row edits.
        auto w = withSections (true, true, true);
        // Piano and synth share a prefix and are told apart by the section letter alone; the organ
        // has a prefix of its own.
        const std::string prefix = c.section == 'm' ? "organ FX " : "FX ";
        c.setup (w, c.section, prefix);
        const auto t = translate (w);
        const auto v = valuesOf (t);
        // Has to match the row's section letter, or correct values would be looked up in the wrong
        // set and reported as not written.
        const std::string suffix = c.section == 'm' ? "_org" : c.section == 'p' ? "_pA" : "_sA";
        for (const auto& [id, value] : c.expected)
        {
            // Fatal on purpose: at() in the next check would throw for a missing id. It ends the
            // whole test, so later rows are not run after such a failure.
            ASSERT_TRUE (v.count (id + suffix)) << c.what << ": " << id << " not written";
            EXPECT_NEAR (v.at (id + suffix), value, 1e-5) << c.what << ": " << id;
        }
        for (const auto& id : c.absent)
            EXPECT_FALSE (v.count (id + suffix)) << c.what << ": " << id << " written";
        if (*c.note != 0)
            EXPECT_NE (notesOf (t).find (c.note), std::string::npos) << c.what << ": " << notesOf (t);
        // The global set is never written.
        for (auto* id : { "mod1On", "dlyTime", "bass", "ampType", "compOn" })
            EXPECT_FALSE (v.count (id)) << c.what << ": global " << id;
    }
}

// Both piano layers get the same unsupported mode, which must give one note for each set, told
// apart by the set's name.
TEST (Ns4EffectMapping, TheSameApproximationIsNotedOncePerSet)
{
    auto w = withSections (true, true, true);
    for (int i = 0; i < 2; ++i)
    {
        w.set ('p', "FX amp sim/EQ on/off", i, 1);
        setText (w, 'p', "FX amp sim/EQ mode", i, "TO ROTARY");
    }
    const auto t = translate (w);
    // indexOf returns -1 for an absent text, so 0 and 1 prove that both notes exist and that A
    // comes before B. The size check below then rules out repeats and other notes.
    EXPECT_EQ (t.notes.indexOf ("Piano A: routing into the rotary speaker is not available"), 0) << notesOf (t);
    EXPECT_EQ (t.notes.indexOf ("Piano B: routing into the rotary speaker is not available"), 1) << notesOf (t);
    EXPECT_EQ (t.notes.size(), 2);
}

// Fills images with random field values and requires each written parameter and morph target to
// fit the declared layout. This reaches raw values and combinations that the hand-written tables
// do not list.
TEST (Ns4Translate, GeneratedImagesStayInsideTheParameterLayout)
{
    // Holds addresses of the declared parameters, so the list that parameters() hands out has to
    // outlive the loop that fills the map.
    std::map<juce::String, const params::Parameter*> layout;
    for (const auto& p : params::parameters())
        layout[p.id] = &p;
    const auto fields = Ns4ImageWriter::allFields();
    // The fixed seed makes each run produce the same images, so the image number in a failure
    // message is enough to find the case again.
    std::mt19937_64 random (20261219);

    // Returns whether the value fits and fills in the reason only when it does not. The comma
    // expressions assign the reason and then yield false.
    const auto inRange = [&] (const juce::String& id, double v, std::string& why)
    {
        const auto it = layout.find (id);
        if (it == layout.end())
            return why = "unknown id", false;
        const auto& p = *it->second;
        if (! std::isfinite (v))
            return why = "not finite", false;
        switch (p.kind)
        {
            case params::Kind::toggle: return (v == 0.0 || v == 1.0) || (why = "not 0 or 1", false);
            // Choices are stored as an index: with four entries, 0 to 3 pass, while 4 and 1.5 do
            // not.
            case params::Kind::choice:
                return (v == std::floor (v) && v >= 0 && v < (double) p.choices.size()) || (why = "no such choice", false);
            case params::Kind::integer:
                // Whole numbers still have to pass the range check, so this case continues into
                // the continuous one.
                if (v != std::floor (v))
                    return why = "not whole", false;
                [[fallthrough]];
            case params::Kind::continuous:
                // The small margin accepts a value that rounding has moved just past an end of the
                // range.
                return (v >= p.start - 1e-6 && v <= p.end + 1e-6) || (why = "outside " + std::to_string (p.start) + ".." + std::to_string (p.end), false);
        }
        return true;
    };

    int morphsSeen = 0;
    for (int n = 0; n < 400; ++n)
    {
        Ns4ImageWriter w;
        for (const auto& [section, name] : fields)
        {
            // Keeps the value the writer put there; the other fields are randomized.
            if (name == "file type")
                continue;
            for (int k = 0; k < Ns4ImageWriter::instances (section, name); ++k)
            {
                const auto r = Ns4ImageWriter::range (section, name, k);
                const int width = r.last - r.first + 1;
                // The mask keeps as many random bits as the field is wide, so each raw value can
                // occur: bits 10 to 12 give a width of 3 and a mask of 7.
                w.set (section, name, k, random() & ((std::uint64_t { 1 } << width) - 1));
                if (Ns4ImageWriter::morphable (section, name) && random() % 4 == 0)
                {
                    const int source = (int) (random() % 3);
                    // The morph value has its own width: 15 bits for a delay tempo, 5 for a
                    // drawbar and 8 otherwise. The tempo text is searched anywhere in the name
                    // because effect names carry a prefix, while rfind with position 0 accepts
                    // "drawbar" only at the start.
                    const int mw = name.find ("delay tempo") != std::string::npos ? 15 : name.rfind ("drawbar", 0) == 0 ? 5 : 8;
                    w.setMorph (section, name, k, source, random() & ((std::uint64_t { 1 } << mw) - 1));
                }
            }
        }
        // Spreads the images over versions 300 to 319.
        w.setVersion (300 + (std::uint32_t) (random() % 20));
        const auto t = translate (w);
        ASSERT_NE (t.program, nullptr);
        for (auto* p : t.program->getChildByName ("PARAMS")->getChildIterator())
        {
            std::string why;
            const auto id = p->getStringAttribute ("id");
            ASSERT_TRUE (inRange (id, p->getDoubleAttribute ("v"), why))
                << "image " << n << ": " << id << " = " << p->getStringAttribute ("v") << " (" << why << ")";
        }
        // An image may end up without any morphs, so the list is optional here; the count after
        // the loop makes sure that lists do occur.
        if (auto* list = t.program->getChildByName ("NS4MORPHS"))
            for (auto* m : list->getChildIterator())
            {
                ++morphsSeen;
                std::string why;
                const auto id = m->getStringAttribute ("id");
                ASSERT_TRUE (inRange (id, m->getDoubleAttribute ("v"), why)) << "morph " << id << " (" << why << ")";
                // The range check above has already proved that the id exists, so at() cannot
                // throw here. Morphs may target continuous parameters only, not switches or
                // choices.
                EXPECT_EQ (layout.at (id)->kind, params::Kind::continuous) << "morph on " << id;
                EXPECT_NE (id, "volume");
                const int src = m->getIntAttribute ("src", -1);
                EXPECT_TRUE (src >= 0 && src <= 2);
            }
    }
    // Without this the morph checks could pass by never running. It needs only a little more than
    // one morph in four images.
    EXPECT_GT (morphsSeen, 100);
}
