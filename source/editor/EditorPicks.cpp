// Picking a sound for the focused layer: a piano into the focused piano layer, a Nord
// Sample into the focused synth layer.
#include "editor/CorradoEditor.h"

#include "processor/PluginProcessor.h"

namespace
{
// A side effect of a pick, not an edit of the user's: no gesture. A missing id is skipped.
void setWithoutGesture (CorradoProcessor& p, const juce::String& id, float value)
{
    if (auto* parameter = p.apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

void CorradoEditor::pickPiano (const juce::File& file)
{
    auto& p = processorRef;
    pendingPianoPath = file.getFullPathName();
    const int layer = juce::jlimit (0, 1, p.focusedLayer[1].load());
    // A parked program switch no longer waits for this layer.
    p.withdrawFromDeferred (layer);
    p.startPianoLoad (file, layer, false);
    p.applyDeferredIfReady();
    setWithoutGesture (p, p.focusedId ("pianoOn"), 1.0f);
}

void CorradoEditor::pickSample (const juce::File& file)
{
    auto& p = processorRef;
    pendingSamplePath = file.getFullPathName();
    const int layer = juce::jlimit (0, 2, p.focusedLayer[2].load());
    p.withdrawFromDeferred (2 + layer);
    p.startSampleLoad (file, layer, false);
    p.applyDeferredIfReady();
    setWithoutGesture (p, p.focusedId ("wave"), 6.0f);
    setWithoutGesture (p, p.focusedId ("synthOn"), 1.0f);
}
