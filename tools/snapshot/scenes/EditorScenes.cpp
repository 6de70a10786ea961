// Snapshot scenes of the whole window.
#include "../Scenes.h"

#include "editor/CorradoEditor.h"
#include "processor/PluginProcessor.h"

namespace
{
std::unique_ptr<juce::Component> buildEditor (CorradoProcessor& processor, const snapshot::Options&)
{
    auto editor = std::make_unique<CorradoEditor> (processor);
    // One refresh fills the keys' texts and colours as the running window shows them.
    editor->tick();
    return editor;
}

const snapshot::Registration window { "editor", "the whole window as it opens", buildEditor };
} // namespace
