// The About box: its texts, row layout and painting.
#include "editor/popups/AboutPopup.h"

#include "editor/popups/PopupLook.h"

#include <cmath>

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
        const int h = rows[i].height < 0 ? left : juce::jmin (rows[i].height, left);
        areas[i] = { 16, y, w, h };
        y += h;
        left -= h;
    }
    return areas;
}

void AboutPopup::resized()
{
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
                const auto font = popuplook::bold (24.0f);
                g.setFont (font);
                g.setColour (popuplook::accent());
                g.drawText ("TVL", area, juce::Justification::centredLeft, true);
                const int markWidth = (int) std::ceil (font.getStringWidthFloat ("TVL "));
                g.setColour (popuplook::text());
                g.drawText ("VAVOV", area.withTrimmedLeft (juce::jmin (markWidth, area.getWidth())),
                            juce::Justification::centredLeft, true);
                break;
            }
            case Face::Maker:
                g.setFont (popuplook::bold (11.5f));
                g.setColour (popuplook::textDim());
                g.drawText ("by Quillon", area, juce::Justification::centredLeft, true);
                break;
            case Face::Version:
                g.setFont (popuplook::bold (15.0f));
                g.setColour (popuplook::text());
                g.drawText (versionLine, area, juce::Justification::centredLeft, true);
                break;
            case Face::Built:
                g.setFont (popuplook::plain (12.0f));
                g.setColour (popuplook::textDim());
                g.drawText (juce::String ("Built ") + __DATE__, area, juce::Justification::centredLeft, true);
                break;
            case Face::Caption:
                g.setFont (popuplook::bold (11.0f));
                g.setColour (popuplook::textDim());
                g.drawText ("THIS COPY IS INSTALLED AT", area, juce::Justification::centredLeft, true);
                break;
            case Face::Location:
                g.setFont (popuplook::plain (12.0f));
                g.setColour (popuplook::text());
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
