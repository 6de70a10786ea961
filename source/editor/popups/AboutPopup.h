// The About box: name, maker, version and running format, build date, where this copy is
// installed, and the notice rows.
#pragma once

#include "panel/UiSeams.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class AboutPopup : public juce::Component
{
public:
    // The rows of the box, top to bottom, each with its height; texts left empty are not
    // drawn (their rows keep their place).
    enum class Face
    {
        Mark,
        Maker,
        Version,
        Built,
        Caption,
        Location,
        Credits,
        Notice,
        Gap
    };
    struct Row
    {
        Face face;
        int height; // -1: the rest of the box
    };
    static constexpr std::array<Row, 12> rows { {
        { Face::Mark, 30 },
        { Face::Maker, 16 },
        { Face::Gap, 10 },
        { Face::Version, 20 },
        { Face::Built, 18 },
        { Face::Gap, 8 },
        { Face::Caption, 16 },
        { Face::Location, 34 },
        { Face::Gap, 6 },
        { Face::Credits, 44 },
        { Face::Gap, 4 },
        { Face::Notice, -1 },
    } };

    explicit AboutPopup (juce::AudioProcessor::WrapperType wrapper);

    // The areas of the rows as laid out at the present size, in `rows` order.
    std::array<juce::Rectangle<int>, rows.size()> rowAreas() const;

    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::String versionLine;
    juce::File location;
    juce::TextButton showInFinder { "Show in Finder" };

    // How "Show in Finder" reaches the desktop; the owner may replace it, tests do.
    UiSeams seams = UiSeams::framework();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPopup)
};

// "VST3 plug-in", "Audio Unit plug-in", "Standalone app" or "Plug-in".
juce::String wrapperKind (juce::AudioProcessor::WrapperType wrapper);
