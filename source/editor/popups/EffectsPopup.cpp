// The effects editor: its columns, their binding to the focused effect set, and painting.
#include "editor/popups/EffectsPopup.h"

#include "editor/look/CorradoLookAndFeel.h"

namespace
{
// The six columns that build() makes fill the 1020 pixels the constructor sets (6 x 170).
constexpr int columnPitch = 170; // columns are 150 wide, 170 apart
constexpr int columnWidth = 150;

// A null parameter fails the cast like any parameter that is not a choice, and the box then stays
// empty. Item ids start at 1 because a ComboBox keeps 0 for "nothing selected".
void addChoices (juce::ComboBox& box, juce::RangedAudioParameter* parameter)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        box.addItemList (choice->choices, 1);
}

// An attachment to the parameter, or none when the tree has no such id (the framework's
// attachment would dereference the missing parameter).
template <typename Attachment, typename Control>
std::unique_ptr<Attachment> attach (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, Control& control)
{
    if (apvts.getParameter (id) == nullptr)
        return nullptr;
    return std::make_unique<Attachment> (apvts, id, control);
}
} // namespace

EffectsPopup::EffectsPopup (CorradoProcessor& p, std::function<void (int)> focusChanged)
    : processor (p), onFocus (std::move (focusChanged)), apvts (p.apvts)
{
    // The order of the items is the meaning of fxFocus: index 0 is the global set, 1 the organ, 2
    // the piano, 3 the synth. build() tests the same numbers.
    focusBox.addItem ("Global (whole mix)", 1);
    focusBox.addItem ("Organ", 2);
    focusBox.addItem ("Piano (focused layer)", 3);
    focusBox.addItem ("Synth (focused layer)", 4);
    const int focus = processor.fxFocus.load();
    // A focus outside 0..3 leaves the box without a selection.
    if (focus >= 0 && focus <= 3)
        focusBox.setSelectedItemIndex (focus, juce::dontSendNotification);
    focusBox.onChange = [this]
    {
        // The callback has to come before build(), which reads the focus back from the processor.
        // In the other order the columns would be bound to the set just left.
        if (onFocus)
            onFocus (focusBox.getSelectedItemIndex());
        build();
    };
    addAndMakeVisible (focusBox);

    focusLabel.setText ("FX FOCUS", juce::dontSendNotification);
    focusLabel.setFont (look::font (11.0f, true));
    addAndMakeVisible (focusLabel);

    build();
    setSize (1020, 258);
    tick();
    startTimer (100);
}

EffectsPopup::~EffectsPopup()
{
    stopTimer();
}

void EffectsPopup::build()
{
    // Deleting a Col deletes its controls, and a juce component leaves its parent when it is
    // deleted, so the old columns need no separate removal.
    columns.clear();
    titles.clear();

    // A nullptr stands for a control the unit does not have. The ids are base ids: column() passes
    // each through focusedId, so the same calls serve whichever set is in focus.
    column ("MOD 1", "mod1On", "mod1Type", nullptr, { { "mod1Rate", "RATE" }, { "mod1Amt", "AMOUNT" } }, "mod1Sync", "mod1Div");
    column ("MOD 2", "mod2On", "mod2Type", nullptr, { { "mod2Rate", "RATE" }, { "mod2Amt", "AMOUNT" } }, nullptr, nullptr);
    column ("DELAY", "dlyOn", nullptr, "dlyPing", { { "dlyTime", "TIME" }, { "dlyFb", "FEEDBACK" }, { "dlyMix", "DRY/WET" } }, "dlySync", "dlyDiv");
    column ("COMP", "compOn", nullptr, "compFast", { { "compAmt", "AMOUNT" } }, nullptr, nullptr);
    column ("AMP SIM", nullptr, "ampType", nullptr, { { "ampDrive", "DRIVE" } }, nullptr, nullptr);
    column ("REVERB (GLOBAL)", "revOn", "revType", nullptr, { { "revmix", "AMOUNT" }, { "revsize", "SIZE" } }, nullptr, nullptr);

    // The reverb's tone belongs to the global reverb whatever the focus.
    auto& reverb = *columns.back();
    addChoices (reverb.toneBox, apvts.getParameter ("revTone"));
    // This relies on the reverb being the last column added: 6 * 170 - 160 = 860, the same left
    // edge column() worked out for it as 170 * 5 + 10.
    reverb.toneBox.setBounds ((int) columns.size() * columnPitch - 160, 224, columnWidth, 22);
    addAndMakeVisible (reverb.toneBox);
    reverb.toneAttachment = attach<ComboBoxAttachment> (apvts, "revTone", reverb.toneBox);

    const int focus = processor.fxFocus.load();
    // The set number serves only the "Editing:" text; the controls get their ids from focusedId.
    // The piano layers start at 2 and the synth layers at 4, so synth layer index 1 gives 5. An
    // unknown focus is named as set 0.
    int set = 0;
    if (focus == 1)
        set = 1;
    else if (focus == 2)
        set = 2 + processor.focusedLayer[1].load();
    else if (focus == 3)
        set = 4 + processor.focusedLayer[2].load();
    setName = CorradoProcessor::fxSetName (juce::jlimit (0, 6, set));

    // A synced unit has two knobs in the same place, both just made visible. Choosing one here
    // avoids showing them on top of each other until the next poll.
    tick();
    repaint();
}

void EffectsPopup::styleKnob (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 16);
    knob.setColour (juce::Slider::rotarySliderFillColourId, CorradoLookAndFeel::accent);
}

// Appends one unit to the right of those already there. Child positions are fixed here and not in
// resized(), so they depend on the order of the calls in build().
void EffectsPopup::column (const char* title, const char* onId, const char* typeId, const char* extraId,
                           std::initializer_list<Knob> knobs, const char* syncId, const char* divisionId)
{
    // Read before the push_back, so the size is the index of the new column: the third one starts
    // at 170 * 2 + 10 = 350.
    const int x0 = columnPitch * (int) columns.size() + 10;
    columns.push_back (std::make_unique<Col>());
    titles.push_back (title);
    auto& col = *columns.back();

    if (onId != nullptr)
    {
        col.onButton.setBounds (x0, 62, 60, 22);
        addAndMakeVisible (col.onButton);
        col.onAttachment = attach<ButtonAttachment> (apvts, processor.focusedId (onId), col.onButton);
    }
    if (typeId != nullptr)
    {
        const auto id = processor.focusedId (typeId);
        // The choices go in before the attachment is made, because the attachment selects the
        // current item by its place among the items present.
        addChoices (col.typeBox, apvts.getParameter (id));
        col.typeBox.setBounds (onId != nullptr ? juce::Rectangle<int> (x0 + 64, 62, 86, 22)
                                               : juce::Rectangle<int> (x0, 62, columnWidth, 22));
        addAndMakeVisible (col.typeBox);
        col.typeAttachment = attach<ComboBoxAttachment> (apvts, id, col.typeBox);
    }
    if (extraId != nullptr)
    {
        // The button takes the same rectangle as a type box beside an "On" button, so a unit may
        // have a type or an extra switch, not both. Every id but "dlyPing" gets the text "Fast".
        col.extraButton.setButtonText (juce::String (extraId) == "dlyPing" ? "Ping-pong" : "Fast");
        col.extraButton.setBounds (x0 + 64, 62, 86, 22);
        addAndMakeVisible (col.extraButton);
        col.extraAttachment = attach<ButtonAttachment> (apvts, processor.focusedId (extraId), col.extraButton);
    }

    int i = 0;
    for (const auto& k : knobs)
    {
        // Knobs are 50 wide, so a column of 150 holds three at most.
        const int x = x0 + 50 * i;
        auto label = std::make_unique<juce::Label> (juce::String(), k.caption);
        label->setJustificationType (juce::Justification::centred);
        label->setFont (look::font (10.5f, true));
        label->setColour (juce::Label::textColourId, CorradoLookAndFeel::textDim);
        label->setBounds (x, 98, 50, 14);
        addAndMakeVisible (*label);
        col.labels.push_back (std::move (label));

        auto knob = std::make_unique<juce::Slider>();
        styleKnob (*knob);
        knob->setBounds (x, 114, 50, 100);
        addAndMakeVisible (*knob);
        // The attachment keeps a reference to the slider. Moving the unique_ptr into the vector
        // afterwards does not move the slider itself, so the reference stays good.
        col.knobAttachments.push_back (attach<SliderAttachment> (apvts, processor.focusedId (k.id), *knob));
        col.knobs.push_back (std::move (knob));

        // The first knob shares its place with the division knob, and tick() shows one of the two.
        // syncId and divisionId are passed together or not at all.
        if (i == 0 && syncId != nullptr)
        {
            col.syncId = syncId;
            col.boundSyncId = processor.focusedId (syncId);
            col.syncButton.setBounds (x0, 224, columnWidth, 22);
            addAndMakeVisible (col.syncButton);
            col.syncAttachment = attach<ButtonAttachment> (apvts, col.boundSyncId, col.syncButton);
            col.divisionKnob = std::make_unique<juce::Slider>();
            styleKnob (*col.divisionKnob);
            col.divisionKnob->setBounds (x, 114, 50, 100);
            addAndMakeVisible (*col.divisionKnob);
            col.divisionAttachment = attach<SliderAttachment> (apvts, processor.focusedId (divisionId), *col.divisionKnob);
        }
        ++i;
    }
}

void EffectsPopup::tick()
{
    for (auto& col : columns)
    {
        if (col->syncId.isEmpty() || col->divisionKnob == nullptr || col->knobs.empty())
            continue;
        // The switch of the set these knobs edit, which may no longer be the focused one.
        const auto* sync = apvts.getRawParameterValue (col->boundSyncId);
        // A switch parameter that does not exist counts as off, which leaves the free-running knob
        // in view.
        const bool synced = sync != nullptr && sync->load() > 0.5f;
        col->knobs.front()->setVisible (! synced);
        col->divisionKnob->setVisible (synced);
    }
}

void EffectsPopup::resized()
{
    focusLabel.setBounds (10, 6, 70, 22);
    focusBox.setBounds (80, 6, 220, 22);
}

void EffectsPopup::paint (juce::Graphics& g)
{
    g.setColour (CorradoLookAndFeel::textDim);
    g.setFont (look::font (11.0f, false));
    g.drawText ("Editing: " + setName, juce::Rectangle<int> (310, 6, 700, 22), juce::Justification::centredLeft, false);

    for (int i = 0; i < (int) titles.size(); ++i)
    {
        g.setColour (CorradoLookAndFeel::accent);
        g.setFont (look::font (12.0f, true));
        g.drawText (titles[(size_t) i], juce::Rectangle<int> (columnPitch * i + 10, 40, columnWidth, 18),
                    juce::Justification::centredLeft, false);
        // A line stands left of each column but the first. At the height of 258 it runs from 42 to
        // 250; the height test keeps the rectangle from getting a zero or negative height.
        if (i >= 1 && getHeight() - 8 > 42)
        {
            g.setColour (CorradoLookAndFeel::panelEdge);
            g.fillRect (columnPitch * i, 42, 1, getHeight() - 50);
        }
    }
}
