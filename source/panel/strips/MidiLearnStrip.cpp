// The MIDI-learn strip: text, key, blinking, the assignment menu and its actions.
#include "panel/strips/MidiLearnStrip.h"

#include "panel/hw/Fonts.h"
#include "panel/hw/StripLook.h"

namespace
{
namespace look = hw::strip;

constexpr int kKeyWidth = 104;
constexpr int kTextGap = 10; // between the text and the key
// Length of one half of the blink, so a full cycle takes 800 ms. The 125 ms poll is short enough
// to catch both halves.
constexpr juce::uint32 kBlinkMs = 400;
// One entry for each channel and controller, at channel * 128 + cc with the channel counted from
// 0: channel 1, controller 7 is entry 135. An entry of -1 is free.
constexpr int kMapSize = 16 * 128;

juce::String parameterName (const CorradoProcessor& p, int index)
{
    // An index outside the list gives an empty name, so an assignment to an unknown parameter can
    // still be listed and forgotten.
    return juce::isPositiveAndBelow (index, p.paramList.size()) ? p.paramList[index]->getName (64) : juce::String();
}

bool isPopupClick (const juce::ModifierKeys& mods)
{
    // Tests the raw flags so that Ctrl-click opens the menu on every platform; JUCE's own
    // isPopupMenu counts Ctrl only on macOS.
    return (mods.getRawFlags() & (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier)) != 0;
}
} // namespace

// The item ids carry positions in state.assignments, so the result has to be handled with the same
// state the menu was built from.
juce::PopupMenu buildLearnMenu (const CorradoProcessor& p, const LearnMenuState& state)
{
    juce::PopupMenu menu;
    menu.addItem (learnmenu::toggleLearn, state.learning ? "Finish MIDI Learn" : "MIDI Learn");
    if (state.target >= 0)
        for (size_t i = 0; i < state.assignments.size(); ++i)
            if (const auto& a = state.assignments[i]; a.paramIndex == state.target)
                menu.addItem (learnmenu::forgetTargetBase + (int) i,
                              "Forget " + parameterName (p, a.paramIndex) + " (CC " + juce::String (a.cc) + ")");
    menu.addSeparator();
    if (state.assignments.empty())
    {
        menu.addItem (learnmenu::noControls, "No controls assigned yet", false);
        return menu;
    }
    juce::PopupMenu each;
    for (size_t i = 0; i < state.assignments.size(); ++i)
    {
        const auto& a = state.assignments[i];
        // Channels are stored from 0 and shown from 1: channel 1, controller 7 reads "CC 7 (ch
        // 2)".
        each.addItem (learnmenu::forgetOneBase + (int) i,
                      "CC " + juce::String (a.cc) + " (ch " + juce::String (a.channel + 1) + ")" + juce::String::fromUTF8 (" \xe2\x86\x92 ")
                          + parameterName (p, a.paramIndex) + (a.button ? "  [button]" : ""));
    }
    menu.addSubMenu ("Forget a control (" + juce::String ((int) state.assignments.size()) + " assigned)", each);
    menu.addItem (learnmenu::forgetAll, "Forget All");
    return menu;
}

void forgetAllAssignments (CorradoProcessor& p)
{
    for (int i = 0; i < kMapSize; ++i)
        p.ccMap[(size_t) i].exchange (-1);
    // Saved once, after the whole map has been cleared.
    p.saveMidiMap();
}

// Returns true only for "Forget All" with something assigned, and has then changed nothing: the
// caller must ask the user and call forgetAllAssignments itself. Other choices are carried out and
// saved here.
bool handleLearnMenuResult (CorradoProcessor& p, const LearnMenuState& state, int id)
{
    const auto save = [&p] { p.saveMidiMap(); };
    if (id == learnmenu::forgetAll)
        return ! state.assignments.empty();

    const auto position = [&] (int base) { return juce::isPositiveAndBelow (id - base, (int) state.assignments.size()) ? id - base : -1; };
    // Ids from forgetOneBase up are not tried as target ids, so that base has to lie above the ids
    // used for the target items.
    if (id >= learnmenu::forgetOneBase)
    {
        if (const int i = position (learnmenu::forgetOneBase); i >= 0)
        {
            const auto& a = state.assignments[(size_t) i];
            // These limits keep the index within 0..2047.
            if (a.channel >= 0 && a.channel < 16 && a.cc >= 0 && a.cc <= 127)
            {
                p.ccMap[(size_t) (a.channel * 128 + a.cc)].exchange (-1);
                save();
            }
        }
    }
    else if (id >= learnmenu::forgetTargetBase && position (learnmenu::forgetTargetBase) >= 0 && state.target >= 0)
    {
        // Every controller learned to the captured parameter, button or not.
        for (int i = 0; i < kMapSize; ++i)
        {
            auto& entry = p.ccMap[(size_t) i];
            // The parameter is the entry divided by 2, so 24 and 25 both belong to parameter 12.
            // The v >= 0 test matters: -1 / 2 is 0 in C++, and a free entry would pass for
            // parameter 0.
            if (const int v = entry.load(); v >= 0 && v / 2 == state.target)
                entry.exchange (-1);
        }
        save();
    }
    return false;
}

MidiLearnStrip::MidiLearnStrip (CorradoProcessor& p) : processor (p)
{
    setTooltip ("MIDI LEARN: click, touch a control on screen, then move a knob or press a button on your controller. "
                "Touch the next control, or click again to finish. Right-click: assigned controls.");
    startTimer (125);
}

MidiLearnStrip::~MidiLearnStrip() = default;

juce::Rectangle<int> MidiLearnStrip::keyArea() const
{
    // The key keeps to the right edge; a strip narrower than 104 px is all key. Painting and mouse
    // handling share this area.
    const int w = juce::jmin (getWidth(), kKeyWidth);
    return { getWidth() - w, 0, w, getHeight() };
}

// Learning takes precedence, then the idleText callback if one is set, then the count, which is
// left blank at zero. Both tick and paint call this, so the comparison and the drawing use the
// same rules.
juce::String MidiLearnStrip::currentText() const
{
    if (processor.learnMode.load())
        return processor.learnStatus;
    if (idleText)
        return idleText();
    const int n = (int) processor.getMidiAssignments().size();
    if (n == 0)
        return {};
    return juce::String (n) + (n == 1 ? " control" : " controls") + " on your MIDI controller";
}

void MidiLearnStrip::mouseMove (const juce::MouseEvent& e)
{
    const bool over = keyArea().contains (e.getPosition());
    setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (over != hover)
    {
        hover = over;
        repaint();
    }
}

void MidiLearnStrip::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void MidiLearnStrip::toggleLearn()
{
    processor.setMidiLearn (! processor.learnMode.load());
    repaint();
}

void MidiLearnStrip::mouseDown (const juce::MouseEvent& e)
{
    // The text beside the key reacts to neither kind of click.
    if (! keyArea().contains (e.getPosition()))
        return;
    if (isPopupClick (e.mods))
        showMenu();
    else
        toggleLearn();
}

void MidiLearnStrip::showMenu()
{
    // A snapshot, copied into the callback: if the map changes while the menu is open, the chosen
    // id still means the assignment the user saw.
    LearnMenuState state;
    state.learning = processor.learnMode.load();
    state.target = processor.learnTarget;
    state.assignments = processor.getMidiAssignments();
    const auto menu = buildLearnMenu (processor, state);
    juce::Component::SafePointer<MidiLearnStrip> safe (this);
    seams.showMenu (menu, juce::PopupMenu::Options().withTargetComponent (this), [safe, state] (int id)
    {
        // An id of 0 means the menu was dismissed. The strip may also have been deleted in the
        // meantime.
        if (safe == nullptr || id == 0)
            return;
        if (id == learnmenu::toggleLearn)
            safe->toggleLearn();
        else if (handleLearnMenuResult (safe->processor, state, id))
            safe->confirmForgetAll();
        else
            safe->repaint();
    });
}

void MidiLearnStrip::confirmForgetAll()
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle ("Forget all MIDI assignments?")
                             .withMessage ("Your controller's knobs and buttons will no longer change Tavolin's controls.")
                             .withButton ("Forget All")
                             .withButton ("Cancel")
                             .withAssociatedComponent (this);
    juce::Component::SafePointer<MidiLearnStrip> safe (this);
    seams.showMessageBox (options, [safe] (int result)
    {
        // The first button reports 1; "Cancel" and closing the box report 0.
        if (safe == nullptr || result != 1)
            return;
        // Clears the map as it stands at the answer, not the snapshot from the menu.
        forgetAllAssignments (safe->processor);
        safe->repaint();
    });
}

void MidiLearnStrip::tick()
{
    const bool learning = processor.learnMode.load();
    const auto text = currentText();
    // At 1000 ms the quotient is 2, even, and the LED is lit; at 1300 ms it is 3, odd, and the LED
    // is dark. Outside learning the phase stays false, so an idle strip is not repainted for
    // blinking.
    const bool phase = learning && (seams.now() / kBlinkMs) % 2u == 1u;
    if (learning != shownLearning || text != shownText || phase != blinkPhase)
    {
        shownLearning = learning;
        shownText = text;
        blinkPhase = phase;
        repaint();
    }
}

void MidiLearnStrip::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const bool learning = processor.learnMode.load();

    g.setColour (learning ? look::learning : textColour);
    const auto text = currentText();
    g.setFont (fonts::covering (look::font (11.5f, learning), text));
    // A long text is squeezed to no less than 75 % of its width on one line before it is
    // shortened.
    g.drawFittedText (text, 0, 0, juce::jmax (W - kKeyWidth - kTextGap, 0), H, juce::Justification::centredRight, 1, 0.75f);

    const auto r = look::keyFrame (keyArea());
    look::drawKey (g, r, 4.0f, hover ? look::faceHi : look::face);
    const juce::Point<float> led (r.getX() + 11.0f, r.getY() + r.getHeight() / 2.0f);
    // Uses the phase stored by tick, so a repaint for another reason, such as hover, does not
    // disturb the blinking.
    if (learning && ! blinkPhase)
        look::drawLed (g, led, look::lit, 0x59 / 255.0f);
    else
        look::drawLed (g, led, look::lit.withMultipliedBrightness (0.25f).withMultipliedSaturation (0.4f), 0.0f);

    g.setColour (look::ink);
    g.setFont (look::font (11.5f));
    g.drawText ("MIDI LEARN", juce::Rectangle<float> (r.getX() + 20.0f, r.getY(), juce::jmax (r.getWidth() - 20.0f, 0.0f), r.getHeight()),
                juce::Justification::centredLeft, true);
}
