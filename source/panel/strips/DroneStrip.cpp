// The drone-pad strip: layout, clicks, sliders, folder choice, poll and drawing.
#include "panel/strips/DroneStrip.h"

#include "panel/hw/StripLook.h"
#include "engines/pads/DronePad.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
namespace look = hw::strip;

constexpr float kLowCutOff = 20.0f, kLowCutTop = 1000.0f;
constexpr float kHighCutOff = 20000.0f, kHighCutBottom = 500.0f;
constexpr double kVolumeDefault = -6.0;
// Widths in pixels, taken from left to right by resized: with the gaps, 66 + 326 + 72 + 6 + 58 + 4
// + 58 + 6 + 62 = 658, which is the header's neededWidth. Change one and the other has to follow.
constexpr int kDroneWidth = 66, kKeysWidth = 326, kVolumeWidth = 72, kCutWidth = 58, kPadsWidth = 62;
// Cells of 24 px start every 26 px after an inset of 6, so the last of the twelve ends at 6 + 11 *
// 26 + 24 = 316, inside the 326 px of kKeysWidth. The hit test, the drawn cells and the notice
// plate all compute from these values.
constexpr int kCellPitch = 26, kCellWidth = 24, kKeysInset = 6;
// Level and cut-off changes below these are not worth a repaint.
constexpr float kLevelTolerance = 0.01f, kCutTolerance = 0.01f;
// How long a notice why the drone does not play stays: 60 polls, about 4 s.
constexpr int kNoticeTicks = 60;

const char* const noteNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// A value within half a hertz of the off end reads as off. From 1000 Hz up the text is in kHz with
// one decimal, so 1500 ends in "1.5 kHz" and 440 in "440 Hz".
juce::String cutText (const char* what, double hz, double off)
{
    juce::String t ("Drone ");
    t << what << " ";
    if (std::abs (hz - off) <= 0.5)
        return t + "off";
    if (hz >= 1000.0)
        return t + juce::String (hz / 1000.0, 1) + " kHz";
    return t + juce::String (juce::roundToInt (hz)) + " Hz";
}

// Set-up shared by both cut bars; off is the value a double-click returns to. The range has to be
// set before the skew, which is worked out from its ends: the middle of the bar is about 141 Hz
// for 20..1000 and about 3162 Hz for 500..20000. With no text box, the pop-up is where the number
// is read.
void setUpCut (juce::Slider& s, double low, double high, double off)
{
    s.setSliderStyle (juce::Slider::LinearBar);
    s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    s.setRange (low, high, 1.0);
    // The geometric middle of the range sits in the middle of the bar.
    s.setSkewFactorFromMidPoint (std::sqrt (low * high));
    s.setDoubleClickReturnValue (true, off);
    s.setColour (juce::Slider::trackColourId, look::amber.withAlpha ((juce::uint8) 0x66));
    s.setColour (juce::Slider::backgroundColourId, look::face);
    s.setColour (juce::Slider::textBoxOutlineColourId, look::edge);
    s.setPopupDisplayEnabled (true, true, nullptr, 2000);
}

// A dim label brought up towards white, as the cut labels of a filter that is off.
juce::Colour brightenedDim()
{
    // Keeps five sevenths of a channel's distance from 255, so 100 becomes 144 and 255 stays 255;
    // alpha passes through unchanged.
    const auto up = [] (juce::uint8 c) { return (juce::uint8) (255.0 - 0.714286 * (255.0 - c)); };
    return juce::Colour (up (look::dim.getRed()), up (look::dim.getGreen()), up (look::dim.getBlue()), look::dim.getAlpha());
}
} // namespace

juce::String DroneStrip::lowCutText (double hz) { return cutText ("low cut", hz, kLowCutOff); }
juce::String DroneStrip::highCutText (double hz) { return cutText ("high cut", hz, kHighCutOff); }

// The sliders take their values from the player without notification and before their handlers are
// attached, so building the strip neither changes the player nor writes the settings.
DroneStrip::DroneStrip (CorradoProcessor& p) : processor (p), pad (p.dronePad)
{
    volumeSlider.setSliderStyle (juce::Slider::LinearBar);
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    volumeSlider.setRange (-40.0, 6.0, 0.5);
    volumeSlider.setDoubleClickReturnValue (true, kVolumeDefault);
    // The slider clips to its own -40..6 range: a lower volume in the player shows as -40, and the
    // player keeps its value until the slider is moved.
    volumeSlider.setValue (pad.volumeDb, juce::dontSendNotification);
    volumeSlider.textFromValueFunction = [] (double v) { return "Drone volume " + juce::String (v, 1) + " dB"; };
    // The strip paints the meter under a see-through slider.
    for (auto id : { juce::Slider::trackColourId, juce::Slider::backgroundColourId, juce::Slider::textBoxOutlineColourId })
        volumeSlider.setColour (id, juce::Colours::transparentBlack);
    volumeSlider.setPopupDisplayEnabled (true, true, nullptr, 2000);
    volumeSlider.onValueChange = [this]
    {
        pad.setVolume (juce::jlimit (-60.0f, 6.0f, (float) volumeSlider.getValue()));
        // The meter is drawn by the strip from the slider's value, so the strip has to repaint;
        // the cut bars draw their own fill.
        repaint();
        saveSettings();
    };
    volumeSlider.setTooltip ("Drone volume (double-click: -6 dB)");
    addAndMakeVisible (volumeSlider);

    // Off is the bottom end for the low cut and the top end for the high cut, so the two bars fill
    // in opposite senses.
    setUpCut (lowCutSlider, kLowCutOff, kLowCutTop, kLowCutOff);
    setUpCut (highCutSlider, kHighCutBottom, kHighCutOff, kHighCutOff);
    lowCutSlider.textFromValueFunction = [] (double v) { return lowCutText (v); };
    highCutSlider.textFromValueFunction = [] (double v) { return highCutText (v); };
    addAndMakeVisible (lowCutSlider);
    addAndMakeVisible (highCutSlider);
    lowCutSlider.setValue (pad.lowCutHz.load(), juce::dontSendNotification);
    highCutSlider.setValue (pad.highCutHz.load(), juce::dontSendNotification);
    lowCutSlider.onValueChange = [this]
    {
        pad.setLowCut (juce::jlimit (kLowCutOff, kLowCutTop, (float) lowCutSlider.getValue()));
        saveSettings();
    };
    highCutSlider.onValueChange = [this]
    {
        pad.setHighCut (juce::jlimit (kHighCutBottom, kHighCutOff, (float) highCutSlider.getValue()));
        saveSettings();
    };
    lowCutSlider.setTooltip ("Drone low cut: takes the bottom out of the pad, up to 1 kHz (double-click: off)");
    highCutSlider.setTooltip ("Drone high cut: darkens the pad, down to 500 Hz (double-click: off)");

    // The ellipsis is outside ASCII, which a plain char literal given to juce::String must not be,
    // hence fromUTF8.
    padsButton.setButtonText (juce::String::fromUTF8 ("Pads\xe2\x80\xa6"));
    padsButton.onClick = [this] { chooseFolder(); };
    addAndMakeVisible (padsButton);

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    refreshTooltips();
    startTimer (66);
}

DroneStrip::~DroneStrip() = default;

void DroneStrip::resized()
{
    const int H = getHeight(), sliderH = juce::jmax (H - 8, 0);
    auto rest = getLocalBounds();
    // A slice is never wider than what is left, so in a strip that is too narrow the controls on
    // the right shrink to nothing instead of overlapping.
    const auto take = [&rest] (int w) { return rest.removeFromLeft (juce::jmin (w, rest.getWidth())); };
    droneArea = take (kDroneWidth);
    // Space is only reserved here: the key cells are no child components but are painted by the
    // strip and found by keyAt.
    take (kKeysWidth);
    volumeSlider.setBounds (take (kVolumeWidth).withY (4).withHeight (sliderH));
    take (6);
    lowCutSlider.setBounds (take (kCutWidth).withY (4).withHeight (sliderH));
    take (4);
    highCutSlider.setBounds (take (kCutWidth).withY (4).withHeight (sliderH));
    take (6);
    padsButton.setBounds (take (kPadsWidth));
}

int DroneStrip::keyAt (juce::Point<int> p) const
{
    if (droneArea.contains (p))
        return -1;
    if (p.y < 0 || p.y >= getHeight())
        return -2;
    // With a DRONE area 66 px wide, the first cell covers x 72..95 and the second 98..121; x = 96
    // or 97 lies in the gap between them and gives -2.
    const int x0 = droneArea.getRight() + kKeysInset;
    for (int k = 0; k < 12; ++k)
        if (p.x >= x0 + kCellPitch * k && p.x < x0 + kCellPitch * k + kCellWidth)
            return k;
    return -2;
}

void DroneStrip::mouseMove (const juce::MouseEvent& e)
{
    // Movement within one cell changes nothing on screen, so only a change of cell repaints.
    const int over = keyAt (e.getPosition());
    if (over != hover)
    {
        hover = over;
        repaint();
    }
}

void DroneStrip::mouseExit (const juce::MouseEvent&)
{
    hover = -2;
    repaint();
}

// Used by the DRONE click and by the poll's retry. The flag is taken from the player right after
// the request, so each attempt either renews the wait or ends it.
void DroneStrip::stopDrone()
{
    // With the command ring full the player keeps playing, and the strip shows so,
    // until the poll gets the stop through.
    pad.stop();
    stopPending = pad.playing;
}

void DroneStrip::mouseDown (const juce::MouseEvent& e)
{
    const int k = keyAt (e.getPosition());
    // The sliders and the button are child components and get their own clicks. A click in a gap
    // leaves before the notice is cleared, so a message on show stays.
    if (k == -2)
        return;
    notice = {};
    noticeTicks = 0;
    if (k == -1)
    {
        if (pad.playing)
            stopDrone();
        else
        {
            // Read before start(), which may move the player to another key; the comparison below
            // needs the key that was lit at the click.
            const int chosen = pad.key;
            pad.start();
            // Nothing else on the strip would change: it says why.
            if (! pad.playing)
                tell (pad.statusText);
            // The player took another key than the lit one: the strip says why.
            else if (pad.key != chosen)
                tell (pad.noFileText (chosen) + ": " + DronePad::noteName (pad.key) + " plays");
        }
    }
    else if (pad.padSet.getNumKeys() > 0 && ! pad.findKey (k))
    {
        // The lit key stays the one that sounds (or would sound): the strip says why it
        // did not move.
        tell (pad.noFileText (k));
    }
    else
    {
        // Reached for a key that has a file, and for any key while the set holds none, so a key
        // can be passed on and saved before a folder is chosen.
        pad.changeKey (k);
        saveSettings();
    }
    refreshTooltips();
    repaint();
}

void DroneStrip::chooseFolder()
{
    const juce::File current (pad.padSet.folderPath);
    const auto start = current.isDirectory() ? current : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // The answer may come after the strip has been deleted, so the callback holds a SafePointer
    // and not a bare this. An empty File means that nothing was chosen, and leaves player and
    // settings as they were.
    juce::Component::SafePointer<DroneStrip> safe (this);
    seams.chooseFolder ("Choose a folder of drone pads (one file per key: C.wav, C#.wav ...)", start, [safe] (const juce::File& folder)
    {
        if (safe == nullptr || folder == juce::File())
            return;
        safe->pad.setFolder (folder);
        safe->saveSettings();
        safe->refreshTooltips();
        safe->repaint();
    });
}

void DroneStrip::tell (const juce::String& why)
{
    // An empty reason also leaves a notice already on show, and its countdown, untouched; a new
    // reason replaces the text and starts again at 60.
    if (why.isEmpty())
        return;
    notice = why;
    noticeTicks = kNoticeTicks;
    repaint();
}

void DroneStrip::saveSettings() { processor.saveDroneSettings(); }

void DroneStrip::refreshTooltips()
{
    juce::String tip ("Drone pad: click DRONE to start/stop (it fades), a key to change key (crossfades).");
    if (pad.statusText.isNotEmpty())
        tip << "\n" << pad.statusText;
    setTooltip (tip);

    // isDirectory asks the file system, so the poll comes here only when the folder or the status
    // text has changed. A folder that no longer exists gets the same tip as none chosen.
    const juce::File folder (pad.padSet.folderPath);
    if (pad.padSet.folderPath.isNotEmpty() && folder.isDirectory())
        padsButton.setTooltip ("Pad folder: " + folder.getFullPathName() + " (" + pad.padSet.describe() + ")");
    else
        padsButton.setTooltip ("Choose a folder of drone pads (C.wav, C#.wav ...)");
}

void DroneStrip::tick()
{
    // The retry comes first, so that a stop that gets through now is noticed by the comparisons
    // further down in the same poll.
    if (stopPending)
    {
        if (pad.playing)
            stopDrone();
        else
            stopPending = false;
    }

    // Counted down before tell can be called below, so a notice raised in this poll keeps its full
    // 60. At 0 the counter rests.
    if (noticeTicks > 0 && --noticeTicks == 0)
    {
        notice = {};
        repaint();
    }

    const float level = pad.engine.masterLevel.load();
    const auto& folder = pad.padSet.folderPath;
    const float low = pad.lowCutHz.load(), high = pad.highCutHz.load();

    if (std::abs (low - shownLowCut) > kCutTolerance || std::abs (high - shownHighCut) > kCutTolerance)
    {
        shownLowCut = low;
        shownHighCut = high;
        // A bar under the mouse is not moved, or the poll would work against the drag. The others
        // are set without notification, or following the player would write the settings back.
        if (! lowCutSlider.isMouseButtonDown())
            lowCutSlider.setValue (low, juce::dontSendNotification);
        if (! highCutSlider.isMouseButtonDown())
            highCutSlider.setValue (high, juce::dontSendNotification);
        // The labels painted over the bars are bright or dim depending on the cuts.
        repaint();
    }

    // The level is compared with the last one drawn, not the last one polled, so a slow fade still
    // shows: at 0.004 per poll the difference reaches 0.012 on the third poll and repaints.
    if (pad.playing != shownPlaying || pad.key != shownKey || std::abs (level - shownLevel) > kLevelTolerance
        || folder != shownFolder || pad.statusText != shownStatus)
    {
        // A pad that could not be played stopped the drone, and the player says why.
        if (shownPlaying && ! pad.playing && pad.statusText != shownStatus)
            tell (pad.statusText);
        // Updated only now, because the test above needs the previous playing state and status.
        shownPlaying = pad.playing;
        shownKey = pad.key;
        shownLevel = level;
        if (folder != shownFolder || pad.statusText != shownStatus)
        {
            shownFolder = folder;
            shownStatus = pad.statusText;
            refreshTooltips();
        }
        repaint();
    }
}

void DroneStrip::paint (juce::Graphics& g)
{
    const int H = getHeight();

    const auto r = look::keyFrame (droneArea);
    look::drawKey (g, r, 4.0f, hover == -1 ? look::faceHi : look::face);

    // The LED follows the master fade in and out.
    const float L = juce::jlimit (0.0f, 1.0f, pad.engine.masterLevel.load());
    const juce::Point<float> led (r.getX() + 11.0f, r.getY() + r.getHeight() / 2.0f);
    // At level 0 the LED has a quarter of its brightness, 0.4 of its saturation and no glow; at
    // 0.5 it has 0.625, 0.7 and a glow of 0.175; at 1 it has its full colour and 0.35. Up to 0.05
    // the glow stays off.
    look::drawLed (g, led, look::lit.withMultipliedBrightness (0.75f * L + 0.25f).withMultipliedSaturation (0.6f * L + 0.4f),
                   L > 0.05f ? L * 0.35f : 0.0f);

    g.setColour (pad.playing ? look::ink : look::ink.withAlpha ((juce::uint8) 0xcc));
    g.setFont (look::font (11.5f));
    g.drawText ("DRONE", juce::Rectangle<float> (r.getX() + 20.0f, r.getY(), juce::jmax (r.getWidth() - 20.0f, 0.0f), r.getHeight()),
                juce::Justification::centredLeft, true);

    const auto meter = volumeSlider.getBounds().toFloat();
    g.setColour (look::edge);
    g.fillRoundedRectangle (meter, 3.0f);
    const double p = volumeSlider.valueToProportionOfLength (volumeSlider.getValue());
    const float s = juce::jmax (meter.getWidth() - 6.0f, 0.0f) / 14.0f;
    for (int i = 0; i < 14; ++i)
    {
        const juce::Rectangle<float> seg (meter.getX() + 3.0f + (float) i * s, meter.getY() + 3.0f, s - 1.5f,
                                          juce::jmax (meter.getHeight() - 6.0f, 0.0f));
        // The first segment lights as soon as the volume leaves -40 dB, the others once the value
        // passes their middle. At -6 dB p is 34 / 46, about 0.739 or 10.3 segments, so ten are
        // lit.
        const bool segLit = i == 0 ? p > 0.0 : p > (i + 0.5) / 14.0;
        if (segLit)
        {
            g.setColour (look::meter.withAlpha ((juce::uint8) 0x40));
            g.fillRoundedRectangle (seg.expanded (1.0f), 1.5f);
            g.setColour (look::meter);
        }
        else
            g.setColour (look::meter.withMultipliedBrightness (0.16f).withMultipliedSaturation (0.5f));
        g.fillRoundedRectangle (seg, 1.0f);
    }

    g.setFont (look::font (10.5f));
    for (int k = 0; k < 12; ++k)
    {
        // The drawn frame, 72.5..95.5 for the first cell, lies inside the 72..95 pixels that keyAt
        // accepts; the two must move together.
        const float cx = (float) (droneArea.getRight() + kCellPitch * k + kKeysInset) + 0.5f;
        const juce::Rectangle<float> frame (cx, 0.5f, 23.0f, (float) juce::jmax (H - 1, 0));
        const bool current = k == pad.key;
        const bool hasFile = pad.padSet.files[(size_t) k].isNotEmpty();
        // The player's key stays amber while stopped, only darker. Hover brightens a cell only if
        // it has a file.
        const auto faceColour = current ? (pad.playing ? look::amber : look::amber.withMultipliedBrightness (0.55f))
                                        : (hover == k && hasFile ? look::faceHi : look::face);
        look::drawKey (g, frame, 3.5f, faceColour);
        g.setColour (current ? look::onAmber : hasFile ? look::ink : look::dim);
        g.drawText (noteNames[k], frame, juce::Justification::centred, false);
    }

    if (notice.isNotEmpty())
    {
        // Drawn last to cover the cells exactly: 12 * 26 - 2 - 1 = 309 px from 72.5 reaches 381.5,
        // the right edge of the last frame. keyAt ignores the plate, so the hidden cells still
        // take clicks.
        const juce::Rectangle<float> plate ((float) (droneArea.getRight() + kKeysInset) + 0.5f, 0.5f,
                                            (float) (12 * kCellPitch - (kCellPitch - kCellWidth)) - 1.0f, (float) juce::jmax (H - 1, 0));
        look::drawKey (g, plate, 3.5f, look::face);
        g.setColour (look::amber);
        g.drawText (notice, plate.reduced (8.0f, 0.0f), juce::Justification::centredLeft, true);
    }
}

// The labels belong on top of the bars; drawn in paint they would lie beneath the sliders.
void DroneStrip::paintOverChildren (juce::Graphics& g)
{
    g.setFont (look::font (8.5f));
    const auto label = [&] (const juce::Slider& s, const char* text, bool active)
    {
        g.setColour (active ? look::ink : brightenedDim());
        g.drawText (text, s.getBounds(), juce::Justification::centred, false);
    };
    // The sliders move in 1 Hz steps, so the first step away from the end, 21 Hz here, already
    // counts as active, in line with the pop-up text.
    label (lowCutSlider, "LO CUT", pad.lowCutHz.load() > kLowCutOff);
    label (highCutSlider, "HI CUT", pad.highCutHz.load() < kHighCutOff);
}
