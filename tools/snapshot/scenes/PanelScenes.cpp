// Snapshot scenes of the hardware-look widgets, the wheels, the keyboard and the strips.
#include "../Scenes.h"

#include "panel/WidgetGallery.h"
#include "processor/PluginProcessor.h"

namespace
{
std::unique_ptr<juce::Component> buildGallery (CorradoProcessor& processor, const snapshot::Options&)
{
    // The strips show what the processor holds: a transpose away from 0 and learn running.
    processor.transpose.store (3);
    processor.setMidiLearn (true);
    return std::make_unique<WidgetGallery> (processor);
}

const snapshot::Registration gallery { "widgets", "every panel widget, wheel, keyboard and strip in its states", buildGallery };
} // namespace
