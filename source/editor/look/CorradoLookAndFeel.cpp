// The flat look-and-feel's skin colours and drawing.
#include "editor/look/CorradoLookAndFeel.h"

#include "editor/look/FlatColours.h"
#include "editor/look/SkinPalettes.h"
#include "panel/hw/HwLookAndFeel.h"

#include <cmath>

// Paints the flat skins' widgets from one process-wide set of colours and builds the message
// boxes. A skin change takes two steps: setSkin replaces the shared colours, then refreshColours
// copies them into one look-and-feel's colour table. Between them the drawing methods read both
// sources, the shared colours directly and the table through findColour or a colour handed in, so
// skipping refreshColours mixes two skins. Message boxes stay outside this and draw with a
// separate look that they hold themselves.
juce::Font look::font (float height, bool bold)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

float look::textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // The range 0, -1 takes in the whole line, and the true argument counts whitespace, so a text
    // placed after a trailing blank lands in the right spot.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

CorradoLookAndFeel::CorradoLookAndFeel()
{
    // The index is negative only until a skin is first chosen, so a later editor keeps the skin in
    // use. This must precede refreshColours, which would otherwise copy transparent black.
    if (currentSkin < 0)
        setSkin (0);
    refreshColours();
}

CorradoLookAndFeel::~CorradoLookAndFeel() = default;

void CorradoLookAndFeel::setSkin (int index)
{
    // An index of 7 selects 2 and -3 selects 0. Indices 1 and 2 share one palette, so switching
    // between them changes currentSkin but no colour.
    currentSkin = juce::jlimit (0, skins::count - 1, index);
    const SkinPalette& p = *skins::palettes[currentSkin];
    background = juce::Colour (p.background);
    panel = juce::Colour (p.panel);
    panelEdge = juce::Colour (p.panelEdge);
    field = juce::Colour (p.field);
    accent = juce::Colour (p.accent);
    organ = juce::Colour (p.organ);
    synth = juce::Colour (p.synth);
    text = juce::Colour (p.text);
    textDim = juce::Colour (p.textDim);
}

// setColour stores copies in this instance alone, so each live look-and-feel needs its own call
// after setSkin.
void CorradoLookAndFeel::refreshColours()
{
    setColour (juce::Slider::textBoxTextColourId, textDim);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::rotarySliderFillColourId, accent);
    setColour (juce::Label::textColourId, text);
    setColour (juce::TextButton::buttonColourId, panelEdge);
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::ComboBox::backgroundColourId, field);
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::outlineColourId, panelEdge);
    setColour (juce::ComboBox::arrowColourId, accent);
    setColour (juce::PopupMenu::backgroundColourId, panel);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha (0.85f));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::black);
    setColour (juce::PopupMenu::headerTextColourId, textDim);
    setColour (juce::ToggleButton::textColourId, text);
    setColour (juce::ToggleButton::tickColourId, accent);
}

juce::Colour CorradoLookAndFeel::tintColour (int tint)
{
    return tint == 1 ? organ : tint == 2 ? synth : accent;
}

void CorradoLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    const auto colour = down ? accent.darker (0.3f) : (highlighted ? backgroundColour.brighter (0.15f) : backgroundColour);
    // The half-pixel inset puts the outline on whole pixels: at a width of 100 the rectangle runs
    // from 0.5 to 99.5 and its stroke covers 0 to 100.
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (button.getWidth() - 1, 0),
                                    (float) juce::jmax (button.getHeight() - 1, 0));
    g.setColour (colour);
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
}

juce::Font CorradoLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return look::font (13.0f, true);
}

void CorradoLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const float width = (float) button.getWidth();
    const float height = (float) button.getHeight();
    // The dot is centred in a column at most 16 wide. At full width x is (16 - 9) / 2 = 3.5, so
    // the lit halo runs from 0.5 to 15.5 and the caption starts at 19.
    const float tick = juce::jmin (width, 16.0f);
    const float x = (tick - 9.0f) / 2.0f;
    const float y = (height - 9.0f) / 2.0f;
    const bool on = button.getToggleState();

    if (on)
    {
        const auto tickColour = button.findColour (juce::ToggleButton::tickColourId);
        g.setColour (tickColour.withAlpha (0.35f));
        g.fillEllipse (x - 3.0f, y - 3.0f, 15.0f, 15.0f);
        g.setColour (tickColour);
        g.fillEllipse (x, y, 9.0f, 9.0f);
    }
    else
    {
        g.setColour (highlighted ? panelEdge.brighter (0.3f) : panelEdge);
        g.fillEllipse (x, y, 9.0f, 9.0f);
    }

    g.setColour (on ? text : text.withAlpha (0.8f));
    g.setFont (look::font (12.5f, false));
    g.drawText (button.getButtonText(),
                juce::Rectangle<float> (tick + 3.0f, 0.0f, juce::jmax (width - tick - 3.0f, 0.0f), height),
                juce::Justification::centredLeft, true);
}

void CorradoLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox& box)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0));
    g.setColour (field);
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (panelEdge);
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    // The arrow ignores the button area passed in. In a box 100 by 24 its base runs from 84 to 92
    // at y 10, with the tip at 88, 15.
    const float cx = (float) width - 12.0f;
    const float cy = (float) height * 0.5f;
    juce::Path arrow;
    arrow.addTriangle (cx - 4.0f, cy - 2.0f, cx + 4.0f, cy - 2.0f, cx, cy + 3.0f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrow);
}

juce::Font CorradoLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return look::font (13.0f, false);
}

// Paints from back to front: track, value arc, body, morph mark, pointer. The radii derive from r
// so that the rings stay apart. At 70 by 70, r is 31: the track's stroke covers 26.5 to 29.5, the
// body's radius is 23 and the morph arc covers 30 to 32. The inset of 4 leaves room for the morph
// dot, which reaches 33.5 of the 35 available.
void CorradoLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const juce::Rectangle<float> area ((float) x + 4.0f, (float) y + 4.0f, (float) juce::jmax (width - 8, 0),
                                       (float) juce::jmax (height - 8, 0));
    const float r = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;
    const float cx = area.getCentreX();
    const float cy = area.getCentreY();

    const float start = rotaryStartAngle;
    const float end = rotaryEndAngle;
    const float valueAngle = start + sliderPos * (end - start);
    // A range centred on zero (a pan, a tuning) fills from the middle.
    const double lo = slider.getMinimum(), hi = slider.getMaximum();
    // A range of -50 to 50 sums to 0 and fills from the middle angle; -10 to 20 sums to 10 and
    // fills from the start. The tolerance absorbs rounding in the end points.
    const bool symmetric = lo < 0.0 && hi > 0.0 && std::abs (lo + hi) < 1e-6;
    const float fromAngle = symmetric ? (start + end) / 2.0f : start;

    const juce::PathStrokeType stroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, r - 3.0f, r - 3.0f, 0.0f, start, end, true);
    g.setColour (panelEdge);
    g.strokePath (track, stroke);

    juce::Path valueArc;
    valueArc.addCentredArc (cx, cy, r - 3.0f, r - 3.0f, 0.0f, juce::jmin (fromAngle, valueAngle),
                            juce::jmax (fromAngle, valueAngle), true);
    // The window colours its own knobs from their tint; a knob nobody coloured (a popup's)
    // still shows the accent its tint names.
    const auto& tint = slider.getProperties()["tint"];
    // isColourSpecified looks only at colours set on the slider itself, so the fill colour that
    // refreshColours puts in the table does not switch the tint off.
    const bool tinted = ! tint.isVoid() && ! slider.isColourSpecified (juce::Slider::rotarySliderFillColourId);
    g.setColour (tinted ? tintColour ((int) tint) : slider.findColour (juce::Slider::rotarySliderFillColourId));
    g.strokePath (valueArc, stroke);

    const float b = r - 8.0f;
    g.setGradientFill (juce::ColourGradient (juce::Colour (flatcolours::knobBodyTop), cx, cy - b,
                                             juce::Colour (flatcolours::knobBodyBottom), cx, cy + b, false));
    g.fillEllipse (cx - b, cy - b, 2.0f * b, 2.0f * b);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (cx - b, cy - b, 2.0f * b, 2.0f * b, 1.0f);

    const juce::var& mark = slider.getProperties()["morphT"];
    // A slider without the property yields a void value, which becomes -1 and skips the mark. Zero
    // is a real position, the start of the sweep, and does draw.
    const double t = mark.isVoid() ? -1.0 : (double) mark;
    if (t >= 0.0)
    {
        const float morphAngle = start + (float) t * (end - start);
        juce::Path morphArc;
        morphArc.addCentredArc (cx, cy, r, r, 0.0f, juce::jmin (morphAngle, valueAngle),
                                juce::jmax (morphAngle, valueAngle), true);
        g.setColour (juce::Colour (flatcolours::morphMark));
        g.strokePath (morphArc, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        // Angles run clockwise from the top, hence sine for x and minus cosine for y: angle 0
        // lands straight above the centre.
        const float mx = cx + r * std::sin (morphAngle);
        const float my = cy - r * std::cos (morphAngle);
        g.fillEllipse (mx - 2.5f, my - 2.5f, 5.0f, 5.0f);
    }

    juce::Path pointer;
    // Built upright around the origin, then rotated, then moved to the centre; moving it first
    // would swing it round the component's corner.
    pointer.addRoundedRectangle (-1.5f, 3.0f - b, 3.0f, 0.45f * b, 1.5f);
    g.setColour (text);
    g.fillPath (pointer, juce::AffineTransform::rotation (valueAngle).translated (cx, cy));
}

void CorradoLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& bubble,
                                                   juce::Image& shadowCache)
{
    hw::drawOpaqueCallout (g, box, bubble, shadowCache, panel, panelEdge);
}

namespace
{
// How the window's message boxes draw: the framework's look, but for the icon.
struct MessageBoxLook : juce::LookAndFeel_V4
{
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override
    {
        // The framework's box: outline, face, the icon in a column 80 wide, the text beside it.
        constexpr float corner = 4.0f;
        constexpr int iconColumn = 80, iconInset = 12;
        // Half of this two-pixel outline falls outside the edge. It is drawn before the clip
        // shrinks; the face then starts one pixel in, leaving a one-pixel border that later
        // drawing cannot cover.
        g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
        g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), corner, 2.0f);
        const auto bounds = alert.getLocalBounds().reduced (1);
        g.reduceClipRegion (bounds);
        g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
        g.fillRoundedRectangle (bounds.toFloat(), corner);

        int iconSpace = 0;
        if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
        {
            // Whole, inside the box and clear of the text.
            const int size = juce::jmax (0, juce::jmin (iconColumn - 2 * iconInset, textArea.getBottom() - iconInset,
                                                        bounds.getHeight() - 2 * iconInset));
            // With room to spare the size is 80 - 24 = 56, so the icon spans 12 to 68, clear of
            // the text column. A text area ending at 50 cuts it to 38.
            const juce::Rectangle<float> icon ((float) iconInset, (float) iconInset, (float) size, (float) size);
            juce::Path shape;
            juce::juce_wchar sign = '!';
            juce::Colour colour (0x66ff2a00);
            if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
            {
                shape.addTriangle (icon.getCentreX(), icon.getY(), icon.getRight(), icon.getBottom(), icon.getX(), icon.getBottom());
                // The corners are rounded before the sign joins the path, or the letter would be
                // rounded too.
                shape = shape.createPathWithRoundedCorners (5.0f);
            }
            else
            {
                sign = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
                colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
                shape.addEllipse (icon);
            }
            juce::GlyphArrangement glyph;
            glyph.addFittedText ({ icon.getHeight() * 0.9f, juce::Font::bold }, juce::String::charToString (sign), icon.getX(),
                                 icon.getY(), icon.getWidth(), icon.getHeight(), juce::Justification::centred, false);
            // Adds the letter's outline to the same path. With even-odd winding the overlap
            // becomes a hole, so the sign shows in the face colour behind it.
            glyph.createPath (shape);
            shape.setUsingNonZeroWinding (false);
            g.setColour (colour);
            g.fillPath (shape);
            iconSpace = iconColumn;
        }

        g.setColour (alert.findColour (juce::AlertWindow::textColourId));
        textLayout.draw (g, juce::Rectangle<int> (bounds.getX() + iconSpace, 30, bounds.getWidth(),
                                                  bounds.getHeight() - getAlertWindowButtonHeight() - 20).toFloat());
    }
};

// A message box drawing with that look for as long as it lives; the look goes with the
// last open box.
class MessageBox : public juce::AlertWindow
{
public:
    MessageBox (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon, juce::Component* over)
        : juce::AlertWindow (title, message, icon, over)
    {
        setLookAndFeel (&look.get());
    }
    // Clears the pointer while the look member still holds its reference. Members are destroyed
    // before the AlertWindow base, which could otherwise be torn down pointing at a look already
    // gone.
    ~MessageBox() override { setLookAndFeel (nullptr); }

private:
    juce::SharedResourcePointer<MessageBoxLook> look;
};
} // namespace

// The box is made with new and nothing here deletes it, so the caller takes it over. The result
// codes are 0 for one button, 1 and 0 for two, and 1, 2 and 0 for three. A count outside one to
// three gets no button.
juce::AlertWindow* CorradoLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                          const juce::String& button1, const juce::String& button2,
                                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                                          int numButtons, juce::Component* associatedComponent)
{
    // The framework's box and buttons, with their keys, laid out as its own look does.
    auto* box = new MessageBox (title, message, iconType, associatedComponent);
    const juce::KeyPress none;
    if (numButtons == 1)
    {
        box->addButton (button1, 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    }
    else
    {
        // Shortcuts are the first letters in lower case. With "Save" and "Skip" both are s, so the
        // second button gives its letter up and the first keeps it.
        const juce::KeyPress first ((int) juce::CharacterFunctions::toLowerCase (button1[0]), 0, 0);
        juce::KeyPress second ((int) juce::CharacterFunctions::toLowerCase (button2[0]), 0, 0);
        if (first == second)
            second = none;
        if (numButtons == 2)
        {
            box->addButton (button1, 1, juce::KeyPress (juce::KeyPress::returnKey), first);
            box->addButton (button2, 0, juce::KeyPress (juce::KeyPress::escapeKey), second);
        }
        else if (numButtons == 3)
        {
            box->addButton (button1, 1, first);
            box->addButton (button2, 2, second);
            box->addButton (button3, 0, juce::KeyPress (juce::KeyPress::escapeKey));
        }
    }
    // Comes after the buttons because adding one lays the box out again. A box of 300 by 120
    // becomes 350 by 170 about the same centre.
    constexpr int grow = 50;
    box->setBounds (box->getBounds().withSizeKeepingCentre (box->getWidth() + grow, box->getHeight() + grow));
    // Moving the buttons by half the growth, 25, recentres them sideways; moving them 40 down
    // leaves 10 of the extra height beneath them. Other children stay put.
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setBounds (button->getBounds() + juce::Point<int> (grow / 2, 40));
    return box;
}
