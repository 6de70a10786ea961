// Where every child of the window sits: the flat window at 1240 x 904, or the hardware
// panel scaled to the window's width with the keyboard and wheels below it.
#include "editor/CorradoEditor.h"

#include "editor/CorradoEditorDetail.h"
#include "editor/EditorTables.h"
#include "panel/PerformanceWheels.h"
#include "panel/stage/VavovPanel.h"
#include "panel/strips/DroneStrip.h"
#include "panel/strips/MidiLearnStrip.h"
#include "panel/strips/PanicKey.h"
#include "panel/strips/TransposeStrip.h"

#include <initializer_list>

namespace
{
using Rect = juce::Rectangle<int>;

Rect toRect (const editortables::Rect& r) { return { r.x, r.y, r.w, r.h }; }

// A knob's cell: the caption over the top 16 px, the slider below, at most 76 px wide
// and centred.
void placeKnob (CorradoEditor::Knob& knob, Rect cell)
{
    knob.caption.setBounds (cell.removeFromTop (16));
    const int sliderWidth = juce::jmin (cell.getWidth(), 76);
    knob.slider.setBounds (cell.getX() + (cell.getWidth() - sliderWidth) / 2, cell.getY(), sliderWidth, cell.getHeight());
}

// A combo's cell: a 15 px caption directly above its 24 px box.
void placeCombo (CorradoEditor::Combo& combo, Rect cell)
{
    combo.caption.setBounds (cell.removeFromTop (15));
    combo.box.setBounds (cell.removeFromTop (24));
}

// Two rows of 98 px over equal columns; each knob takes the next column of its row, a
// null entry leaves its cell empty.
void knobGrid (Rect area, int columns, std::initializer_list<CorradoEditor::Knob*> top,
               std::initializer_list<CorradoEditor::Knob*> bottom)
{
    const int columnWidth = area.getWidth() / columns;
    for (auto row : { top, bottom })
    {
        const Rect band = area.removeFromTop (98);
        int x = band.getX();
        for (auto* knob : row)
        {
            if (knob != nullptr)
                placeKnob (*knob, { x, band.getY(), columnWidth, band.getHeight() });
            x += columnWidth;
        }
    }
}
} // namespace

void CorradoEditor::resized()
{
    if (logoSpot != nullptr)
        logoSpot->setVisible (panel == nullptr);
    if (panel != nullptr)
        layoutPanel();
    else
        layoutFlat();
}

void CorradoEditor::layoutPanel()
{
    const int W = getWidth();
    const int H = getHeight();
    const float s = (float) W / 1600.0f;
    auto r = [s] (float v) { return juce::roundToInt (v * s); };

    panel->setTransform (juce::AffineTransform::scale (s));
    panel->setBounds (0, 0, 1600, 358);

    const int keysX = r (100.0f);
    const int keysY = r (358.0f) + r (12.0f);
    const int keysW = W - (r (100.0f) + r (26.0f));
    keyboard.setBounds (keysX, keysY, keysW, H - keysY - r (6.0f));
    zoneArea = { r (100.0f), r (358.0f), keyboard.getWidth(), r (12.0f) };

    if (wheels != nullptr)
    {
        wheels->panelLook = true;
        wheels->repaint();
        wheels->setBounds (r (10.0f), keysY, r (100.0f) - r (16.0f), H - keysY - r (10.0f));
    }
    keyboard.setKeyWidth ((float) keyboard.getWidth() / 52.0f);
}

void CorradoEditor::layoutFlat()
{
    const int W = getWidth();
    auto area = getLocalBounds();

    auto keyRow = area.removeFromBottom (juce::jmin (area.getHeight(), 118));
    if (wheels != nullptr)
    {
        wheels->panelLook = false;
        wheels->repaint();
        wheels->setBounds (keyRow.removeFromLeft (juce::jmin (keyRow.getWidth(), 84)));
    }
    keyboard.setBounds (keyRow);
    keyboard.setKeyWidth ((float) keyRow.getWidth() / 52.0f);

    zoneArea = area.removeFromBottom (16);
    area.removeFromBottom (4);

    auto strip = area.removeFromBottom (24);
    const int stripLeft = juce::jmin (W, 98);
    droneLabelArea = { 14, strip.getY(), juce::jmax (stripLeft - 14, 0), strip.getHeight() };
    strip.setLeft (juce::jmax (strip.getX(), stripLeft));
    droneStrip->setBounds (strip.removeFromLeft (664));
    strip.removeFromLeft (10);
    transposeStrip->setBounds (strip.removeFromLeft (168));
    strip.removeFromLeft (8);
    panicKey->setBounds (strip.removeFromLeft (56));
    strip.removeFromLeft (10);
    midiLearnStrip->setBounds (strip.withWidth (strip.getWidth() < 15 ? 0 : strip.getWidth() - 14));
    area.removeFromBottom (8);

    // Top row: the logo at the left, the program row and the window's keys from the right.
    auto top = area.removeFromTop (50);
    Rect topRow (14, top.getY() + 10, juce::jmax (W - 28, 0), 30);
    if (logoSpot != nullptr)
        logoSpot->setBounds (14, 4, 200, 42);
    topRow.removeFromLeft (200);
    settingsButton.setBounds (topRow.removeFromRight (130));
    topRow.removeFromRight (10);
    skinBox.setBounds (topRow.removeFromRight (112));
    skinLabel.setBounds (topRow.removeFromRight (40));
    topRow.removeFromRight (10);
    effectsButton.setBounds (topRow.removeFromRight (90));
    topRow.removeFromRight (16);
    morphKeys[2].setBounds (topRow.removeFromRight (56));
    topRow.removeFromRight (4);
    morphKeys[1].setBounds (topRow.removeFromRight (56));
    topRow.removeFromRight (4);
    morphKeys[0].setBounds (topRow.removeFromRight (56));
    topRow.removeFromRight (16);
    storeButton.setBounds (topRow.removeFromRight (56));
    topRow.removeFromRight (6);
    nextButton.setBounds (topRow.removeFromRight (26));
    {
        const int left = topRow.getWidth();
        const int width = left < 151 ? 120 : juce::jmin (left - 30, 220);
        programButton.setBounds (topRow.removeFromRight (juce::jmin (width, left)));
    }
    prevButton.setBounds (topRow.removeFromRight (26));
    hintArea = topRow.withTrimmedRight (12);

    // Section rows.
    auto sections = area.withTrimmedLeft (14).withTrimmedRight (14);
    auto row1 = sections.removeFromTop (222);
    rotaryArea = row1.removeFromRight (300);
    row1.removeFromRight (10);
    organArea = row1;
    sections.removeFromTop (8);
    synthArea = sections.removeFromTop (252);
    sections.removeFromTop (8);
    auto row3 = sections;
    masterArea = row3.removeFromRight (90);
    row3.removeFromRight (10);
    reverbArea = row3.removeFromRight (140);
    row3.removeFromRight (10);
    eqArea = row3.removeFromRight (200);
    row3.removeFromRight (10);
    keyboardSectionArea = row3.removeFromRight (110);
    row3.removeFromRight (10);
    pianoArea = row3;

    // The synth's column captions, 14 px apart.
    synthCaptions.clear();
    {
        static const std::pair<const char*, int> columns[] = { { "OSCILLATOR", 226 }, { "FILTER", 262 },
                                                               { "ENVELOPES", 270 },  { "LFO", 150 },
                                                               { "ARPEGGIATOR", 140 }, { "SECTION", 74 } };
        int x = synthArea.getX() + 10;
        for (const auto& [caption, width] : columns)
        {
            synthCaptions.emplace_back (Rect (x, synthArea.getY() + 30, width, synthArea.getHeight() - 34), caption);
            x += width + 14;
        }
    }
    rotorArea = { rotaryArea.getX() + 136, rotaryArea.getY() + 38, 148, 172 };
    envNoteArea = { 756, 346, 54, 40 };

    // Each section's ON switch and layer keys sit on its title line.
    auto onKeyArea = [] (Rect section) { return Rect (section.getRight() - 52, section.getY() + 3, 46, 20); };
    const Rect layerPanels[3] = { organArea, pianoArea, synthArea };
    for (int s = 0; s < 3; ++s)
        for (int l = 0; l < (s == 2 ? 3 : 2); ++l)
            layerKeys[s][l].setBounds (layerPanels[s].getX() + 84 + 26 * l, layerPanels[s].getY() + 4, 22, 18);

    organScreen.setBounds (24, 82, 210, 78);
    synthScreen.setBounds (24, 330, 226, 78);
    pianoScreen.setBounds (24, 572, 240, 78);

    for (int i = 0; i < (int) drawbars.size(); ++i)
        drawbars[(size_t) i]->setBounds (248 + 38 * i, 82, 38, 184);

    using editortables::Kind;
    using editortables::Place;
    for (const auto& row : editortables::flatControls())
    {
        const Rect r = toRect (row.rect);
        switch (row.kind)
        {
            case Kind::knob:
                if (row.place == Place::cell)
                    placeKnob (this->*row.knob, r);
                break;
            case Kind::toggle:
            {
                auto& button = (this->*row.toggle).button;
                if (row.place == Place::onKey)
                {
                    const juce::String id (row.id);
                    const Rect panelArea = id == "organOn" ? organArea : id == "rotOn" ? rotaryArea
                                         : id == "pianoOn" ? pianoArea : synthArea;
                    button.setBounds (onKeyArea (panelArea));
                }
                else
                {
                    button.setBounds (r);
                }
                break;
            }
            case Kind::combo:
                if (row.place == Place::box)
                    (this->*row.combo).box.setBounds (r);
                else
                    placeCombo (this->*row.combo, r);
                break;
            case Kind::label:
                (this->*row.label).setBounds (r);
                break;
            case Kind::tapKey:
                tapButton.setBounds (r);
                break;
            case Kind::controllersKey:
                controllersButton.setBounds (r);
                break;
            case Kind::splitNote:
                splitBox.setBounds (r);
                break;
            case Kind::drawbars:
                break;
        }
    }

    // The filter knobs right of the filter type, and the envelopes with the note in the
    // empty fifth cell of the top row.
    knobGrid ({ 354, 326, 172, 202 }, 3, { &cutoff, &reso, &fEnv }, { &fTrack, &fVel, nullptr });
    knobGrid ({ 540, 326, 270, 202 }, 5, { &fA, &fD, &fS, &fR, nullptr }, { &aA, &aD, &aS, &aR, &aVel });
}
