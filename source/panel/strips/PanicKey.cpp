// The panic key: the request and its drawing.
#include "panel/strips/PanicKey.h"

#include "panel/hw/StripLook.h"
#include "processor/PluginProcessor.h"

namespace look = hw::strip;

PanicKey::PanicKey (CorradoProcessor& p) : processor (p)
{
    setTooltip ("Panic: stops every note and lifts the pedals at once (a stuck note, a runaway arpeggio). The drone pad keeps playing.");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

PanicKey::~PanicKey() = default;

void PanicKey::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void PanicKey::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

// The press itself makes the request; the release only changes the drawing. Holding the key down
// therefore sends nothing more.
void PanicKey::mouseDown (const juce::MouseEvent&)
{
    // Channel 0 releases the on-screen keys on every channel.
    processor.keyboardState.allNotesOff (0);
    // This only sets a flag for the audio thread. Pressing again before the flag is taken leaves
    // it true, so those presses merge into one request.
    processor.panicRequested.exchange (true);
    pressed = true;
    repaint();
}

// JUCE sends the release to the component that took the press even when the pointer has left it,
// so the key does not stay lit after a drag away.
void PanicKey::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

void PanicKey::paint (juce::Graphics& g)
{
    const auto frame = look::keyFrame (getLocalBounds());
    // Pressed wins over hover, since the pointer is normally over the key during a press.
    look::drawKey (g, frame, 4.0f, pressed ? look::lit : hover ? look::faceHi : look::face);
    g.setColour (pressed ? juce::Colours::black : look::ink);
    g.setFont (look::font (11.0f));
    g.drawText ("PANIC", frame, juce::Justification::centred, false);
}
