// The drone-pad strip: start, stop, pitch, level, filters and folder of the drone pads.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/UiSeams.h"

class CorradoProcessor;
class DronePad;

// The DRONE key with its level LED, twelve key cells C..B, the volume as a level meter,
// the low and high cuts and the "Pads..." button, over the processor's drone-pad
// player; mirrors the player on a 66 ms poll. Message thread only.
class DroneStrip : public juce::Component,
                   public juce::SettableTooltipClient,
                   private juce::Timer
{
public:
    explicit DroneStrip (CorradoProcessor& processor);
    ~DroneStrip() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // The poll, callable without a running timer.
    void tick();

    // -1 the DRONE key, 0..11 a key cell, -2 elsewhere (strip coordinates).
    int keyAt (juce::Point<int> p) const;
    void refreshTooltips();
    // Opens the pad-folder chooser (the "Pads..." button).
    void chooseFolder();

    // The cut texts as their pop-ups show them.
    static juce::String lowCutText (double hz);
    static juce::String highCutText (double hz);

    static constexpr int neededWidth = 658;

    CorradoProcessor& processor;
    DronePad& pad;
    UiSeams seams = UiSeams::framework();
    juce::Rectangle<int> droneArea;
    juce::Slider volumeSlider;
    juce::Slider lowCutSlider;
    juce::Slider highCutSlider;
    juce::TextButton padsButton;
    int hover = -2;
    bool shownPlaying = false;
    int shownKey = -1;
    float shownLevel = -1.0f;
    float shownLowCut = -1.0f, shownHighCut = -1.0f;
    juce::String shownFolder, shownStatus;
    // A stop the command ring had no room for; the poll posts it again.
    bool stopPending = false;
    // Why the drone does not play, shown over the key cells for a few seconds after a
    // DRONE click that could not start it, or after a pad stopped that could not be
    // played; empty otherwise.
    juce::String notice;

private:
    void timerCallback() override { tick(); }
    void stopDrone();
    // Writes the pad settings (a failed save is told by whoever listens to the settings file).
    void saveSettings();
    // Shows why the drone does not play (nothing for an empty reason).
    void tell (const juce::String& why);

    int noticeTicks = 0; // polls left before the notice goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DroneStrip)
};
