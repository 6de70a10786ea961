// The stage keyboard's drawing.
#include "panel/VavovKeyboard.h"

#include <cmath>

namespace
{
const juce::Colour lit (VavovKeyboard::litColour);

void fillVertical (juce::Graphics& g, juce::Rectangle<float> r, std::initializer_list<std::pair<double, juce::uint32>> stops)
{
    auto first = *stops.begin(), last = *(stops.end() - 1);
    juce::ColourGradient grad (juce::Colour (first.second), 0.0f, r.getY(), juce::Colour (last.second), 0.0f, r.getBottom(), false);
    for (const auto& s : stops)
        if (s.first > 0.0 && s.first < 1.0)
            grad.addColour (s.first, juce::Colour (s.second));
    g.setGradientFill (grad);
    g.fillRect (r);
}
} // namespace

VavovKeyboard::VavovKeyboard (juce::MidiKeyboardState& stateToPlay, Orientation keyOrientation)
    : juce::MidiKeyboardComponent (stateToPlay, keyOrientation), keyState (stateToPlay)
{
    // The keys are played here, so that a note ends with its key and with nothing else.
    clearKeyMappings();
}

juce::ModifierKeys VavovKeyboard::modifiersAsTheyAre()
{
#if JUCE_LINUX || JUCE_BSD
    // The X key symbols of the left and right keys of each.
    constexpr std::pair<int, int> keys[] = { { 0xffe1, juce::ModifierKeys::shiftModifier },
                                             { 0xffe2, juce::ModifierKeys::shiftModifier },
                                             { 0xffe3, juce::ModifierKeys::ctrlModifier },
                                             { 0xffe4, juce::ModifierKeys::ctrlModifier },
                                             { 0xffe9, juce::ModifierKeys::altModifier },
                                             { 0xffea, juce::ModifierKeys::altModifier } };
    int flags = 0;
    for (const auto& [key, flag] : keys)
        if (juce::KeyPress::isKeyCurrentlyDown (key))
            flags |= flag;
    return juce::ModifierKeys (flags);
#else
    return juce::ModifierKeys::getCurrentModifiersRealtime().withoutMouseButtons();
#endif
}

void VavovKeyboard::takeModifiersAsTheyAre()
{
    constexpr int keyboardFlags = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                                  | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;
    auto& record = juce::ModifierKeys::currentModifiers;
    record = record.withoutFlags (keyboardFlags).withFlags (modifiersAsTheyAre().getRawFlags());
}

namespace
{
// With Ctrl or Alt (or Command) held, a key is a shortcut.
bool shortcutHeld()
{
    const auto mods = VavovKeyboard::modifiersAsTheyAre();
    return mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown();
}
} // namespace

int VavovKeyboard::computerKeyOf (const juce::KeyPress& key)
{
    // With Shift or Caps Lock the key types its capital.
    const auto typed = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    for (int i = 0; i < computerKeyCount; ++i)
        if (typed == (juce::juce_wchar) computerKeys[i])
            return i;
    return -1;
}

bool VavovKeyboard::followKeys (Heard heard, int pressed)
{
    if (heard == Heard::keyPress)
    {
        // Only the key that went down in this very event starts its note: one held down
        // from a menu or as the keys came back does not, and neither does a key held and
        // repeating.
        if (pressed < 0)
            return false;
        const auto note = (size_t) (computerKeysFrom + pressed);
        const bool justDown = keysJustDown[(size_t) pressed];
        keysJustDown[(size_t) pressed] = false;
        if (justDown && ! keyNotes[note] && ! shortcutHeld())
        {
            keyNotes[note] = true;
            keyState.noteOn (getMidiChannel(), (int) note, 1.0f);
        }
        return keyNotes[note];
    }

    bool used = false;
    keysJustDown.reset();
    const bool shortcut = heard == Heard::keyDown && shortcutHeld();
    for (int i = 0; i < computerKeyCount; ++i)
    {
        // The key alone: whatever modifier is held with it makes no difference.
        const bool down = heard != Heard::keysGone && juce::KeyPress::isKeyCurrentlyDown ((int) computerKeys[i]);
        if (heard == Heard::keyDown)
        {
            // Its press is handed on next and starts the note; the host hears neither.
            keysJustDown[(size_t) i] = down && ! keysSeenDown[(size_t) i];
            used = used || (keysJustDown[(size_t) i] && ! shortcut);
        }
        // A key seen down stays so until it is seen up, unless the keys went elsewhere:
        // there it may go up unseen, and it starts afresh when it goes down again here.
        const bool handed = heard == Heard::keyDown || heard == Heard::keyUp;
        keysSeenDown[(size_t) i] = handed ? down : keysSeenDown[(size_t) i] && down;

        const auto note = (size_t) (computerKeysFrom + i);
        if (keyNotes[note] && ! down)
        {
            keyNotes[note] = false;
            keyState.noteOff (getMidiChannel(), (int) note, 0.0f);
            used = true;
        }
    }
    return used;
}

bool VavovKeyboard::keyStateChanged (bool isKeyDown) { return followKeys (isKeyDown ? Heard::keyDown : Heard::keyUp); }

// A key whose note sounds (it started as the key went down, or the key repeats as it is
// held) is used here; any other, a shortcut among them, goes on to the host.
bool VavovKeyboard::keyPressed (const juce::KeyPress& key) { return followKeys (Heard::keyPress, computerKeyOf (key)); }

void VavovKeyboard::focusLost (FocusChangeType)
{
    if (! keysStayWith || ! keysStayWith (juce::Component::getCurrentlyFocusedComponent()))
        releaseHeldNotes();
}

void VavovKeyboard::releaseKeysLetGo() { followKeys (Heard::look); }

void VavovKeyboard::releaseHeldNotes()
{
    followKeys (Heard::keysGone);
    // The notes the mouse holds.
    juce::MidiKeyboardComponent::focusLost (focusChangedDirectly);
}

VavovKeyboard::~VavovKeyboard() = default;

void VavovKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                                   juce::Colour lineColour, juce::Colour textColour)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (! panelLook)
    {
        juce::MidiKeyboardComponent::drawWhiteNote (note, g, area, isDown && ! litKeys, isOver, lineColour, textColour);
        if (isDown && litKeys)
        {
            g.setColour (lit.withAlpha ((juce::uint8) 0xd9));
            g.fillRect (x + 1.0f, y, juce::jmax (w - 2.0f, 0.0f), h);
        }
        return;
    }

    if (note < 0 || note >= (int) keySprites.size())
    {
        drawPanelWhiteNote (g, area, isDown, isOver);
        return;
    }
    // The panel edge's shadow is 12 px deep, however short the key.
    const auto drawn = area.withHeight (juce::jmax (h, 12.0f)).getIntersection (getLocalBounds().toFloat());
    keySprites[(size_t) note].paint (g, *this, drawn, KeyLook { x, y, w, h, isDown, isOver, litKeys },
                                     [&] (juce::Graphics& target) { drawPanelWhiteNote (target, area, isDown, isOver); });
}

void VavovKeyboard::drawPanelWhiteNote (juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver) const
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // A pressed key goes down by 4 px.
    const float bh = juce::jmax (h - (isDown ? 4.0f : 8.0f), 0.0f);
    const juce::Rectangle<float> body (x, y, w, bh);
    fillVertical (g, body, { { 0.0, 0xffd2cfc7u }, { 0.12, 0xfffbfaf6u }, { 0.7, 0xfff5f3eeu }, { 1.0, 0xffeeece6u } });

    if (isDown && litKeys)
    {
        g.setGradientFill (juce::ColourGradient (lit.withMultipliedBrightness (0.9f), 0.0f, y, lit, 0.0f, y + bh, false));
        g.fillRect (body);
    }
    else if (isDown)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x14));
        g.fillRect (body);
    }
    else if (isOver)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x40));
        g.fillRect (body);
    }

    fillVertical (g, { x, y + bh, w, juce::jmax (h - bh, 0.0f) }, { { 0.0, 0xfff0eee8u }, { 1.0, 0xffbdb9b0u } });
    if (w > 2.0f)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
        g.fillRect (x + 1.0f, std::trunc (y + bh), w - 2.0f, 1.0f);
    }

    const float edge = h - (isDown ? 4.0f : 8.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillRect (x, y, 1.0f, h);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    g.fillRect (x + 1.0f, y, 1.0f, edge);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x33));
    g.fillRect (x + w - 1.5f, y, 1.0f, edge);

    // The shadow of the panel's edge over the keys.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0x73), 0.0f, y,
                                             juce::Colours::transparentBlack, 0.0f, y + 12.0f, false));
    g.fillRect (x, y, w, 12.0f);
}

void VavovKeyboard::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                                   juce::Colour noteFillColour)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (! panelLook)
    {
        juce::MidiKeyboardComponent::drawBlackNote (note, g, area, isDown && ! litKeys, isOver, noteFillColour);
        if (isDown && litKeys)
        {
            g.setColour (lit.withMultipliedBrightness (0.85f));
            g.fillRect (x + 1.0f, y, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));
        }
        return;
    }

    // The shadows reach 1.9 px right of the key and 4.8 px below it.
    const auto reach = area.withTrimmedLeft (0.5f).withWidth (area.getWidth() + 1.4f).withHeight (area.getHeight() + 4.8f);
    const auto drawn = reach.getIntersection (getLocalBounds().toFloat());
    if (note < 0 || note >= (int) keySprites.size())
    {
        drawPanelBlackNote (g, area, isDown, isOver);
        return;
    }
    keySprites[(size_t) note].paint (g, *this, drawn, KeyLook { x, y, w, h, isDown, isOver, litKeys },
                                     [&] (juce::Graphics& target) { drawPanelBlackNote (target, area, isDown, isOver); });
}

void VavovKeyboard::drawPanelBlackNote (juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver) const
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x1a));
    const float sw = juce::jmax (w - 1.0f, 0.0f), sh = juce::jmax (h - 6.0f, 0.0f);
    g.fillRoundedRectangle (x + 2.9f, y + 10.8f, sw, sh, 2.0f);
    g.fillRoundedRectangle (x + 2.1f, y + 9.2f, sw, sh, 2.0f);
    g.fillRoundedRectangle (x + 1.3f, y + 7.6f, sw, sh, 2.0f);

    const juce::Rectangle<float> body (x + 0.5f, y, w - 1.0f, h);
    g.setColour (juce::Colour (0xff070708u));
    g.fillRoundedRectangle (body, 1.5f);

    const float f = (isDown ? 0.07f : 0.13f) * h;
    const float th = juce::jmax (h - f - 1.0f, 0.0f);
    const juce::Rectangle<float> top (x + 2.1f, y, juce::jmax (w - 4.2f, 0.0f), th);
    juce::ColourGradient topFill (juce::Colour (0xff1a1a1du), 0.0f, y, juce::Colour (0xff2e2e33u), 0.0f, y + th, false);
    topFill.addColour (0.75, juce::Colour (0xff141416u));
    g.setGradientFill (topFill);
    g.fillRoundedRectangle (top, 1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (isOver ? 0x38 : 0x21)));
    g.fillRect (x + 3.1f, y + 3.0f, 1.2f, juce::jmax (th - 6.0f, 0.0f));

    const juce::Rectangle<float> front (x + 1.5f, y + th, juce::jmax (w - 3.0f, 0.0f), juce::jmax (h - th - 1.0f, 0.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4a50u), 0.0f, front.getY(),
                                             juce::Colour (0xff141416u), 0.0f, front.getBottom(), false));
    g.fillRoundedRectangle (front, 1.0f);

    if (isDown && litKeys)
    {
        g.setColour (lit.withMultipliedBrightness (0.8f));
        g.fillRoundedRectangle (top, 1.0f);
        g.setColour (lit.withMultipliedBrightness (0.55f));
        g.fillRoundedRectangle (front, 1.0f);
    }
    else if (isDown)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (body, 1.5f);
    }
}

juce::String VavovKeyboard::getWhiteNoteText (int note)
{
    if (panelLook || note % 12 != 0)
        return {};
    return juce::MidiMessage::getMidiNoteName (note, true, true, 4);
}
