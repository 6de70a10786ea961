// The effects editor: which effect set its controls edit for every focus, the sync switch
// of the bound set choosing rate or division, and its own FX FOCUS box.
#include "PopupsTestSupport.h"

#include "editor/popups/EffectsPopup.h"

using popupstest::Rig;

namespace
{
const char* const setSuffixes[7] = { "", "_org", "_pA", "_pB", "_sA", "_sB", "_sC" };

// Gives every effect set's MOD 1 rate and delay mix a value of its own (rate 1 + set,
// mix 0.1 * set) and switches on only the given set's MOD 1.
void markSets (Rig& rig, int onSet)
{
    for (int s = 0; s < 7; ++s)
    {
        rig.set (juce::String ("mod1Rate") + setSuffixes[s], 1.0f + (float) s);
        rig.set (juce::String ("dlyMix") + setSuffixes[s], 0.1f * (float) s);
        rig.set (juce::String ("mod1On") + setSuffixes[s], s == onSet ? 1.0f : 0.0f);
    }
}

EffectsPopup::Col& column (EffectsPopup& popup, const juce::String& title)
{
    for (size_t i = 0; i < popup.titles.size(); ++i)
        if (popup.titles[i] == title)
            return *popup.columns[i];
    ADD_FAILURE() << "no column " << title;
    return *popup.columns.front();
}
} // namespace

TEST (EffectsPopup, ControlsEditTheSetOfTheFocusTheyWereBuiltFor)
{
    struct Case
    {
        int fxFocus, pianoLayer, synthLayer;
        const char* setName;
        int set; // the effect set the MOD 1 and DELAY columns edit
    };
    const Case cases[] = {
        { 0, 1, 2, "Global", 0 },
        { 1, 1, 2, "Organ", 1 },
        { 2, 0, 2, "Piano A", 2 },
        { 2, 1, 0, "Piano B", 3 },
        { 3, 1, 0, "Synth A", 4 },
        { 3, 0, 1, "Synth B", 5 },
        { 3, 0, 2, "Synth C", 6 },
        { 7, 1, 2, "Global", 0 }, // a focus outside 0..3 edits the global set, nothing selected
    };
    for (const auto& c : cases)
    {
        Rig rig;
        markSets (rig, c.set);
        rig.set ("revmix", 0.77f);
        rig.p->fxFocus.store (c.fxFocus);
        rig.p->focusedLayer[1].store (c.pianoLayer);
        rig.p->focusedLayer[2].store (c.synthLayer);
        EffectsPopup popup (*rig.p, {});

        const auto what = juce::String (c.setName) + " (focus " + juce::String (c.fxFocus) + ")";
        EXPECT_EQ (popup.setName, juce::String (c.setName)) << what;
        EXPECT_EQ (popup.focusBox.getSelectedItemIndex(), c.fxFocus <= 3 ? c.fxFocus : -1) << what;
        auto& mod1 = column (popup, "MOD 1");
        EXPECT_FLOAT_EQ ((float) mod1.knobs[0]->getValue(), 1.0f + (float) c.set) << what;
        EXPECT_TRUE (mod1.onButton.getToggleState()) << what;
        EXPECT_NEAR (column (popup, "DELAY").knobs[2]->getValue(), 0.1 * c.set, 1e-6) << what;
        // The reverb column always edits the global reverb.
        EXPECT_NEAR (column (popup, "REVERB (GLOBAL)").knobs[0]->getValue(), 0.77, 1e-6) << what;
    }
}

TEST (EffectsPopup, SyncShowsDivisionForTheSetTheKnobsEdit)
{
    Rig rig;
    rig.p->fxFocus.store (2);
    rig.p->focusedLayer[1].store (0);
    EffectsPopup popup (*rig.p, {});
    auto& mod1 = column (popup, "MOD 1");
    ASSERT_NE (mod1.divisionKnob, nullptr);
    EXPECT_EQ (mod1.divisionKnob->getBounds(), mod1.knobs[0]->getBounds());
    EXPECT_TRUE (mod1.knobs[0]->isVisible());
    EXPECT_FALSE (mod1.divisionKnob->isVisible());

    // The piano layer focus moves elsewhere while the popup stays on piano A's set,
    // whose MOD 1 is not synced: the rate knob stays.
    rig.set ("mod1Sync_pB", 1.0f);
    rig.p->focusedLayer[1].store (1);
    popup.tick();
    EXPECT_TRUE (mod1.knobs[0]->isVisible());
    EXPECT_FALSE (mod1.divisionKnob->isVisible());

    rig.set ("mod1Sync_pA", 1.0f);
    popup.tick();
    EXPECT_FALSE (mod1.knobs[0]->isVisible());
    EXPECT_TRUE (mod1.divisionKnob->isVisible());

    rig.set ("mod1Sync_pA", 0.0f);
    popup.tick();
    EXPECT_TRUE (mod1.knobs[0]->isVisible());

    // The delay's sync works the same way; units without sync have no division knob.
    rig.set ("dlySync_pA", 1.0f);
    popup.tick();
    EXPECT_TRUE (column (popup, "DELAY").divisionKnob->isVisible());
    EXPECT_EQ (column (popup, "MOD 2").divisionKnob, nullptr);
}

TEST (EffectsPopup, ItsFocusBoxMovesTheFocusAndRebuilds)
{
    Rig rig;
    markSets (rig, 1);
    std::vector<int> asked;
    EffectsPopup popup (*rig.p, [&] (int i)
    {
        asked.push_back (i);
        rig.p->fxFocus.exchange (juce::jlimit (0, 3, i));
    });
    EXPECT_EQ (popup.setName, juce::String ("Global"));

    popup.focusBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (asked, std::vector<int> { 1 });
    EXPECT_EQ (rig.p->fxFocus.load(), 1);
    EXPECT_EQ (popup.setName, juce::String ("Organ"));
    EXPECT_FLOAT_EQ ((float) column (popup, "MOD 1").knobs[0]->getValue(), 2.0f);
    // The rebuilt knob writes the organ set's parameter.
    column (popup, "MOD 1").knobs[0]->setValue (5.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.get ("mod1Rate_org"), 5.0f);
    EXPECT_FLOAT_EQ (rig.get ("mod1Rate"), 1.0f);
}

TEST (EffectsPopup, ColumnsSitWhereTheirUnitsNeedThem)
{
    Rig rig;
    EffectsPopup popup (*rig.p, {});
    ASSERT_EQ (popup.columns.size(), 6u);
    EXPECT_EQ (popup.getWidth(), 1020);
    EXPECT_EQ (popup.getHeight(), 258);

    // AMP SIM has no switch: its type box spans the column.
    auto& amp = column (popup, "AMP SIM");
    EXPECT_EQ (amp.typeBox.getBounds(), juce::Rectangle<int> (690, 62, 150, 22));
    EXPECT_EQ (amp.onButton.getParentComponent(), nullptr);
    EXPECT_EQ (column (popup, "MOD 1").typeBox.getBounds(), juce::Rectangle<int> (74, 62, 86, 22));
    EXPECT_EQ (column (popup, "DELAY").extraButton.getButtonText(), juce::String ("Ping-pong"));
    EXPECT_EQ (column (popup, "COMP").extraButton.getButtonText(), juce::String ("Fast"));
    EXPECT_EQ (column (popup, "DELAY").knobs[2]->getBounds(), juce::Rectangle<int> (450, 114, 50, 100));

    EXPECT_EQ (popup.titles, (std::vector<juce::String> { "MOD 1", "MOD 2", "DELAY", "COMP", "AMP SIM", "REVERB (GLOBAL)" }));
    juce::StringArray focusItems, delayCaptions;
    for (int i = 0; i < popup.focusBox.getNumItems(); ++i)
        focusItems.add (juce::String (popup.focusBox.getItemId (i)) + " " + popup.focusBox.getItemText (i));
    EXPECT_EQ (focusItems.joinIntoString ("|"),
               juce::String ("1 Global (whole mix)|2 Organ|3 Piano (focused layer)|4 Synth (focused layer)"));
    EXPECT_EQ (popup.focusLabel.getText(), juce::String ("FX FOCUS"));
    EXPECT_EQ (popup.focusLabel.getBounds(), juce::Rectangle<int> (10, 6, 70, 22));
    EXPECT_EQ (popup.focusBox.getBounds(), juce::Rectangle<int> (80, 6, 220, 22));
    for (const auto& label : column (popup, "DELAY").labels)
        delayCaptions.add (label->getText());
    EXPECT_EQ (delayCaptions.joinIntoString ("|"), juce::String ("TIME|FEEDBACK|DRY/WET"));
    EXPECT_EQ (column (popup, "DELAY").labels[1]->getBounds(), juce::Rectangle<int> (400, 98, 50, 14));
    EXPECT_EQ (column (popup, "DELAY").onButton.getBounds(), juce::Rectangle<int> (350, 62, 60, 22));
    EXPECT_EQ (column (popup, "DELAY").syncButton.getBounds(), juce::Rectangle<int> (350, 224, 150, 22));
    EXPECT_EQ (column (popup, "DELAY").syncButton.getButtonText(), juce::String ("Sync to master clock"));

    auto& reverb = column (popup, "REVERB (GLOBAL)");
    EXPECT_EQ (reverb.toneBox.getBounds(), juce::Rectangle<int> (860, 224, 150, 22));
    auto* tone = dynamic_cast<juce::AudioParameterChoice*> (rig.p->apvts.getParameter ("revTone"));
    ASSERT_NE (tone, nullptr);
    EXPECT_EQ (reverb.toneBox.getNumItems(), tone->choices.size());
    EXPECT_EQ (reverb.toneBox.getSelectedItemIndex(), tone->getIndex());
}
