// Every hardware-look widget, the wheels, the keyboard and the strips in their states, on one sheet.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CorradoProcessor;

// A review sheet for snapshots: the widgets are shown unbound, their states set
// directly, so the sheet looks the same whatever the processor holds. Paint it at once
// after building it (the wheels' poll would take the processor's positions).
class WidgetGallery : public juce::Component
{
public:
    explicit WidgetGallery (CorradoProcessor& processor);
    ~WidgetGallery() override;

    void paint (juce::Graphics& g) override;

    static constexpr int width = 1000, height = 940;

private:
    struct Parts;
    std::unique_ptr<Parts> parts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WidgetGallery)
};
