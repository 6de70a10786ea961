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

std::unique_ptr<juce::Component> buildDragging (CorradoProcessor& processor, const snapshot::Options& options)
{
    auto editor = buildEditor (processor, options);
    dynamic_cast<CorradoEditor&> (*editor).fileDragEnter ({ "Felt Grand.npno" }, 0, 0);
    return editor;
}

const snapshot::Registration window { "editor", "the whole window as it opens", buildEditor };
const snapshot::Registration dragging { "editor-dragging", "the window while files are dragged over it", buildDragging };
} // namespace
