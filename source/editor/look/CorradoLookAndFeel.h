// The flat skins' look-and-feel: the process-wide skin colours and the drawing of buttons,
// toggles, combo boxes, knobs with their morph marks, and the popups' call-out boxes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Each editor holds one and sets it as its own look-and-feel. The skin index and its nine
// colours are shared by the whole process (every editor and popup paints from them); they
// are written by setSkin and read directly by every flat painter. Message thread only.
class CorradoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The first one built in a process selects skin 0; every one copies the current skin
    // colours into its own colour table.
    CorradoLookAndFeel();
    ~CorradoLookAndFeel() override;

    // Clamps the index to 0..2 and takes that skin's colours. Touches no colour table:
    // callers follow it with refreshColours.
    static void setSkin (int index);
    // Writes the skin colours into this look-and-feel's colour table.
    void refreshColours();
    // The accent a control's "tint" stands for: 1 the organ colour, 2 the synth colour,
    // anything else the piano and global accent.
    static juce::Colour tintColour (int tint);

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    // The popups' boxes: opaque, in the skin's panel colour with its edge, so the controls
    // behind never show through.
    void drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& bubble,
                                   juce::Image& shadowCache) override;
    // The window's message boxes: the framework's own, but with the icon whole inside the
    // box's top-left corner (the framework's lets it run past the top and left edges).
    // A box is a window of its own and may outlive the window that opened it, so it draws
    // with a look of its own that lives as long as the open boxes do.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3,
                                          juce::MessageBoxIconType iconType, int numButtons,
                                          juce::Component* associatedComponent) override;

    // -1 until the first look-and-feel is built; then 0 "Dark", 1 "Vavov Red", 2 "Vavov Panel".
    static inline int currentSkin = -1;
    // The current skin's colours; transparent black until the first look-and-feel is built.
    static inline juce::Colour background, panel, panelEdge, field, accent, organ, synth, text, textDim;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorradoLookAndFeel)
};

namespace look
{
// The flat window's face: the framework's default typeface, plain or bold.
juce::Font font (float height, bool bold);
// The width a line of text takes in the font, trailing blanks included.
float textWidth (const juce::Font& font, const juce::String& text);
} // namespace look
