// The About box: its texts, row layout and painting.
#include "editor/popups/AboutPopup.h"

#include "editor/look/CorradoLookAndFeel.h"
#include "editor/popups/PopupLook.h"

#include <cmath>

// Fills and paints the About box from one table of rows. The constructor fixes the version line
// and the location, so painting only reads them. Each paint asks rowAreas for the areas and walks
// them in step with the rows, while resized places just the button, which calls the reveal seam
// when clicked.
juce::String wrapperKind (juce::AudioProcessor::WrapperType wrapper)
{
    if (wrapper == juce::AudioProcessor::wrapperType_VST3)
        return "VST3 plug-in";
    if (wrapper == juce::AudioProcessor::wrapperType_AudioUnit)
        return "Audio Unit plug-in";
    if (wrapper == juce::AudioProcessor::wrapperType_Standalone)
        return "Standalone app";
    return "Plug-in";
}

AboutPopup::AboutPopup (juce::AudioProcessor::WrapperType wrapper)
{
    showInFinder.onClick = [this]
    {
        // The seam is looked up at the click, so one replaced after construction takes effect; an
        // empty one makes the click do nothing.
        if (seams.reveal)
            seams.reveal (location);
    };
    addAndMakeVisible (showInFinder);
    location = juce::File::getSpecialLocation (juce::File::currentApplicationFile);
    versionLine = "Version " + popuplook::version() + juce::String::fromUTF8 ("  \xc2\xb7  ") + wrapperKind (wrapper);
    setSize (380, 280);
}

std::array<juce::Rectangle<int>, AboutPopup::rows.size()> AboutPopup::rowAreas() const
{
    const int w = juce::jmax (0, getWidth() - 32);
    int y = 12;
    int left = juce::jmax (0, getHeight() - 24);
    std::array<juce::Rectangle<int>, rows.size()> areas;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        // The fixed rows add up to 206, so at a height of 280 the last one gets 280 - 24 - 206 =
        // 50. A row of -1 must come last, as it leaves nothing for those after it. In a box too
        // short, rows shrink to 0 and never go negative.
        const int h = rows[i].height < 0 ? left : juce::jmin (rows[i].height, left);
        areas[i] = { 16, y, w, h };
        y += h;
        left -= h;
    }
    return areas;
}

void AboutPopup::resized()
{
    // At a width of 380 the button spans 248 to 364, ending at the rows' right margin. It shares
    // the Mark row, whose text is left-aligned.
    showInFinder.setBounds (getWidth() - 132, 16, 116, 24);
}

void AboutPopup::paint (juce::Graphics& g)
{
    const auto areas = rowAreas();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto area = areas[i];
        switch (rows[i].face)
        {
            case Face::Mark:
            {
                const auto font = look::font (24.0f, true);
                g.setFont (font);
                g.setColour (CorradoLookAndFeel::accent);
                g.drawText ("TVL", area, juce::Justification::centredLeft, true);
                // The trailing blank is measured too and gives the gap between the words; rounding
                // up keeps them from touching.
                const int markWidth = (int) std::ceil (look::textWidth (font, "TVL "));
                g.setColour (CorradoLookAndFeel::text);
                g.drawText ("VAVOV", area.withTrimmedLeft (juce::jmin (markWidth, area.getWidth())),
                            juce::Justification::centredLeft, true);
                break;
            }
            case Face::Maker:
                g.setFont (look::font (11.5f, true));
                g.setColour (CorradoLookAndFeel::textDim);
                g.drawText ("by Quillon", area, juce::Justification::centredLeft, true);
                break;
            case Face::Version:
                g.setFont (look::font (15.0f, true));
                g.setColour (CorradoLookAndFeel::text);
                g.drawText (versionLine, area, juce::Justification::centredLeft, true);
                break;
            case Face::Built:
                g.setFont (look::font (12.0f, false));
                g.setColour (CorradoLookAndFeel::textDim);
                // __DATE__ is the day this source file was compiled, so a build that reuses its
                // object file keeps the earlier date.
                g.drawText (juce::String ("Built ") + __DATE__, area, juce::Justification::centredLeft, true);
                break;
            case Face::Caption:
                g.setFont (look::font (11.0f, true));
                g.setColour (CorradoLookAndFeel::textDim);
                g.drawText ("THIS COPY IS INSTALLED AT", area, juce::Justification::centredLeft, true);
                break;
            case Face::Location:
                g.setFont (look::font (12.0f, false));
                g.setColour (CorradoLookAndFeel::text);
                // A long path may take two lines and be squeezed to 0.8 of its width to fit the
                // row.
                g.drawFittedText (popuplook::homeAsTilde (location.getFullPathName()), area,
                                  juce::Justification::topLeft, 2, 0.8f);
                break;
            case Face::Credits:
            case Face::Notice:
                // No credit or notice text is given to this build: the rows stay empty.
                break;
            case Face::Gap:
                break;
        }
    }
}
