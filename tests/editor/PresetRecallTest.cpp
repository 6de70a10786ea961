// Bundle-preset recall: morph targets turned into this instrument's normalised form, and
// the preset information box.
#include "PopupsTestSupport.h"

#include "editor/popups/PresetRecall.h"

using popupstest::Menus;
using popupstest::Rig;

namespace
{
// One morph as it goes into the XML. The values are text rather than numbers, so a case can also
// hand over something unreadable such as "x" or a fraction such as "2.7", and a null pointer
// leaves the attribute out altogether.
struct Morph
{
    const char* src; // nullptr: no attribute
    const char* id;
    const char* v;   // nullptr: no attribute
};

// Builds a program with a PARAMS list and one morph element, the input that convertNs4Morphs
// rewrites in place. The tag is a parameter so that a case can spell it with other letters.
std::unique_ptr<juce::XmlElement> translated (std::initializer_list<std::pair<const char*, double>> params,
                                              std::initializer_list<Morph> morphs, const char* tag = "NS4MORPHS")
{
    auto program = std::make_unique<juce::XmlElement> ("CorradoProgram");
    auto* p = program->createNewChildElement ("PARAMS");
    for (const auto& [id, v] : params)
    {
        auto* e = p->createNewChildElement ("P");
        e->setAttribute ("id", id);
        e->setAttribute ("v", v);
    }
    auto* m = program->createNewChildElement (tag);
    for (const auto& morph : morphs)
    {
        auto* e = m->createNewChildElement ("M");
        if (morph.src != nullptr)
            e->setAttribute ("src", morph.src);
        e->setAttribute ("id", morph.id);
        if (morph.v != nullptr)
            e->setAttribute ("v", morph.v);
    }
    return program;
}

// "src:id:t" per converted morph, t to three places.
juce::String morphsText (const juce::XmlElement& program)
{
    const auto* morphs = program.getChildByName ("MORPHS");
    if (morphs == nullptr)
        return "<none>";
    juce::StringArray parts;
    for (const auto* m : morphs->getChildIterator())
        parts.add (m->getStringAttribute ("src") + ":" + m->getStringAttribute ("id") + ":"
                   + juce::String (m->getDoubleAttribute ("t"), 3));
    return parts.joinIntoString (" ");
}

// Converts through the parameter's own range, so an expected value stays right whatever the range
// and its curve are.
double normalised (Rig& rig, const char* id, float v)
{
    return rig.p->paramList[rig.p->indexOf (id)]->convertTo0to1 (v);
}
} // namespace

// Each case converts one program and checks three things: the entries in MORPHS, the notes for the
// user, and that the source element is gone.
TEST (PresetRecall, MorphsBecomeNormalisedTargets)
{
    Rig rig;
    // Rounded to three places just as morphsText does, because the two are compared as text.
    const auto cutoff1k = juce::String (normalised (rig, "cutoff", 1000.0f), 3);
    struct Case
    {
        const char* what;
        std::unique_ptr<juce::XmlElement> program;
        juce::String morphs;
        juce::StringArray notes;
    };
    // In the second case reso is 0.5 and its first target 0.5015, only 0.0015 away, so that entry
    // goes. The other entry for the same parameter, 0.9 on source 2, stays: entries are judged one
    // by one, not per parameter.
    Case cases[] = {
        { "a target away from the program's value", translated ({ { "cutoff", 3000.0 } }, { { "1", "cutoff", "1000" } }),
          "1:cutoff:" + cutoff1k, {} },
        { "a target within 0.002 of the program's value is dropped",
          translated ({ { "reso", 0.5 } }, { { "0", "reso", "0.5015" }, { "2", "reso", "0.9" } }), "2:reso:0.900", {} },
        { "targets beyond the range become 0 or 1",
          translated ({}, { { "0", "cutoff", "99999" }, { "1", "reso", "-3" } }), "0:cutoff:1.000 1:reso:0.000", {} },
        { "a source that is missing or not a number is 0; a fraction keeps its integer",
          translated ({}, { { nullptr, "reso", "0.2" }, { "x", "reso", "0.3" }, { "2.7", "reso", "0.4" } }),
          "0:reso:0.200 0:reso:0.300 2:reso:0.400", {} },
        { "a missing value is 0", translated ({ { "reso", 0.5 } }, { { "1", "reso", nullptr } }), "1:reso:0.000", {} },
        { "an id the instrument does not have is skipped silently",
          translated ({}, { { "0", "noSuchParameter", "1" } }), "", {} },
        { "one switch", translated ({}, { { "0", "arpOn", "1" } }), "",
          { "1 morph is on a switch or selector, which cannot be morphed here" } },
        { "two selectors", translated ({}, { { "0", "filtType", "2" }, { "1", "arpOn", "1" }, { "0", "reso", "0.7" } }),
          "0:reso:0.700", { "2 morphs are on a switch or selector, which cannot be morphed here" } },
        { "the tag in other letters", translated ({}, { { "1", "reso", "0.25" } }, "ns4Morphs"), "1:reso:0.250", {} },
    };
    for (auto& c : cases)
    {
        // The list starts with a note in it to prove that the conversion appends and never clears
        // what earlier steps reported.
        juce::StringArray notes { "earlier note" };
        convertNs4Morphs (*c.program, *rig.p, notes);
        EXPECT_EQ (morphsText (*c.program), c.morphs) << c.what;
        auto expected = c.notes;
        expected.insert (0, "earlier note");
        EXPECT_EQ (notes, expected) << c.what;
        // Compared without regard to case, so that the "ns4Morphs" spelling must be removed as
        // well.
        for (const auto* child : c.program->getChildIterator())
            EXPECT_FALSE (child->getTagName().equalsIgnoreCase ("NS4MORPHS")) << c.what;
    }

    // Without NS4MORPHS nothing is added.
    juce::XmlElement plain ("CorradoProgram");
    plain.createNewChildElement ("PARAMS");
    juce::StringArray notes;
    convertNs4Morphs (plain, *rig.p, notes);
    EXPECT_EQ (morphsText (plain), juce::String ("<none>"));
    EXPECT_TRUE (notes.isEmpty());
}

// The text is checked first on its own, then the box that shows it, once without and once with a
// missing sound.
TEST (PresetRecall, InformationTellsWhatWasNotFoundAndNotCarriedOver)
{
    const juce::String close = "Tavolin plays this preset with its own engines, so it is close to the original, not identical.";
    const juce::String keep = "\n\nTo keep it, store it in one of your program slots.";
    EXPECT_EQ (presetInfoMessage ({}, {}), close + keep);
    // The first list holds the missing sounds and the second what was not carried over. The fixed
    // sentence stands between them and the advice to store comes last; a list that is empty takes
    // its heading with it, as the checks before and after show.
    EXPECT_EQ (presetInfoMessage ({ "Piano A: Grand", "Synth C: Pad" }, { "Delay time", "Arp swing" }),
               "Sounds not found (the layer plays the sound that was loaded before):\n  Piano A: Grand\n  Synth C: Pad\n\n" + close
                   + "\n\nNot carried over:\n  Delay time\n  Arp swing" + keep);
    EXPECT_EQ (presetInfoMessage ({}, { "Delay time" }), close + "\n\nNot carried over:\n  Delay time" + keep);

    Rig rig;
    Menus menus (rig);
    rig.p->programName = "Bright Grand";
    rig.p->presetSource = "Factory Bank";
    showPresetInfo (menus.context());
    // The only change between the two boxes is this one missing sound, so it alone turns the
    // information icon into a warning.
    rig.p->presetMissing = { "Piano A: Grand" };
    showPresetInfo (menus.context());
    ASSERT_EQ (menus.desk.boxes.size(), 2u);
    EXPECT_EQ (menus.desk.boxes[0].options.getTitle(), juce::String ("Bright Grand  -  Factory Bank"));
    EXPECT_EQ (menus.desk.boxes[0].options.getIconType(), juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (menus.desk.boxes[1].options.getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (menus.desk.boxes[1].options.getButtonText (0), juce::String ("OK"));
    // The box only informs, so there is a single button and no answer to handle.
    EXPECT_EQ (menus.desk.boxes[1].options.getNumButtons(), 1);
}
