// The drone strip on the processor's real drone-pad player, with a folder of short sine
// pads written here: clicks, keys, volume, cut-offs, the folder choice and a full
// command ring.
#include "PanelTestKit.h"

#include "panel/hw/StripLook.h"
#include "panel/strips/DroneStrip.h"
#include "processor/ProcessorRig.h"
#include "processor/SettingsFile.h"
#include "support/ComponentImage.h"
#include "support/PadFiles.h"

#include "support/PadRig.h"
#include "support/SettingsWrites.h"

#include <gtest/gtest.h>

using paneltest::mouseAt;
using processortest::Rig;

namespace
{
// Pads for every pitch class but F# (6) and B (11).
struct DroneRig
{
    Rig rig;
    CorradoProcessor& p = *rig.p;
    DronePad& pad = p.dronePad;
    testsupport::TempFolder pads;
    std::unique_ptr<DroneStrip> strip;
    std::function<void (const juce::File&)> folderChosen;
    juce::File chooserStart;

    explicit DroneRig (bool withPads = true)
    {
        if (withPads)
            for (int pc : { 0, 1, 2, 3, 4, 5, 7, 8, 9, 10 })
            {
                static const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
                testsupport::writeSinePad (pads.file (juce::String (names[pc]) + ".wav"), 48000.0, 4800, 110.0 * std::pow (2.0, pc / 12.0), 0.25f);
            }
        pad.setFolder (pads.folder());
        strip = std::make_unique<DroneStrip> (p);
        strip->setSize (DroneStrip::neededWidth, 26);
        strip->seams.chooseFolder = [this] (const juce::String&, const juce::File& start, std::function<void (const juce::File&)> done)
        {
            chooserStart = start;
            folderChosen = std::move (done);
        };
    }

    // Strip coordinates of the DRONE key and of a key cell.
    static juce::Point<float> droneKey() { return { 30, 13 }; }
    static juce::Point<float> cell (int k) { return { 66.0f + 6.0f + 26.0f * (float) k + 12.0f, 13.0f }; }
    // Audio blocks until the master level passes the test (the pad's stream loads on
    // the disk thread meanwhile); false when it never does.
    bool blocksUntil (const std::function<bool (float)>& level)
    {
        return testsupport::waitUntil ([&]
        {
            rig.block (256);
            return level (pad.engine.masterLevel.load());
        });
    }
    void click (juce::Point<float> at) { strip->mouseDown (mouseAt (*strip, at)); }
    juce::String saved (const char* key) const { return p.settings->getValue (key); }
};
} // namespace

TEST (DroneStrip, KeyCellsGapsAndTheRest)
{
    struct Case
    {
        int x, y, key;
    };
    const Case cases[] = { { 0, 5, -1 }, { 65, 25, -1 }, { 66, 5, -2 }, { 72, 5, 0 }, { 95, 5, 0 }, { 96, 5, -2 },
                           { 97, 5, -2 }, { 98, 5, 1 }, { 72 + 26 * 11 + 23, 5, 11 }, { 72 + 26 * 11 + 24, 5, -2 },
                           { 72 + 26 * 12, 5, -2 }, { 420, 2, -2 }, { 80, 26, -2 }, { 80, -1, -2 } };
    DroneRig r;
    for (const auto& c : cases)
        EXPECT_EQ (r.strip->keyAt ({ c.x, c.y }), c.key) << c.x << "," << c.y;
}

TEST (DroneStrip, LayoutGivesLaterPiecesNoWidthWhenNarrow)
{
    DroneRig r;
    EXPECT_EQ (r.strip->droneArea, juce::Rectangle<int> (0, 0, 66, 26));
    EXPECT_EQ (r.strip->volumeSlider.getBounds(), juce::Rectangle<int> (392, 4, 72, 18));
    EXPECT_EQ (r.strip->lowCutSlider.getBounds(), juce::Rectangle<int> (470, 4, 58, 18));
    EXPECT_EQ (r.strip->highCutSlider.getBounds(), juce::Rectangle<int> (532, 4, 58, 18));
    EXPECT_EQ (r.strip->padsButton.getBounds(), juce::Rectangle<int> (596, 0, 62, 26));

    r.strip->setSize (420, 6);
    EXPECT_EQ (r.strip->volumeSlider.getWidth(), 28);
    EXPECT_EQ (r.strip->volumeSlider.getHeight(), 0);
    EXPECT_EQ (r.strip->lowCutSlider.getWidth(), 0);
    EXPECT_EQ (r.strip->padsButton.getWidth(), 0);
    testsupport::renderComponent (*r.strip);
}

TEST (DroneStrip, DroneKeyStartsAndStopsWithFades)
{
    DroneRig r;
    r.pad.key = 6; // F# has no pad: the start takes the first that has one
    r.click (DroneRig::droneKey());
    EXPECT_TRUE (r.pad.playing);
    EXPECT_EQ (r.pad.key, 0);
    r.strip->tick();
    EXPECT_TRUE (r.strip->shownPlaying);
    ASSERT_TRUE (r.blocksUntil ([] (float l) { return l > 0.05f; })) << "the master fades in";

    r.click (DroneRig::droneKey());
    EXPECT_FALSE (r.pad.playing);
    EXPECT_FALSE (r.strip->stopPending);
    const float before = r.pad.engine.masterLevel.load();
    r.rig.blocks (4);
    const float after = r.pad.engine.masterLevel.load();
    EXPECT_LT (after, before) << "the master fades out";
    EXPECT_GT (after, 0.0f) << "over seconds, not at once";
}

// A stop that finds the command ring full is not lost: the drone shows as playing
// until the poll gets the stop into the ring.
TEST (DroneStrip, StopWithAFullRingIsRetriedOnThePoll)
{
    DroneRig r;
    r.click (DroneRig::droneKey());
    ASSERT_TRUE (r.pad.playing);
    palisade::PadCommand filler;
    filler.type = palisade::PadCommand::StopSlot;
    filler.slot = 5;
    int posted = 0;
    while (r.pad.engine.post (filler))
        ++posted;
    ASSERT_GT (posted, 0);

    r.click (DroneRig::droneKey());
    EXPECT_TRUE (r.pad.playing) << "nothing was posted, so the drone still plays";
    EXPECT_TRUE (r.strip->stopPending);
    r.strip->tick();
    EXPECT_TRUE (r.pad.playing) << "still full";
    EXPECT_TRUE (r.strip->shownPlaying);

    ASSERT_TRUE (r.blocksUntil ([] (float l) { return l > 0.05f; })) << "the audio thread drains the ring and plays";
    r.strip->tick();
    EXPECT_FALSE (r.pad.playing);
    EXPECT_FALSE (r.strip->stopPending);
    EXPECT_FALSE (r.strip->shownPlaying);
    EXPECT_TRUE (r.blocksUntil ([] (float l) { return l == 0.0f; })) << "the stop reached the audio side";
}

// A folder without the playing key stops the drone; with the ring full that stop cannot
// be posted, so the old pad keeps sounding and the strip must keep showing it.
TEST (DroneStrip, FolderWithoutTheKeyKeepsShowingTheDroneWhenItsStopFindsTheRingFull)
{
    DroneRig r;
    r.click (DroneRig::droneKey());
    ASSERT_TRUE (r.pad.playing);
    ASSERT_EQ (r.pad.key, 0);
    ASSERT_TRUE (r.blocksUntil ([] (float l) { return l > 0.05f; }));

    testsupport::TempFolder noC;
    testsupport::writeSinePad (noC.file ("D.wav"), 48000.0, 4800, 147.0, 0.25f);
    palisade::PadCommand filler;
    filler.type = palisade::PadCommand::StopSlot;
    filler.slot = 5;
    while (r.pad.engine.post (filler)) {}

    r.strip->chooseFolder();
    ASSERT_TRUE (r.folderChosen);
    r.folderChosen (noC.folder());
    EXPECT_TRUE (r.pad.playing) << "no stop went out: the C pad still sounds";
    r.strip->tick();
    EXPECT_TRUE (r.strip->shownPlaying);

    ASSERT_TRUE (r.blocksUntil ([] (float l) { return l > 0.05f; })) << "the ring drains and the old pad plays on";
    r.click (DroneRig::droneKey());
    EXPECT_FALSE (r.pad.playing);
    EXPECT_TRUE (r.blocksUntil ([] (float l) { return l == 0.0f; })) << "a click then stops it";
}

TEST (DroneStrip, KeyClicksChooseCrossfadeAndSave)
{
    struct Case
    {
        const char* what;
        bool playing;
        int from, to;
        bool crossfades;
    };
    const Case cases[] = {
        { "another key while playing crossfades", true, 0, 4, true },
        { "the current key while playing does not", true, 4, 4, false },
        { "a key while stopped only chooses it", false, 0, 9, false },
    };
    for (const auto& c : cases)
    {
        DroneRig r;
        r.pad.key = c.from;
        if (c.playing)
            r.click (DroneRig::droneKey());
        const int serials = r.pad.serialCounter;
        r.click (DroneRig::cell (c.to));
        EXPECT_EQ (r.pad.key, c.to) << c.what;
        EXPECT_EQ (r.pad.serialCounter != serials, c.crossfades) << c.what;
        EXPECT_EQ (r.saved ("padKey"), juce::String (c.to)) << c.what;
    }

    // The key chosen while stopped is the one the next start plays.
    DroneRig r;
    r.click (DroneRig::cell (7));
    r.click (DroneRig::droneKey());
    EXPECT_EQ (r.pad.key, 7);
    EXPECT_TRUE (r.pad.playing);
}

// The lit key is the one that sounds (or would sound): a key without a pad is not taken,
// whether the drone plays or not, and the strip says why; a start that has to take
// another key than the lit one says so too.
TEST (DroneStrip, AKeyWithoutAPadIsNotTakenAndTheStripSaysWhy)
{
    struct Case
    {
        const char* what;
        bool playing;
    };
    for (const auto& c : { Case { "while the drone plays", true }, Case { "while it is off", false } })
    {
        DroneRig r;
        r.click (DroneRig::cell (2));
        if (c.playing)
            r.click (DroneRig::droneKey());
        ASSERT_EQ (r.pad.playing, c.playing) << c.what;
        r.click (DroneRig::cell (6));
        EXPECT_EQ (r.pad.key, 2) << c.what;
        EXPECT_EQ (r.pad.playing, c.playing) << c.what;
        EXPECT_EQ (r.saved ("padKey"), "2") << c.what << ": nothing new saved";
        EXPECT_EQ (r.strip->notice, "No F#/Gb file in " + r.pads.folder().getFileName()) << c.what;
    }

    DroneRig r;
    r.pad.key = 6; // as a stored key restores it, in a folder that has no F# since
    r.click (DroneRig::droneKey());
    EXPECT_TRUE (r.pad.playing);
    EXPECT_EQ (r.pad.key, 0);
    EXPECT_EQ (r.strip->notice, "No F#/Gb file in " + r.pads.folder().getFileName() + ": C plays");
}

TEST (DroneStrip, ClicksOutsideTheKeysDoNothing)
{
    DroneRig r;
    const auto tip = r.strip->getTooltip();
    for (const juce::Point<float> at : { juce::Point<float> (96, 13), { 72 + 26 * 12, 13 }, { 467, 13 } })
        r.click (at);
    EXPECT_FALSE (r.pad.playing);
    EXPECT_EQ (r.pad.key, 0);
    EXPECT_TRUE (r.saved ("padKey").isEmpty()) << "nothing was saved";
}

TEST (DroneStrip, VolumeReachesTheEngineAndTheSettings)
{
    DroneRig r;
    r.strip->volumeSlider.setValue (-12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (r.pad.volumeDb, -12.0f);
    EXPECT_FLOAT_EQ (r.pad.engine.gainDb.load(), -12.0f);
    EXPECT_EQ (r.saved ("padVolume").getDoubleValue(), -12.0);
    EXPECT_EQ (r.strip->volumeSlider.getTextFromValue (-6.0), "Drone volume -6.0 dB");
    r.strip->volumeSlider.setValue (r.strip->volumeSlider.getDoubleClickReturnValue(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (r.pad.volumeDb, -6.0f);
}

TEST (DroneStrip, MeterLightsOneSegmentPerStep)
{
    struct Case
    {
        double db;
        int lit;
    };
    const Case cases[] = { { -40.0, 0 }, { -39.5, 1 }, { -17.0, 7 }, { 6.0, 14 } };
    for (const auto& c : cases)
    {
        DroneRig r;
        r.strip->volumeSlider.setValue (c.db, juce::dontSendNotification);
        const auto image = testsupport::renderComponent (*r.strip);
        const auto meter = r.strip->volumeSlider.getBounds().toFloat();
        const float s = (meter.getWidth() - 6.0f) / 14.0f;
        int lit = 0;
        for (int i = 0; i < 14; ++i)
        {
            const auto px = testsupport::pixelAt (image, (int) (meter.getX() + 3.0f + (float) i * s + (s - 1.5f) / 2.0f), (int) meter.getCentreY());
            lit += px.getGreen() > 0xc0 ? 1 : 0;
        }
        EXPECT_EQ (lit, c.lit) << c.db;
    }
}

TEST (DroneStrip, CutOffsTextsAndLabels)
{
    EXPECT_EQ (DroneStrip::lowCutText (141.4), "Drone low cut 141 Hz");
    EXPECT_EQ (DroneStrip::lowCutText (20.4), "Drone low cut off");
    EXPECT_EQ (DroneStrip::highCutText (12000.0), "Drone high cut 12.0 kHz");
    EXPECT_EQ (DroneStrip::highCutText (19999.6), "Drone high cut off");
    EXPECT_EQ (DroneStrip::highCutText (999.0), "Drone high cut 999 Hz");

    DroneRig r;
    auto& low = r.strip->lowCutSlider;
    EXPECT_NEAR (low.proportionOfLengthToValue (0.5), std::sqrt (20.0 * 1000.0), 1.0) << "the geometric middle sits mid-bar";
    low.setValue (300.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (r.pad.lowCutHz.load(), 300.0f);
    EXPECT_EQ (r.saved ("padLowCut").getDoubleValue(), 300.0);
    r.strip->highCutSlider.setValue (4000.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (r.pad.highCutHz.load(), 4000.0f);

    // The labels show which filter is on: LO CUT bright at 300 Hz, dim once it is off.
    const auto labelInk = [&]
    {
        // The labels alone, over black: the brightest pixel is their ink.
        juce::Image image (juce::Image::RGB, r.strip->getWidth(), r.strip->getHeight(), true);
        {
            juce::Graphics g (image);
            r.strip->paintOverChildren (g);
        }
        float brightest = 0.0f;
        const auto b = low.getBounds();
        for (int y = b.getY(); y < b.getBottom(); ++y)
            for (int x = b.getX(); x < b.getRight(); ++x)
                brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
        return brightest;
    };
    const float on = labelInk();
    low.setValue (low.getDoubleClickReturnValue(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (r.pad.lowCutHz.load(), 20.0f);
    EXPECT_EQ (low.getTextFromValue (low.getValue()), "Drone low cut off");
    EXPECT_LT (labelInk(), on - 0.1f);
}

TEST (DroneStrip, PollFollowsThePlayerUnlessTheCutIsHeld)
{
    DroneRig r;
    r.pad.setLowCut (250.0f);
    r.pad.setHighCut (6000.0f);
    r.strip->tick();
    EXPECT_NEAR (r.strip->lowCutSlider.getValue(), 250.0, 0.5);
    EXPECT_NEAR (r.strip->highCutSlider.getValue(), 6000.0, 0.5);
    EXPECT_TRUE (r.saved ("padLowCut").isEmpty()) << "the poll only shows, it does not save";

    r.pad.start();
    r.strip->tick();
    EXPECT_TRUE (r.strip->shownPlaying);
    EXPECT_EQ (r.strip->shownStatus, r.pad.statusText);
}

TEST (DroneStrip, FolderChoiceScansSavesAndIgnoresCancel)
{
    DroneRig r;
    r.strip->chooseFolder();
    ASSERT_TRUE (r.folderChosen);
    EXPECT_EQ (r.chooserStart, r.pads.folder());
    EXPECT_TRUE (r.strip->padsButton.getTooltip().contains ("missing F#, B"));

    testsupport::TempFolder other;
    for (const char* name : { "C", "D" })
        testsupport::writeSinePad (other.file (juce::String (name) + ".wav"), 48000.0, 4800, 220.0, 0.25f);
    r.folderChosen (juce::File());
    EXPECT_EQ (r.pad.padSet.folderPath, r.pads.folder().getFullPathName()) << "cancelled: nothing changes";
    r.folderChosen (other.folder());
    EXPECT_EQ (r.pad.padSet.folderPath, other.folder().getFullPathName());
    EXPECT_EQ (r.saved ("padFolder"), other.folder().getFullPathName());
    EXPECT_TRUE (r.strip->padsButton.getTooltip().startsWith ("Pad folder: " + other.folder().getFullPathName()));

    r.strip->chooseFolder();
    auto late = r.folderChosen;
    r.strip.reset();
    late (r.pads.folder());
    EXPECT_EQ (r.pad.padSet.folderPath, other.folder().getFullPathName()) << "a strip that is gone changes nothing";
}

TEST (DroneStrip, NoPadsStartReportsInTheTooltip)
{
    DroneRig r (false);
    r.click (DroneRig::droneKey());
    EXPECT_FALSE (r.pad.playing);
    EXPECT_TRUE (r.strip->getTooltip().endsWith ("\nChoose a drone pad folder first")) << r.strip->getTooltip();
    EXPECT_EQ (r.strip->padsButton.getButtonText(), juce::String::fromUTF8 ("Pads\xe2\x80\xa6"));
    EXPECT_EQ (r.strip->padsButton.getButtonText().getLastCharacter(), (juce::juce_wchar) 0x2026);
}

// A DRONE click that cannot start the drone, and a pad that stops because it cannot be
// played, say why on the strip itself (over the key cells) for about four seconds.
TEST (DroneStrip, ADroneThatCannotPlaySaysWhyOnTheStrip)
{
    // The key cells' pixels, to see whether anything changed there.
    const auto cells = [] (DroneStrip& strip)
    {
        const auto image = testsupport::renderComponent (strip);
        juce::Array<juce::uint32> pixels;
        for (int x = 72; x < 72 + 26 * 12 - 2; x += 3)
            for (int y = 2; y < strip.getHeight() - 2; y += 3)
                pixels.add (testsupport::pixelAt (image, x, y).getARGB());
        return pixels;
    };

    DroneRig none (false);
    const auto before = cells (*none.strip);
    none.click (DroneRig::droneKey());
    ASSERT_FALSE (none.pad.playing);
    EXPECT_EQ (none.strip->notice, "Choose a drone pad folder first");
    EXPECT_NE (cells (*none.strip), before) << "the click changes what the strip shows";
    for (int i = 0; i < 59; ++i)
        none.strip->tick();
    EXPECT_EQ (none.strip->notice, "Choose a drone pad folder first") << "still there after 3.9 s";
    none.strip->tick();
    EXPECT_TRUE (none.strip->notice.isEmpty());
    EXPECT_EQ (cells (*none.strip), before);

    // A pad that is gone when it is to play.
    DroneRig r;
    r.pads.file ("C.wav").deleteFile();
    r.strip->tick();
    r.click (DroneRig::droneKey());
    ASSERT_TRUE (r.pad.playing);
    EXPECT_TRUE (r.strip->notice.isEmpty()) << "a drone that starts needs no word";
    r.strip->tick();
    ASSERT_TRUE (testsupport::waitUntil ([&] {
        r.pad.timerCallback();
        return ! r.pad.playing;
    }));
    r.strip->tick();
    EXPECT_EQ (r.strip->notice, "Can't play C.wav: file not found");

    // A click on the strip takes the notice away; stopping the drone by hand says nothing.
    r.click (DroneRig::cell (2));
    EXPECT_TRUE (r.strip->notice.isEmpty());
    r.click (DroneRig::droneKey());
    ASSERT_TRUE (r.pad.playing);
    r.click (DroneRig::droneKey());
    r.strip->tick();
    EXPECT_TRUE (r.strip->notice.isEmpty());
}

TEST (DroneStrip, CurrentKeyIsAmberAndKeysWithoutPadsAreDim)
{
    DroneRig r;
    r.pad.key = 2;
    const auto faceAt = [&] (int k) { return testsupport::pixelAt (testsupport::renderComponent (*r.strip), (int) DroneRig::cell (k).x - 8, 4); };
    EXPECT_TRUE (testsupport::near (faceAt (2), hw::strip::amber.withMultipliedBrightness (0.55f), 3)) << "stopped: dim amber";
    r.pad.start();
    EXPECT_TRUE (testsupport::near (faceAt (2), hw::strip::amber, 3)) << "playing: amber";
    r.strip->hover = 6;
    EXPECT_TRUE (testsupport::near (faceAt (6), hw::strip::face, 3)) << "a key without a pad does not light under the mouse";
    r.strip->hover = 5;
    EXPECT_TRUE (testsupport::near (faceAt (5), hw::strip::faceHi, 3));
}

// A pad added while the instrument runs: a click on its key takes it, with the drone on
// or off, and the strip no longer shows it missing.
TEST (DroneStrip, AKeyWhosePadWasAddedWhileRunningIsTaken)
{
    for (const bool playing : { true, false })
    {
        const char* what = playing ? "while the drone plays" : "while it is off";
        DroneRig r;
        if (playing)
            r.click (DroneRig::droneKey());
        ASSERT_EQ (r.pad.playing, playing) << what;
        ASSERT_TRUE (testsupport::writeSinePad (r.pads.file ("F#.wav"), 48000.0, 4800, 185.0, 0.25f)) << what;

        r.click (DroneRig::cell (6));
        EXPECT_EQ (r.pad.key, 6) << what;
        EXPECT_TRUE (r.strip->notice.isEmpty()) << what << ": " << r.strip->notice;
        EXPECT_EQ (r.saved ("padKey"), "6") << what;
        EXPECT_EQ (r.strip->padsButton.getTooltip(),
                   "Pad folder: " + r.pads.folder().getFullPathName() + " (missing B)") << what;
        if (! playing)
            r.click (DroneRig::droneKey());
        ASSERT_TRUE (r.pad.playing) << what;
        EXPECT_EQ (r.pad.slotStates[r.pad.currentSlot].key, 6) << what << ": F# sounds";
    }
}

// With no pad folder at all, a key click only chooses the key: there is no folder to name.
TEST (DroneStrip, AKeyClickWithNoPadFolderChoosesTheKey)
{
    DroneRig r (false);
    r.pad.setFolder (juce::File());
    r.click (DroneRig::cell (4));
    EXPECT_EQ (r.pad.key, 4);
    EXPECT_TRUE (r.strip->notice.isEmpty()) << r.strip->notice;
    EXPECT_EQ (r.saved ("padKey"), "4");
}

// A stored pad folder that is away when the instrument starts (on a stick not plugged in)
// stays in the settings when the strip saves them, after a key click and after a start
// and a key click; the folder the user chooses replaces it.
TEST (DroneStrip, AStoredFolderThatIsAwayStaysInTheSettingsUntilAnotherIsChosen)
{
    for (const bool startFirst : { false, true })
    {
        const char* what = startFirst ? "a start, then a key click" : "a key click";
        testsupport::TempHome home;
        const auto stick = home.folder().getChildFile ("Stick/Pads");
        {
            const auto file = tvlsettings::file();
            file.getParentDirectory().createDirectory();
            juce::PropertiesFile settings (file, tvlsettings::options());
            settings.setValue ("padFolder", stick.getFullPathName());
            ASSERT_TRUE (settings.save()) << what;
        }
        auto p = std::make_unique<CorradoProcessor>();
        p->stopTimer();
        ASSERT_NE (p->dronePad.padSet.folderPath, stick.getFullPathName()) << what << ": a default stands in";
        DroneStrip strip (*p);
        strip.setSize (DroneStrip::neededWidth, 26);
        if (startFirst)
        {
            strip.mouseDown (mouseAt (strip, DroneRig::droneKey()));
            ASSERT_FALSE (p->dronePad.playing) << what;
        }
        strip.mouseDown (mouseAt (strip, DroneRig::cell (4)));
        ASSERT_EQ (p->settings->getValue ("padKey"), "4") << what << ": saved";
        ASSERT_TRUE (testsupport::written (*p->settings)) << what;
        juce::PropertiesFile onDisk (tvlsettings::file(), tvlsettings::options());
        EXPECT_EQ (onDisk.getValue ("padFolder"), stick.getFullPathName()) << what;

        std::function<void (const juce::File&)> chosen;
        strip.seams.chooseFolder = [&chosen] (const juce::String&, const juce::File&, std::function<void (const juce::File&)> done)
        { chosen = std::move (done); };
        strip.chooseFolder();
        ASSERT_TRUE (chosen != nullptr) << what;
        const auto other = home.folder().getChildFile ("Other Pads");
        ASSERT_TRUE (other.createDirectory()) << what;
        chosen (other);
        ASSERT_TRUE (testsupport::written (*p->settings)) << what;
        juce::PropertiesFile afterChoice (tvlsettings::file(), tvlsettings::options());
        EXPECT_EQ (afterChoice.getValue ("padFolder"), other.getFullPathName()) << what;
    }
}
