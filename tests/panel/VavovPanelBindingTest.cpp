// The front panel's bindings: every control edits a parameter that exists, in every focus.
#include "VavovPanelRig.h"

#include "panel/stage/VavovLayout.h"

#include <gtest/gtest.h>

using vavovtest::PanelRig;

namespace
{
// The base id of a full id: layer and effect-set suffixes taken off.
juce::String baseOf (const juce::String& id)
{
    // At most one suffix comes off, and the order does not matter, as no id can end in two of
    // them: "mod1Rate_pB" ends in "pB" and so does not match "_B". It becomes "mod1Rate", while an
    // id without a suffix, such as "volume", stays whole.
    for (const char* suffix : { "_B", "_C", "_org", "_pA", "_pB", "_sA", "_sB", "_sC" })
        if (id.endsWith (suffix))
            return id.dropLastCharacters ((int) strlen (suffix));
    return id;
}

int choiceCount (const juce::RangedAudioParameter& p)
{
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p))
        return choice->choices.size();
    if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr)
        return 2;
    // A continuous parameter has no number of choices. -1 can never equal the length of a list, so
    // a list bound to one fails the comparison.
    return -1;
}

struct Focus
{
    // Indexes from 0 for the focused layer of each instrument and for the effect set. fx 0 is the
    // global set and 2 the piano's.
    int organ, piano, synth, fx;
};

// 2 organ, 2 piano and 3 synth layers times 4 effect sets make 48 combinations.
std::vector<Focus> everyFocus()
{
    std::vector<Focus> all;
    for (int o = 0; o < 2; ++o)
        for (int p = 0; p < 2; ++p)
            for (int s = 0; s < 3; ++s)
                for (int f = 0; f < 4; ++f)
                    all.push_back ({ o, p, s, f });
    return all;
}

juce::String named (const Focus& f)
{
    return "organ " + juce::String (f.organ) + " piano " + juce::String (f.piano) + " synth " + juce::String (f.synth)
         + " fx " + juce::String (f.fx);
}
} // namespace

TEST (VavovPanelBinding, EveryControlEditsTheFocusedParameterInAll48Focuses)
{
    // One panel goes through the focuses in turn, so each step also shows that the bindings of the
    // focus before it were let go.
    PanelRig rig;
    auto& p = *rig.processor;
    const auto focuses = everyFocus();
    ASSERT_EQ (focuses.size(), 48u);
    for (const auto& f : focuses)
    {
        SCOPED_TRACE (named (f).toStdString());
        rig.focus (f.organ, f.piano, f.synth, f.fx);

        // Each entry pairs a base id with the function that rebinds its control. A base id that
        // leads to no parameter in this focus would leave the control without one.
        for (auto& [base, rebind] : rig.panel->rebinders)
            EXPECT_NE (p.apvts.getParameter (p.focusedId (base)), nullptr) << base;

        // Knobs follow the focus; faders keep their own layer's volume.
        juce::StringArray faders;
        for (auto* s : rig.all<juce::Slider>())
        {
            const auto id = s->getProperties()["paramId"].toString();
            ASSERT_NE (p.apvts.getParameter (id), nullptr) << id;
            if (dynamic_cast<hw::Fader*> (s) != nullptr)
                faders.add (id);
            else
                EXPECT_EQ (id, p.focusedId (baseOf (id)));
        }
        // The same seven ids are expected in every focus, in the order the panel holds its faders.
        EXPECT_EQ (faders.joinIntoString (" "), "organVol organVol_B pianoVol pianoVol_B synthVol synthVol_B synthVol_C");

        int boundKeys = 0;
        for (auto* b : rig.all<hw::Button>())
        {
            // Some keys edit no parameter and are left out. The count below keeps this from hiding
            // a key that has lost its binding.
            if (b->param == nullptr)
                continue;
            ++boundKeys;
            EXPECT_EQ (b->param->paramID, p.focusedId (baseOf (b->param->paramID)));
            // The parameter pointer alone is not enough; the key also needs an attachment, which
            // ties it to the parameter.
            EXPECT_NE (b->attachment, nullptr);
        }
        EXPECT_EQ (boundKeys, 28);

        int boundLists = 0;
        for (auto* l : rig.all<hw::LedList>())
            boundLists += l->attachment != nullptr ? 1 : 0;
        EXPECT_EQ (boundLists, 19);

        // Drawbars and octave keys name their parameter in the tooltip.
        const auto bars = rig.all<hw::LedDrawbar>();
        // Drawbars are matched by position: index 0 has to be "db1". A drawbar out of order would
        // show the name of another one.
        for (size_t k = 0; k < bars.size(); ++k)
            EXPECT_EQ (bars[k]->getTooltip(), p.apvts.getParameter (p.focusedId ("db" + juce::String (k + 1)))->getName (40));
        const char* const octaves[] = { "organOct", "pianoOct", "synthOct" };
        const auto shifts = rig.all<hw::OctaveShift>();
        // The order organ, piano, synth is part of the check, as the keys are found by position
        // only.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (shifts[i]->getTooltip(), p.apvts.getParameter (p.focusedId (octaves[i]))->getName (40));
    }
}

TEST (VavovPanelBinding, EveryListHasOneLedPerChoiceInAll48Focuses)
{
    PanelRig rig;
    auto& p = *rig.processor;
    int lists = 0;
    for (const auto& f : everyFocus())
    {
        rig.focus (f.organ, f.piano, f.synth, f.fx);
        for (const auto& section : vavovlayout::sections)
            for (const auto& row : section.rows)
            {
                // Rows that are no LED lists are skipped, and so are lists with an empty id, which
                // name no parameter.
                if (row.kind != vavovlayout::Kind::Leds || *row.id == 0)
                    continue;
                ++lists;
                const auto id = p.focusedId (row.id);
                auto* param = p.apvts.getParameter (id);
                ASSERT_NE (param, nullptr) << id << " in " << named (f);
                // The layout table and the parameter are defined apart. With too few LEDs a choice
                // could not be shown, and with too many an LED would stand for nothing.
                EXPECT_EQ (row.itemCount(), choiceCount (*param)) << id;
            }
    }
    // The total shows that the filter above let 19 lists through per focus, so the test cannot
    // pass by checking nothing.
    EXPECT_EQ (lists, 48 * 19);
}

TEST (VavovPanelBinding, ListsZonesAndOctavesShowTheFocusedLayersValue)
{
    PanelRig rig;
    // These values go to layers and an effect set that are not in focus yet. The lists must
    // therefore stay at 0 until the focus moves.
    rig.set ("organModel_B", 4.0f);
    rig.set ("organZone_B", 2.0f);
    rig.set ("synthOct_C", 4.0f);
    rig.set ("mod1Type_pB", 3.0f);
    // Lists are looked up by their labels, so a change of the printed text has to be made here
    // too.
    auto* models = rig.list ("B3|B3 BASS|VOX|FARF|PIPE 1|PIPE 2");
    auto* mod1 = rig.list ("TREM|PAN|RM|WAH|A-WAH|PUMP");
    ASSERT_NE (models, nullptr);
    ASSERT_NE (mod1, nullptr);
    EXPECT_EQ (models->getIndex(), 0);
    EXPECT_EQ (rig.all<hw::ZoneSelect>()[0]->value, 0);

    // The same components are read again after the change: the focus gives them another parameter,
    // and they must show its value at once.
    rig.focus (1, 1, 2, 2); // organ B, piano B, synth C, the piano's effects
    EXPECT_EQ (models->getIndex(), 4);
    EXPECT_EQ (rig.all<hw::ZoneSelect>()[0]->value, 2);
    EXPECT_EQ (rig.all<hw::OctaveShift>()[2]->value, 4);
    EXPECT_EQ (mod1->getIndex(), 3);

    // Back to the global effects: every effect control leaves the piano's set.
    rig.focus (1, 1, 2, 0);
    EXPECT_EQ (mod1->getIndex(), 0);
    // Sliders are looked up by the parameter they edit, so a null result means that none is still
    // tied to the piano's set.
    EXPECT_EQ (rig.slider ("mod1Rate_pB"), nullptr);
    EXPECT_NE (rig.slider ("mod1Rate"), nullptr);
}

TEST (VavovPanelBinding, GlobalControlsKeepTheirBindingForThePanelsLife)
{
    PanelRig rig;
    const char* const global[] = { "volume", "arpTempo", "followHost", "rotOn", "rotDrive", "rotFast", "organOn",
                                   "pianoOn", "synthOn", "revOn", "revmix", "revsize", "revTone", "revType" };
    // A base id in the rebinders would be bound anew on a change of focus. These ids must be
    // missing there, as they have no version per layer or effect set.
    for (auto& [base, rebind] : rig.panel->rebinders)
        for (const char* id : global)
            EXPECT_NE (base, id);

    // The last layers and the last effect set are as far as the focus can get from its start, and
    // the global controls must still be found under their plain ids.
    rig.focus (1, 1, 2, 3);
    for (const char* id : { "volume", "rotDrive", "revmix", "revsize" })
        EXPECT_NE (rig.slider (id), nullptr) << id;
    for (const char* id : { "followHost", "rotOn", "rotFast", "organOn", "pianoOn", "synthOn", "revOn" })
        EXPECT_NE (rig.boundKey (id), nullptr) << id;

    // The master and arpeggiator TEMPO knobs are one parameter and move together.
    std::vector<juce::Slider*> tempo;
    for (auto* s : rig.all<juce::Slider>())
        if (s->getProperties()["paramId"].toString() == "arpTempo")
            tempo.push_back (s);
    // Both knobs must exist before they are read by index. The value is then set on the parameter
    // and not on a knob, so each has to follow through its own binding.
    ASSERT_EQ (tempo.size(), 2u);
    rig.set ("arpTempo", 90.0f);
    EXPECT_DOUBLE_EQ (tempo[0]->getValue(), 90.0);
    EXPECT_DOUBLE_EQ (tempo[1]->getValue(), 90.0);
}
