// Creating the flat controls and binding each to the parameter of the focused layer or
// effect set; re-binding them when the focus moves.
#include "editor/CorradoEditor.h"

#include "editor/EditorTables.h"
#include "editor/look/FlatColours.h"
#include "editor/look/Texts.h"
#include "panel/hw/HwLedList.h"
#include "panel/stage/VavovPanel.h"
#include "processor/PluginProcessor.h"

using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

namespace
{
// A re-bind function: lets go of the old parameter, then follows the one named, if the
// tree has it.
template <typename Attachment, typename Control>
std::function<void (const juce::String&)> attacher (CorradoProcessor& p, std::unique_ptr<Attachment>& attachment,
                                                    Control& control)
{
    // Everything is captured by reference and the function may be kept in rebinders, so the
    // control and its attachment must stay at the same address for as long as it can be called.
    // Members of the editor do.
    return [&p, &attachment, &control] (const juce::String& fullId)
    {
        // The old attachment must go before the new one is made: a new attachment sets the control
        // to its parameter's value, and an old one still listening would write that value into the
        // parameter being left.
        attachment.reset();
        if (p.apvts.getParameter (fullId) != nullptr)
            attachment = std::make_unique<Attachment> (p.apvts, fullId, control);
    };
}
} // namespace

// The base id is what gets stored, not the focused one, so refocusControls can work out the full
// id afresh on each focus change. An id that belongs to no layered section is bound once here and
// never again.
void CorradoEditor::bindAndKeep (const juce::String& id, std::function<void (const juce::String&)> rebind)
{
    // The first binding is made by the same function as every later one.
    rebind (processorRef.focusedId (id));
    if (CorradoProcessor::layeredSection (id) >= 0)
        rebinders.emplace_back (id, std::move (rebind));
}

void CorradoEditor::setupLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setFont (look::font (11.0f, true));
    label.getProperties().set ("dim", true);
    // Clicks on a caption reach what lies behind it.
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

// The slider is styled first, then bound, then captioned. The caption comes from setupLabel like
// any other, with only its alignment changed afterwards.
void CorradoEditor::setupKnob (Knob& knob, const juce::String& id, const juce::String& caption, int tint)
{
    knob.slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 16);
    knob.slider.getProperties().set ("tint", tint);
    knob.slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (knob.slider);

    // This does the work of attacher and also keeps the slider's paramId property and its reset
    // value in step with the parameter. It holds a reference to the knob, which therefore must not
    // move.
    auto rebind = [this, &knob] (const juce::String& fullId)
    {
        knob.attachment.reset();
        auto* parameter = processorRef.apvts.getParameter (fullId);
        if (parameter == nullptr)
        {
            // Nothing to edit: no parameter to name, no default to return to.
            knob.slider.getProperties().remove ("paramId");
            knob.slider.setDoubleClickReturnValue (false, 0.0);
            return;
        }
        knob.attachment = std::make_unique<SliderAttachment> (processorRef.apvts, fullId, knob.slider);
        knob.slider.getProperties().set ("paramId", fullId);
        // The parameter gives its default as 0 to 1, while the slider works in the parameter's own
        // units. On a linear range of 0 to 10, a default of 0.5 becomes 5.
        const double defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
        // Set again on every re-bind, as the default belongs to the parameter now followed. An
        // Alt-click resets the knob as well as a double-click.
        knob.slider.setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys::altModifier);
    };
    bindAndKeep (id, std::move (rebind));

    setupLabel (knob.caption, caption);
    // Must follow setupLabel, which aligns the text to the left.
    knob.caption.setJustificationType (juce::Justification::centred);
}

void CorradoEditor::setupToggle (Toggle& toggle, const juce::String& id, const juce::String& caption)
{
    toggle.button.setButtonText (caption);
    addAndMakeVisible (toggle.button);

    bindAndKeep (id, attacher (processorRef, toggle.attachment, toggle.button));
}

// Item ids start at 1 because a combo box keeps 0 for "nothing selected". The list is filled only
// if the base id itself names a choice parameter.
void CorradoEditor::setupCombo (Combo& combo, const juce::String& id, const juce::String& caption)
{
    // The layers of a choice share its choices, so the base id's list serves every layer.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processorRef.apvts.getParameter (id)))
        combo.box.addItemList (choice->choices, 1);
    addAndMakeVisible (combo.box);

    // The items must be in the box by now: the attachment selects the one for the current value as
    // soon as it is made, and an empty box has nothing to select.
    bindAndKeep (id, attacher (processorRef, combo.attachment, combo.box));

    setupLabel (combo.caption, caption);
}

void CorradoEditor::buildDrawbars()
{
    for (int i = 0; i < 9; ++i)
    {
        // Ids count from 1 while the footage and cap tables count from 0, so i = 0 is db1 and i =
        // 8 is db9.
        const juce::String base = "db" + juce::String (i + 1);
        auto bar = std::make_unique<Drawbar> (texts::footage (i), juce::Colour (flatcolours::drawbarCaps[i]));
        // The re-bind function outlives the local pointer, so it captures the bar's plain address.
        // That stays valid when ownership moves into drawbars and when the vector grows, since
        // only the pointers move.
        Drawbar* raw = bar.get();
        auto rebind = [this, raw] (const juce::String& fullId)
        {
            if (auto* parameter = processorRef.apvts.getParameter (fullId))
                raw->rebind (*parameter);
            else
                raw->attachment.reset();
        };
        bindAndKeep (base, std::move (rebind));
        // The cap brightens under the mouse.
        raw->setRepaintsOnMouseActivity (true);
        drawbars.push_back (std::move (bar));
        addAndMakeVisible (*raw);
    }
}

void CorradoEditor::buildFlatControls()
{
    using editortables::Kind;
    // Row order is also the order in which the controls become children of the window and their
    // functions enter rebinders.
    for (const auto& row : editortables::flatControls())
    {
        switch (row.kind)
        {
            case Kind::knob:
            {
                // The row holds a pointer to a member, which picks the knob out of this particular
                // editor.
                auto& knob = this->*row.knob;
                setupKnob (knob, row.id, row.caption, row.tint);
                if (row.tooltip != nullptr)
                    knob.slider.setTooltip (row.tooltip);
                break;
            }
            case Kind::toggle:
            {
                auto& toggle = this->*row.toggle;
                setupToggle (toggle, row.id, row.caption);
                // A negative tint means none: the property is then left unset rather than stored
                // as a negative number.
                if (row.tint >= 0)
                    toggle.button.getProperties().set ("tint", row.tint);
                if (row.tooltip != nullptr)
                    toggle.button.setTooltip (row.tooltip);
                break;
            }
            case Kind::combo:
            {
                auto& combo = this->*row.combo;
                setupCombo (combo, row.id, row.caption);
                if (row.tint >= 0)
                    combo.box.getProperties().set ("tint", row.tint);
                break;
            }
            case Kind::label:
                setupLabel (this->*row.label, row.caption);
                break;
            case Kind::drawbars:
                buildDrawbars();
                break;
            case Kind::tapKey:
                addAndMakeVisible (tapButton);
                // The tap key has no parameter attachment; each click goes straight to the
                // processor.
                tapButton.onClick = [this] { processorRef.tapTempo(); };
                tapButton.setTooltip (row.tooltip);
                break;
            case Kind::controllersKey:
                addAndMakeVisible (controllersButton);
                controllersButton.setTooltip (row.tooltip);
                // The bounds are read at the click, not now, because the button has not been laid
                // out yet.
                controllersButton.onClick = [this] { showSynthControllers (controllersButton.getBounds()); };
                break;
            case Kind::splitNote:
                // The constructor already gave this box its split parameter, so it only needs
                // showing.
                addAndMakeVisible (splitBox);
                break;
        }
    }
}

void CorradoEditor::refocusControls (int section)
{
    // The processor's focus must have moved before this runs, since focusedId is asked again for
    // each base id. Controls of other sections keep their attachments.
    for (auto& [base, rebind] : rebinders)
        if (CorradoProcessor::layeredSection (base) == section)
            rebind (processorRef.focusedId (base));

    if (panel != nullptr)
    {
        // The panel keeps its own list of base ids and functions, handled by the same rule. The
        // flat controls above are re-bound even while the panel is up, so they already follow the
        // right layer when a flat skin returns.
        for (auto& [base, rebind] : panel->rebinders)
            if (CorradoProcessor::layeredSection (base) == section)
                rebind (processorRef.focusedId (base));
        // A list may draw from an image of its own, which a repaint of the panel leaves alone.
        for (auto* leds : panel->ledLists)
            if (leds != nullptr)
                leds->repaint();
        panel->repaint();
    }
}
