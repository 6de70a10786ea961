// NS4 program scenes, split, zones, organ layers and reverb translated.
#include "Ns4TestImages.h"

using namespace ns4test;

namespace
{
// One layer of a case. The zone text has a character per zone, 1 where the layer plays and o where
// it does not, so 1ooo is the lowest zone alone.
struct Layer
{
    char section;
    int instance;
    const char* zones; // "KB zones" text; nullptr keeps the whole keyboard
    bool on = true;
};

// Gives the parameter id that holds a layer's zone. The first layer has no suffix, later ones take
// _B and _C. The map's at throws for a pair it lacks, such as a third piano layer, so a mistyped
// case fails.
const char* zoneId (char section, int instance)
{
    static const std::map<std::pair<char, int>, const char*> ids = {
        { { 'o', 0 }, "organZone" }, { { 'o', 1 }, "organZone_B" }, { { 'p', 0 }, "pianoZone" },
        { { 'p', 1 }, "pianoZone_B" }, { { 'y', 0 }, "synthZone" }, { { 'y', 1 }, "synthZone_B" },
        { { 'y', 2 }, "synthZone_C" } };
    return ids.at ({ section, instance });
}

// Searched for as a substring of the notes, so it has to match the translator's wording letter for
// letter.
const char* const kSeveral = "More than one split point: only one is kept, so some layers cover more keys";
} // namespace

// The translated program keeps one split key, so the cases check which of up to three points
// survives. With 1-2 and 2-3 on, 1ooo ends at 60 and oo11 starts at 77, and 77 is kept. Then o1oo,
// which plays from 60 to 77, becomes Lower and gains the keys below 60, which brings the note.
TEST (Ns4ProgramMapping, SplitPointAndZones)
{
    struct Case
    {
        const char* what;
        bool split;
        int splits; // bit 4: 1-2 on, 2: 2-3 on, 1: 3-4 on
        std::vector<Layer> layers;
        std::vector<int> zones; // per layer: 0 Whole, 1 Lower, 2 Upper
        double key;
        bool note;
    };
    // Split texts: 1-2 "C4" (60), 2-3 "F5" (77), 3-4 "C7" (96).
    const std::vector<Case> cases = {
        { "split off keeps every zone whole", false, 4, { { 'o', 0, "1ooo" }, { 'p', 0, "o111" } }, { 0, 0 }, 77, false },
        { "two layers at the 1-2 split", true, 4, { { 'o', 0, "1ooo" }, { 'o', 1, "o111" } }, { 1, 2 }, 60, false },
        { "lower and upper across two splits", true, 6, { { 'o', 0, "1ooo" }, { 'p', 1, "oo11" } }, { 1, 2 }, 77, false },
        { "a third layer between them", true, 6, { { 'o', 0, "1ooo" }, { 'p', 1, "oo11" }, { 'y', 2, "o1oo" } }, { 1, 2, 1 }, 77, true },
        { "a middle layer alone", true, 5, { { 'y', 0, "o11o" } }, { 2 }, 60, true },
        { "a layer that is off never counts", true, 6, { { 'o', 0, "1ooo" }, { 'p', 1, "oo11" }, { 'y', 2, "o1oo", false } }, { 1, 2, 1 }, 77, false },
        { "the 3-4 split wins with most edges", true, 7, { { 'p', 0, "111o" }, { 'y', 0, "ooo1" }, { 'y', 1, "ooo1" } }, { 1, 2, 2 }, 96, false },
    };
    for (const auto& c : cases)
    {
        auto w = withSections (true, true, true);
        w.set ('m', "split on/off", 0, c.split ? 1 : 0);
        // Unpacks the switches from one number: 6 is binary 110, so 1-2 and 2-3 are on and 3-4 is
        // off.
        w.set ('m', "KB zones 1-2 split point on/off", 0, (c.splits >> 2) & 1);
        w.set ('m', "KB zones 2-3 split point on/off", 0, (c.splits >> 1) & 1);
        w.set ('m', "KB zones 3-4 split point on/off", 0, c.splits & 1);
        // All three points get a key even when their switch is off, so a translation that ignored
        // the switches would show. In the case with 5, F5 is off and C4 is kept.
        setText (w, 'm', "KB zones 1-2 split point", 0, "C4");
        setText (w, 'm', "KB zones 2-3 split point", 0, "F5");
        setText (w, 'm', "KB zones 3-4 split point", 0, "C7");
        for (const auto& l : c.layers)
        {
            w.set (l.section, "layer on/off", l.instance, l.on ? 1 : 0);
            setText (w, l.section, "KB zones", l.instance, l.zones);
        }
        const auto t = translate (w);
        const auto v = valuesOf (t);
        // A layer that is off has no say in the key or the note, but its zone is still translated
        // and checked.
        for (size_t i = 0; i < c.layers.size(); ++i)
            EXPECT_EQ (v.at (zoneId (c.layers[i].section, c.layers[i].instance)), c.zones[i]) << c.what << ", layer " << i;
        EXPECT_EQ (v.at ("split"), c.key) << c.what;
        EXPECT_EQ (notesOf (t).find (kSeveral) != std::string::npos, c.note) << c.what << ": " << notesOf (t);
    }
}

TEST (Ns4ProgramMapping, SceneTwoSwitchesSectionsAndLayers)
{
    Ns4ImageWriter w;
    w.set ('m', "which layer scene is active", 0, 1);
    w.set ('m', "organ section on/off", 0, 1).set ('m', "organ section on/off (layer scene II)", 0, 0);
    w.set ('m', "piano section on/off (layer scene II)", 0, 1);
    w.set ('p', "layer on/off", 0, 0).set ('p', "layer on/off (scene II)", 0, 1);
    const auto t = translate (w);
    const auto v = valuesOf (t);
    EXPECT_EQ (v.at ("organOn"), 0);
    EXPECT_EQ (v.at ("pianoOn"), 1);
    EXPECT_EQ (v.at ("pianoLayer"), 1);
    EXPECT_TRUE (t.pianos[0].used);
}

TEST (Ns4ProgramMapping, OrganLayers)
{
    struct Case
    {
        const char* what;
        const char* model;
        std::vector<std::pair<int, const char*>> drawbars; // drawbar number, text
        const char* vibrato;
        std::map<std::string, double> expected;
        bool vibTypeWritten;
    };
    // FARF groups turn into full or empty drawbars: 5+6+7+8 gives 8 and 1+2+3+4 gives 0. VOX 4+5
    // becomes 4. The vibrato text carries a type for four organs, and the model picks one: B3 BASS
    // uses the B3 entry, C2, which is value 4.
    const std::vector<Case> cases = {
        { "FARF drawbar groups", "FARF", { { 1, "5+6+7+8" }, { 2, "1+2+3+4" }, { 3, "12" } }, "B3->V1; VOX->V1; FARF->C3; PIPE->C1",
          { { "organModel", 3 }, { "db1", 8 }, { "db2", 0 }, { "db3", 8 }, { "vibType", 5 } }, true },
        { "VOX 4+5", "VOX", { { 9, "4+5" }, { 8, "7" } }, "B3->V1; VOX->V2; FARF->V1; PIPE->C1",
          { { "organModel", 2 }, { "db9", 4 }, { "db8", 7 }, { "vibType", 1 } }, true },
        { "PIPE2 takes the pipe vibrato", "PIPE2", {}, "B3->C3; VOX->V2; FARF->C2; PIPE->C1",
          { { "organModel", 5 }, { "vibType", 3 } }, true },
        { "B3 BASS", "B3 BASS", { { 1, "3" } }, "B3->C2; VOX->V1; FARF->V1; PIPE->C1",
          { { "organModel", 1 }, { "db1", 3 }, { "vibType", 4 } }, true },
        { "B3 without a decoded type", "B3", {}, "B3->not decoded; VOX->V1; FARF->V1; PIPE->C1", { { "organModel", 0 } }, false },
    };
    for (const auto& c : cases)
    {
        auto w = withSections (true, false, false);
        w.set ('o', "layer on/off", 0, 1);
        // The model comes first because it decides what texts a drawbar has, for example 5+6+7+8
        // for FARF.
        setText (w, 'o', "organ model", 0, c.model);
        for (const auto& [n, text] : c.drawbars)
            setText (w, 'o', ("drawbar " + std::to_string (n)).c_str(), 0, text);
        setText (w, 'm', "organ vib/chorus type", 0, c.vibrato);
        const auto v = valuesOf (translate (w));
        for (const auto& [id, value] : c.expected)
        {
            ASSERT_TRUE (v.count (id)) << c.what << ": " << id;
            EXPECT_EQ (v.at (id), value) << c.what << ": " << id;
        }
        EXPECT_EQ (v.count ("vibType") > 0, c.vibTypeWritten) << c.what;
    }

    // Only the second organ layer is set here, so its values must land in the _B ids. Layer A's
    // volume is left alone and comes out at -40, while raw 64 on layer B reads -11.9 dB.
    auto w = withSections (true, false, false);
    w.set ('o', "layer on/off", 1, 1).set ('o', "percussion on/off", 1, 1).set ('o', "perc vol soft on/off", 1, 1);
    w.set ('o', "organ susped on/off", 1, 1).set ('o', "volume", 1, 64);
    setText (w, 'o', "octave shift", 1, "-1");
    w.set ('m', "organ rotary spkr on/off", 0, 1).set ('m', "rotary spkr slow/fast", 0, 1).set ('m', "rotary spkr drive", 0, 64);
    const auto v = valuesOf (translate (w));
    const std::map<std::string, double> expected = {
        { "organLayer", 0 }, { "organLayer_B", 1 }, { "percOn_B", 1 }, { "percSoft_B", 1 }, { "perc3rd_B", 0 },
        { "organSus_B", 1 }, { "organOct_B", 1 }, { "rotOn", 1 }, { "rotFast", 1 }, { "rotDrive", 0.5 },
        { "organVol", -40 } };
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (v.at (id), value, 1e-6) << id;
    EXPECT_NEAR (v.at ("organVol_B"), -11.9, 1e-4);
}

TEST (Ns4ProgramMapping, OneReverbForAllLayers)
{
    struct Set
    {
        char section;
        int instance;
        bool on;
        const char* amount;
        const char* type;
        const char* tone;
    };
    struct Case
    {
        const char* what;
        std::vector<Set> sets; // each one's layer sounds
        // The -1 values stand for parameters the program must not contain. They are not compared,
        // since the checks below branch on revOn.
        double revOn, revmix, revType, revTone;
        bool note;
    };
    // In the first case the organ at 6.0 and the piano at 7.5 are lit, so the piano wins and gives
    // 0.75. The synth's 9.0 is higher but switched off.
    const std::vector<Case> cases = {
        { "the strongest lit reverb wins", { { 'o', 0, true, "6.0", "HALL", "DARK" }, { 'p', 0, true, "7.5", "BOOTH variation", "none" }, { 'y', 0, false, "9.0", "CATH", "DARK" } },
          1, 0.75, 1, 1, true },
        { "the organ alone", { { 'o', 0, true, "6.0", "VAVOV", "BRIGHT" } }, 1, 0.6, 2, 2, false },
        { "nothing lit", { { 'p', 1, false, "5.0", "ROOM", "DARK" } }, 0, -1, -1, -1, false },
        { "a spring on synth C", { { 'y', 2, true, "10.0", "SPRING", "DARK" } }, 1, 1.0, 0, 0, false },
    };
    for (const auto& c : cases)
    {
        auto w = withSections (true, true, true);
        for (const auto& s : c.sets)
        {
            // Both organ layers share one reverb, kept among the program-wide fields with its own
            // prefix, while each piano and synth layer has its own. Organ settings therefore go to
            // section m, instance 0.
            const std::string prefix = s.section == 'o' ? "organ FX " : "FX ";
            const char fx = s.section == 'o' ? 'm' : s.section;
            const int fi = s.section == 'o' ? 0 : s.instance;
            w.set (s.section, "layer on/off", s.instance, 1);
            w.set (fx, (prefix + "reverb on/off").c_str(), fi, s.on ? 1 : 0);
            setText (w, fx, (prefix + "reverb amount").c_str(), fi, s.amount);
            setText (w, fx, (prefix + "reverb type").c_str(), fi, s.type);
            setText (w, fx, (prefix + "reverb dark/bright").c_str(), fi, s.tone);
        }
        const auto t = translate (w);
        const auto v = valuesOf (t);
        EXPECT_EQ (v.at ("revOn"), c.revOn) << c.what;
        if (c.revOn > 0)
        {
            EXPECT_NEAR (v.at ("revmix"), c.revmix, 1e-6) << c.what;
            EXPECT_EQ (v.at ("revType"), c.revType) << c.what;
            EXPECT_EQ (v.at ("revTone"), c.revTone) << c.what;
        }
        else
        {
            EXPECT_FALSE (v.count ("revmix") || v.count ("revType") || v.count ("revTone")) << c.what;
        }
        EXPECT_EQ (notesOf (t).find ("One reverb for all layers: the strongest layer's reverb is used for everything") != std::string::npos, c.note)
            << c.what << ": " << notesOf (t);
    }
}

TEST (Ns4ProgramMapping, MasterClockTempo)
{
    Ns4ImageWriter w;
    // The results fit raw plus 30, held between 40 and 240: 90 gives 120, and 255 would give 285
    // but stops at 240.
    w.set ('m', "master clock tempo", 0, 90);
    EXPECT_EQ (valuesOf (translate (w)).at ("arpTempo"), 120);
    w.set ('m', "master clock tempo", 0, 255);
    EXPECT_EQ (valuesOf (translate (w)).at ("arpTempo"), 240);
    EXPECT_EQ (valuesOf (translate (Ns4ImageWriter (48))).at ("arpTempo"), 40);
}
