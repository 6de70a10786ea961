// Every flat control edits the parameter of the focused layer or effect set, and only that.
#include "EditorRig.h"

#include "editor/EditorTables.h"

#include <set>

using editortest::Rig;
using editortables::Kind;

namespace
{
// Layer indices of the three sections and the effect focus. Piano goes up to 1, synth up to 2, and
// fx is 0 for the plain set, 1 for organ, 2 for piano and 3 for synth; the values index the tables
// below without a check.
struct Focus
{
    int organ, piano, synth, fx;
};

// The id suffix a control of a section carries under a focus: layers A, B, C are "",
// "_B", "_C"; the effect sets follow the effect focus and its section's layer.
juce::String suffixFor (int section, const Focus& f)
{
    static const char* const layer[3] = { "", "_B", "_C" };
    switch (section)
    {
        case 0: return layer[f.organ];
        case 1: return layer[f.piano];
        case 2: return layer[f.synth];
        case 3:
        {
            static const char* const piano[2] = { "_pA", "_pB" };
            static const char* const synth[3] = { "_sA", "_sB", "_sC" };
            // The organ has one effect set for both its layers, while piano and synth have one per
            // layer. The focus { 0, 1, 2, 2 } therefore gives "_pB", and with fx 3 it would give
            // "_sC".
            return f.fx == 1 ? "_org" : f.fx == 2 ? piano[f.piano] : f.fx == 3 ? synth[f.synth] : "";
        }
        // A control outside the four sections has no suffix, so its parameter is its base id under
        // every focus.
        default: return {};
    }
}

// Puts processor and window into one focus. The four values are stored before the first rebind,
// since the effect section's suffix depends on the piano and synth layers as well as on fx.
// Writing the processor's fields alone would leave the controls on their old parameters, hence the
// refocusControls calls.
void focus (CorradoEditor& e, CorradoProcessor& p, const Focus& f)
{
    p.focusedLayer[0] = f.organ;
    p.focusedLayer[1] = f.piano;
    p.focusedLayer[2] = f.synth;
    p.fxFocus = f.fx;
    for (int section = 0; section < 4; ++section)
        e.refocusControls (section);
}
} // namespace

TEST (EditorBinding, EveryControlFollowsTheFocusedLayerAndEffectSet)
{
    Rig rig;
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    // The list mixes the sections' layers, so a control that followed another section's focus
    // would end on the wrong id. The effect suffixes it reaches are "", "_pB", "_sC", "_org" and
    // "_sB".
    const Focus focuses[] = { { 0, 0, 0, 0 }, { 1, 1, 1, 0 }, { 0, 1, 2, 2 }, { 1, 0, 2, 3 }, { 1, 0, 1, 1 }, { 0, 0, 1, 3 } };

    for (const auto& f : focuses)
    {
        focus (e, p, f);
        const auto state = juce::String::formatted ("organ %d piano %d synth %d fx %d", f.organ, f.piano, f.synth, f.fx);
        for (const auto& row : editortables::flatControls())
        {
            // The table also has rows of other kinds, which have no parameter to compare.
            if (row.kind != Kind::knob && row.kind != Kind::toggle && row.kind != Kind::combo)
                continue;
            const juce::String base (row.id);
            const auto expected = base + suffixFor (CorradoProcessor::layeredSection (base), f);
            auto* parameter = p.apvts.getParameter (expected);
            // An assert rather than an expect, because the pointer is used below.
            ASSERT_NE (parameter, nullptr) << expected;
            const auto what = state + ": " + base + " -> " + expected;

            if (row.kind == Kind::knob)
            {
                // The row holds a pointer to a member of the editor, so the table can name a
                // control without an editor at hand.
                auto& slider = (e.*row.knob).slider;
                EXPECT_EQ (slider.getProperties()["paramId"].toString(), expected) << what;
                // A quarter of the normalised range, converted to the parameter's own units, works
                // for any range. The write goes to the parameter and the slider has to follow,
                // which shows that the binding works from that side too.
                rig.set (expected, parameter->convertFrom0to1 (0.25f));
                EXPECT_NEAR (slider.getValue(), parameter->convertFrom0to1 (0.25f), 1e-3) << what;
                EXPECT_TRUE (slider.isDoubleClickReturnEnabled()) << what;
                // getDefaultValue is normalised from 0 to 1, while the slider works in the
                // parameter's units, so the default is converted before the comparison.
                EXPECT_NEAR (slider.getDoubleClickReturnValue(), parameter->convertFrom0to1 (parameter->getDefaultValue()), 1e-3) << what;
            }
            else if (row.kind == Kind::toggle)
            {
                auto& button = (e.*row.toggle).button;
                // On and then off: whatever state the button began in, at least one of the two
                // writes has to change it.
                rig.set (expected, 1.0f);
                EXPECT_TRUE (button.getToggleState()) << what;
                rig.set (expected, 0.0f);
                EXPECT_FALSE (button.getToggleState()) << what;
            }
            else
            {
                auto& box = (e.*row.combo).box;
                rig.set (expected, 1.0f);
                EXPECT_EQ (box.getSelectedItemIndex(), 1) << what;
                rig.set (expected, 0.0f);
                EXPECT_EQ (box.getSelectedItemIndex(), 0) << what;
            }
        }
        // The nine drawbars are bound apart from the table and follow the organ section. Their ids
        // count from 1 while the array counts from 0, so index 0 under organ layer B is "db1_B".
        for (int i = 0; i < 9; ++i)
        {
            const auto expected = "db" + juce::String (i + 1) + suffixFor (0, f);
            rig.set (expected, 5.0f);
            EXPECT_EQ (e.drawbars[(size_t) i]->value, 5.0f) << state << " " << expected;
            rig.set (expected, 1.0f);
            EXPECT_EQ (e.drawbars[(size_t) i]->value, 1.0f) << state << " " << expected;
        }
    }
}

TEST (EditorBinding, MovingAControlEditsTheFocusedLayersParameter)
{
    Rig rig;
    auto& e = *rig.editor;
    // Organ B, piano A, synth B, with the effects on the piano's chain.
    focus (e, *rig.processor, { 1, 0, 1, 2 });
    e.cutoff.slider.setValue (500.0, juce::sendNotificationSync);
    EXPECT_NEAR (rig.raw ("cutoff_B"), 500.0f, 1.0f);
    // Layer A still has its default of 3000, so the edit went to layer B alone.
    EXPECT_NEAR (rig.raw ("cutoff"), 3000.0f, 1.0f);

    // Synth layer C: the same knob now edits cutoff_C, and starts at its own default.
    focus (e, *rig.processor, { 1, 0, 2, 2 });
    EXPECT_EQ (e.cutoff.slider.getProperties()["paramId"].toString(), "cutoff_C");
    // The knob stood at 500 for layer B. Reading 3000 after the switch proves that rebinding loads
    // the new parameter's value and does not carry the old position into it.
    EXPECT_NEAR (e.cutoff.slider.getValue(), 3000.0, 1.0);
    EXPECT_NEAR (e.cutoff.slider.getDoubleClickReturnValue(), 3000.0, 1.0);

    // The EQ of piano layer A's chain while that chain has the effect focus.
    e.bass.slider.setValue (6.0, juce::sendNotificationSync);
    EXPECT_NEAR (rig.raw ("bass_pA"), 6.0f, 1e-3f);
    EXPECT_NEAR (rig.raw ("bass"), 0.0f, 1e-3f);

    // The synth focus moved above, but the organ focus is still layer B, so the organ's toggle and
    // combo write to "_B" ids.
    e.percOn.button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (rig.raw ("percOn_B"), 1.0f);
    e.organZone.box.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (rig.raw ("organZone_B"), 2.0f);
    EXPECT_EQ (rig.raw ("organZone"), 0.0f);
}

TEST (EditorBinding, OnlyLayeredControlsHaveRebinders)
{
    Rig rig;
    auto& e = *rig.editor;
    std::set<juce::String> bases;
    for (const auto& [base, rebind] : e.rebinders)
    {
        // layeredSection gives a section index from 0 for an id that exists per layer or effect
        // set, and a negative number for the rest.
        EXPECT_GE (CorradoProcessor::layeredSection (base), 0) << base;
        // insert reports false in second when the base was there already. A base listed twice
        // would be bound twice on each focus change.
        EXPECT_TRUE (bases.insert (base).second) << base << " twice";
    }
    for (const char* fixed : { "organOn", "rotOn", "rotFast", "rotDrive", "pianoOn", "synthOn", "arpTempo", "followHost",
                               "split", "revmix", "revsize", "volume" })
        EXPECT_EQ (bases.count (fixed), 0u) << fixed;
    // Every layered knob, toggle and combo of the table, and the nine drawbars.
    size_t layered = 9;
    // Rows with an empty id stand for no parameter and are passed over before the section is asked
    // for.
    for (const auto& row : editortables::flatControls())
        if (row.id[0] != '\0' && CorradoProcessor::layeredSection (row.id) >= 0)
            ++layered;
    // The list is known by now to hold distinct, layered bases, so a matching count shows that no
    // layered control was forgotten when its rebinder was set up.
    EXPECT_EQ (e.rebinders.size(), layered);
}

TEST (EditorBinding, AControlWhoseParameterIsMissingBindsNothing)
{
    Rig rig;
    auto& e = *rig.editor;

    CorradoEditor::Knob knob;
    // An id the parameter tree lacks must leave the knob usable as a plain slider: no attachment,
    // no paramId property and no double-click return.
    e.setupKnob (knob, "noSuchParameter", "GONE", 0);
    EXPECT_EQ (knob.attachment, nullptr);
    EXPECT_TRUE (knob.slider.getProperties()["paramId"].isVoid());
    EXPECT_FALSE (knob.slider.isDoubleClickReturnEnabled());
    // The synchronous change runs the slider's callbacks with nothing bound; it must simply come
    // through. The toggle below is tried the same way.
    knob.slider.setValue (5.0, juce::sendNotificationSync);

    CorradoEditor::Toggle toggle;
    e.setupToggle (toggle, "noSuchSwitch", "Gone");
    EXPECT_EQ (toggle.attachment, nullptr);
    toggle.button.setToggleState (true, juce::sendNotificationSync);

    CorradoEditor::Combo combo;
    e.setupCombo (combo, "noSuchChoice", "GONE");
    EXPECT_EQ (combo.attachment, nullptr);
    EXPECT_EQ (combo.box.getNumItems(), 0);

    // A layered knob re-bound to an id the tree lacks lets go of its old parameter.
    for (auto& [base, rebind] : e.rebinders)
        if (base == "cutoff" || base == "db1")
            rebind ("cutoff_Z");
    EXPECT_EQ (e.cutoff.attachment, nullptr);
    EXPECT_TRUE (e.cutoff.slider.getProperties()["paramId"].isVoid());
    EXPECT_FALSE (e.cutoff.slider.isDoubleClickReturnEnabled());
    EXPECT_EQ (e.drawbars[0]->attachment, nullptr);
    // With the attachment gone the slider still moves, but the parameter it had before must stay
    // at 3000.
    e.cutoff.slider.setValue (400.0, juce::sendNotificationSync);
    EXPECT_NEAR (rig.raw ("cutoff"), 3000.0f, 1.0f);
}

TEST (EditorBinding, CaptionsTintsAndTooltips)
{
    Rig rig;
    auto& e = *rig.editor;
    EXPECT_EQ (e.cutoff.caption.getText(), "CUTOFF");
    EXPECT_EQ (e.stringResLvl.caption.getText(), "STR RES");
    EXPECT_EQ (e.vibType.caption.getText(), "");
    EXPECT_EQ (e.percLabel.getText(), "PERCUSSION");
    EXPECT_EQ (e.clockLabel.getText(), "MASTER CLOCK");
    EXPECT_EQ (e.splitLabel.getText(), "SPLIT POINT");
    EXPECT_EQ (e.softrel.button.getButtonText(), "Soft Release");
    EXPECT_EQ (e.followHost.button.getButtonText(), "Follow DAW");
    // The free-running rate knob and the note-value combo share one caption, because RATE stands
    // for either, depending on the LFO's sync.
    EXPECT_EQ (e.lfoRate.caption.getText(), "RATE");
    EXPECT_EQ (e.lfoDiv.caption.getText(), "RATE");
    // Captions let clicks through to what lies behind them.
    bool self = true, children = true;
    e.cutoff.caption.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_TRUE ((bool) e.cutoff.caption.getProperties()["dim"]);

    struct Case
    {
        juce::Component* control;
        int tint; // -1: no tint property
    };
    const Case cases[] = {
        { &e.organOn.button, 1 }, { &e.organZone.box, 1 }, { &e.vibType.box, 1 },   { &e.click.slider, 1 },
        { &e.rotFast.button, 1 }, { &e.rotDrive.slider, 1 }, { &e.pianoOn.button, -1 }, { &e.touch.box, -1 },
        { &e.tune.slider, 0 },    { &e.synthOn.button, 2 },  { &e.lfoSync.button, 2 }, { &e.arpRate.box, 2 },
        { &e.followHost.button, -1 }, { &e.bass.slider, 0 }, { &e.volume.slider, 0 }, { &e.splitBox, -1 },
        { e.drawbars[0].get(), -1 },
    };
    for (const auto& c : cases)
    {
        // A missing property comes back as a void var, which would convert to the int 0, itself a
        // tint in use. That is why absence is asked for with isVoid and written as -1 in the
        // table.
        const auto& tint = c.control->getProperties()["tint"];
        if (c.tint < 0)
            EXPECT_TRUE (tint.isVoid()) << c.control->getName();
        else
            EXPECT_EQ ((int) tint, c.tint);
    }

    EXPECT_EQ (e.stringRes.button.getTooltip(),
               "String Resonance: pedal-down recordings and sympathetic strings (Med, Lrg and XL acoustic pianos)");
    EXPECT_EQ (e.pedalNoise.button.getTooltip(), "The sustain pedal's own sound: dampers lifting and landing (acoustic pianos)");
    EXPECT_EQ (e.lfoSync.button.getTooltip(), "Lock the LFO to the master clock (RATE then picks a note value)");
    EXPECT_EQ (e.followHost.button.getTooltip(), "Use the DAW's tempo when there is one");
    EXPECT_EQ (e.arpTempo.slider.getTooltip(), "Used in the standalone app; in a DAW the arpeggiator follows the host tempo.");
    EXPECT_TRUE (e.cutoff.slider.getTooltip().isEmpty());
}
