// One organ drawbar of the flat window: a cap pulled from 0 (in) to 8 (fully out).
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Edits one drawbar parameter through an attachment and can be re-bound to another one
// (the focused organ layer's). The cap moves only when the parameter reports back: a
// drag writes the parameter, the report moves the cap. Message thread only.
class Drawbar : public juce::Component
{
public:
    Drawbar (const juce::String& caption, juce::Colour capColour);
    ~Drawbar() override;

    // Attaches to the parameter (replacing any earlier attachment) and shows its value at once.
    void rebind (juce::RangedAudioParameter& parameter);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    // Slot geometry for a drawbar of the given height, in pixels.
    static int slotHeight (int height) { return juce::jmax (juce::jmax (height - 18, 0) - 4, 0); }
    static int travel (int height) { return slotHeight (height) - 16; }
    // The position 0..8 a pointer at y chooses: the cap's centre follows the pointer, halves
    // round away from zero. A drawbar too short to have any travel keeps `current`.
    static float valueAt (float y, int height, float current);

    float value = 0.0f; // the shown position 0..8, as the parameter last reported it
    juce::Colour capColour;
    juce::String caption;
    std::unique_ptr<juce::ParameterAttachment> attachment;

private:
    void setFromPointer (float y);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Drawbar)
};
