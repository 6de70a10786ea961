// What the window draws behind its controls, probed at pixels away from any text, in
// each palette.
#include "EditorRig.h"

#include "editor/look/FlatColours.h"
#include "support/ComponentImage.h"

using editortest::Rig;
using testsupport::near;
using testsupport::pixelAt;
using L = CorradoLookAndFeel;

namespace
{
// The window's own paint, without its children on top.
juce::Image paintOwn (CorradoEditor& e)
{
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    e.paint (g);
    return image;
}

// The left edge of key n in window coordinates.
int keyX (CorradoEditor& e, int note) { return e.keyboard.getX() + juce::roundToInt (e.keyboard.getKeyStartPosition (note)); }
} // namespace

TEST (EditorPaint, BackgroundPanelsAndCaptionsInBothPalettes)
{
    for (const int skin : { 0, 1 })
    {
        Rig rig (skin);
        const auto image = paintOwn (*rig.editor);
        const auto what = juce::String ("skin ") + juce::String (skin);
        // Background between the panels, the organ panel's face and its edge.
        EXPECT_TRUE (near (pixelAt (image, 5, 150), L::background)) << what;
        EXPECT_TRUE (near (pixelAt (image, 905, 265), L::panel)) << what;
        EXPECT_TRUE (near (pixelAt (image, 14, 150), L::panelEdge, 40)) << what;
        // The underline of the synth's OSCILLATOR column.
        EXPECT_TRUE (near (pixelAt (image, 200, 324), L::panelEdge)) << what;
        // The master panel, below its title.
        EXPECT_TRUE (near (pixelAt (image, 1180, 700), L::panel)) << what;
        // The zone map's backdrop beside the bars.
        EXPECT_TRUE (near (pixelAt (image, 40, 784), L::background)) << what;
    }
}

TEST (EditorPaint, RotorIndicatorsTakeTheOrganColourOnlyWhileTheSpeakerIsOn)
{
    Rig rig;
    auto& e = *rig.editor;
    rig.processor->hornAngle = 0.0f; // arms straight up and down
    // The horn dial spans 1066, 132 to 1132, 198 (66 across); the drum's 1140, 132 on.
    struct Case
    {
        float rotOn;
        juce::Colour arms;
    };
    for (const auto& c : { Case { 1.0f, L::organ }, Case { 0.5f, L::textDim }, Case { 0.0f, L::textDim } })
    {
        // Written into the tree's value directly: the switch itself never holds 0.5.
        rig.processor->apvts.getRawParameterValue ("rotOn")->store (c.rotOn);
        const auto image = paintOwn (e);
        EXPECT_TRUE (near (pixelAt (image, 1099, 150), c.arms, 12)) << c.rotOn;
        EXPECT_TRUE (near (pixelAt (image, 1075, 165), juce::Colour (flatcolours::drawbarSlot))) << c.rotOn;
        // The drum's wedge points up at angle 0, inside its dial.
        EXPECT_TRUE (near (pixelAt (image, 1173, 150), c.arms, 12)) << c.rotOn;
        // The hub stays in the text colour.
        EXPECT_TRUE (near (pixelAt (image, 1099, 165), L::text, 12)) << c.rotOn;
    }
}

TEST (EditorPaint, RotorAnglesTurnClockwiseFromTwelveOClock)
{
    Rig rig;
    auto& e = *rig.editor;
    rig.set ("rotOn", 1.0f);
    // An eighth of a turn puts the horn's arms towards 1:30 and 7:30 (ends near 1118.6,
    // 145.4 and 1079.4, 184.6 round the centre 1099, 165); 0.6 of a turn points the
    // drum's wedge towards about 7 o'clock round its centre 1173, 165.
    rig.processor->hornAngle = 0.125f;
    rig.processor->drumAngle = 0.6f;
    const auto image = paintOwn (e);
    const juce::Colour face (flatcolours::drawbarSlot);
    struct Probe
    {
        const char* what;
        int x, y;
        juce::Colour colour;
    };
    const Probe probes[] = {
        { "horn arm towards 1:30", 1112, 152, L::organ },
        { "horn arm towards 7:30", 1086, 178, L::organ },
        { "no arm towards 10:30", 1086, 152, face },
        { "no arm towards 4:30", 1112, 178, face },
        { "drum wedge towards 7 o'clock", 1164, 177, L::organ },
        { "no wedge towards 5 o'clock", 1182, 177, face },
        { "no wedge towards 12 o'clock", 1173, 148, face },
    };
    for (const auto& p : probes)
        EXPECT_TRUE (near (pixelAt (image, p.x, p.y), p.colour, 24)) << p.what;
}

TEST (EditorPaint, ZoneMapBarsFollowTheLayersAndTheSplit)
{
    Rig rig;
    auto& e = *rig.editor;
    rig.set ("pianoOn", 1.0f);
    rig.set ("pianoLayer", 1.0f);
    rig.set ("pianoZone", 2.0f); // upper
    rig.set ("split", 60.0f);
    rig.set ("organOn", 1.0f);
    rig.set ("organLayer", 1.0f);
    rig.set ("organZone", 1.0f); // lower
    rig.set ("synthOn", 0.0f);
    rig.set ("synthLayer", 1.0f);

    auto image = paintOwn (e);
    const int c4 = keyX (e, 60);
    // Piano, upper zone: from one pixel right of key 60 to one short of the right end, y 771.
    EXPECT_TRUE (near (pixelAt (image, c4 + 3, 772), L::accent)) << c4;
    EXPECT_TRUE (near (pixelAt (image, c4 - 3, 772), L::background)) << c4;
    EXPECT_TRUE (near (pixelAt (image, 1237, 772), L::accent));
    // Organ, lower zone: its row (offset 6) ends just before key 60.
    EXPECT_TRUE (near (pixelAt (image, c4 - 4, 777), L::organ)) << c4;
    EXPECT_TRUE (near (pixelAt (image, c4 + 4, 777), L::background)) << c4;
    // The synth section is off: no bar, though its layer is on.
    EXPECT_TRUE (near (pixelAt (image, 600, 782), L::background));

    // A layer that is off draws no bar even with its section on; a lower zone under a
    // split at the lowest key has no keys.
    rig.set ("organLayer", 0.0f);
    rig.set ("pianoZone", 1.0f);
    rig.set ("split", 21.0f);
    image = paintOwn (e);
    EXPECT_TRUE (near (pixelAt (image, c4 - 4, 777), L::background));
    EXPECT_TRUE (near (pixelAt (image, 600, 772), L::background));
}

TEST (EditorPaint, DropHintOnlyWhileFilesAreDragged)
{
    Rig rig;
    auto& e = *rig.editor;
    const auto hintFace = L::background.overlaidWith (L::accent.withAlpha ((juce::uint8) 0x26));
    EXPECT_TRUE (near (pixelAt (paintOwn (e), 218, 36), L::background));
    e.fileDragEnter ({ "/tmp/a.npno" }, 0, 0);
    EXPECT_TRUE (near (pixelAt (paintOwn (e), 218, 36), hintFace));
    e.fileDragExit ({ "/tmp/a.npno" });
    EXPECT_TRUE (near (pixelAt (paintOwn (e), 218, 36), L::background));
}

TEST (EditorPaint, PanelSkinDrawsTheBackdropAndThinZoneBarsOnly)
{
    Rig rig (2);
    auto& e = *rig.editor;
    e.setSize (1600, 520);
    rig.set ("pianoOn", 1.0f);
    rig.set ("pianoLayer", 1.0f);
    rig.set ("pianoZone", 0.0f);
    e.fileDragEnter ({ "/tmp/a.npno" }, 0, 0);
    const auto image = paintOwn (e);
    // Between the wheels and the keyboard the red backdrop runs from 0xffb5141c at the
    // panel's foot to 0xff8e0e15 at the bottom.
    const auto top = juce::Colour (flatcolours::panelBackdropTop), bottom = juce::Colour (flatcolours::panelBackdropBottom);
    EXPECT_TRUE (near (pixelAt (image, 97, 360), top, 10));
    EXPECT_TRUE (near (pixelAt (image, 97, 518), bottom, 10));
    // The piano's bar at offset 1 is 1.5 px high and see-through; the strip around it is dark.
    const auto zoneTop = juce::Colour (flatcolours::panelZoneTop);
    EXPECT_TRUE (near (pixelAt (image, 800, 362), zoneTop, 16));
    EXPECT_TRUE (near (pixelAt (image, 800, 359), zoneTop.overlaidWith (L::accent.withAlpha ((juce::uint8) 0x73)), 16));
    // No flat panels or hint: above the panel's area the window is its background.
    EXPECT_TRUE (near (pixelAt (image, 218, 36), L::background));
    EXPECT_TRUE (near (pixelAt (image, 905, 265), L::background));
}

TEST (EditorPaint, SwitchingBetweenTheFlatSkinsMovesNothing)
{
    Rig rig;
    auto& e = *rig.editor;
    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> before;
    for (auto* c : e.getChildren())
        before.emplace_back (c, c->getBounds());
    const auto programText = e.programButton.getButtonText();
    e.chooseSkin (1);
    for (const auto& [c, r] : before)
        EXPECT_EQ (c->getBounds(), r) << c->getName();
    EXPECT_EQ (e.programButton.getButtonText(), programText);
    EXPECT_TRUE (near (pixelAt (paintOwn (e), 5, 150), juce::Colour (0xff9c0f17)));
}
