// Controller routing: its four knobs, their binding to the focused synth layer, painting.
#include "editor/popups/ControllersPopup.h"

#include "editor/look/CorradoLookAndFeel.h"

// Keeps four knobs attached to the parameters of whichever synth layer has the focus. The
// constructor sets the knobs up, binds them and starts a timer; each tick compares the focus with
// boundLayer and calls bind when they differ. The painted heading reads boundLayer too, so it
// names the layer the knobs really edit.
ControllersPopup::ControllersPopup (CorradoProcessor& p) : processor (p)
{
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        auto& s = sliders[i];
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 16);
        s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        s.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
        s.getProperties().set ("tint", 2); // the synth accent
        // Double-click or alt-click: no routing. The slider leaves it alone when 0 lies
        // outside the parameter's range.
        s.setDoubleClickReturnValue (true, 0.0);
        const auto& place = places[i];
        s.setBounds (place.x, place.y, place.w, place.h);
        addAndMakeVisible (s);
    }
    bind();
    setSize (298, 216);
    startTimer (125);
}

ControllersPopup::~ControllersPopup()
{
    stopTimer();
}

void ControllersPopup::bind()
{
    boundLayer = juce::jlimit (0, 2, processor.focusedLayer[2].load());
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        // The old attachment must go before the new one is built. Otherwise it would still be
        // listening when the new one sets the slider, and would write that value into the previous
        // layer's parameter.
        attachments[i].reset();
        const auto id = processor.focusedId (places[i].id);
        if (processor.apvts.getParameter (id) != nullptr)
            attachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts, id, sliders[i]);
        sliders[i].getProperties().set ("paramId", id);
    }
    repaint();
}

void ControllersPopup::tick()
{
    // Clamped just as in bind; a focus of 5 would otherwise differ from the stored 2 and re-bind
    // at each tick.
    if (juce::jlimit (0, 2, processor.focusedLayer[2].load()) != boundLayer)
        bind();
}

void ControllersPopup::paint (juce::Graphics& g)
{
    g.setColour (CorradoLookAndFeel::accent);
    g.setFont (look::font (12.0f, true));
    g.drawText ("SYNTH " + juce::String::charToString ((juce::juce_wchar) ('A' + boundLayer)),
                juce::Rectangle<int> (10, 6, 104, 18), juce::Justification::centredLeft, false);

    g.setColour (CorradoLookAndFeel::textDim);
    g.setFont (look::font (11.0f, true));
    g.drawText ("VIBRATO", juce::Rectangle<int> (104, 6, 92, 18), juce::Justification::centred, false);
    g.drawText ("FILTER", juce::Rectangle<int> (196, 6, 92, 18), juce::Justification::centred, false);
    // The captions repeat the knobs' rows from places. Their height is 86 less the 16 of the text
    // box, which centres them on the dial.
    g.drawText ("MOD WHEEL", juce::Rectangle<int> (10, 28, 94, 70), juce::Justification::centredLeft, false);
    g.drawText ("AFTERTOUCH", juce::Rectangle<int> (10, 120, 94, 70), juce::Justification::centredLeft, false);
}
