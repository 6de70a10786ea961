// The piano screen: every piano of the sound folders by category, the focused piano
// layer's current one, and its own menu entries.
#include "editor/EditorScreensDetail.h"

#include "editor/screens/ScreenProviders.h"
#include "processor/UserFolder.h"

namespace editorscreens
{
void setupPiano (CorradoEditor& e)
{
    auto& screen = e.pianoScreen;
    auto& p = e.processorRef;
    screen.emptyText = "No pianos yet: add a folder with .npno files";
    screen.searchHint = "Search pianos";
    auto kept = std::make_shared<KeptItems<juce::Array<juce::File>>>();
    screen.getItems = [&e, kept]
    {
        auto& processor = e.processorRef;
        return kept->get (e.screensWaitForWalks ? processor.findPianos() : processor.knownPianos(),
                          [&e] (const juce::Array<juce::File>& pianos)
                          { return screenproviders::pianoItems (pianos, [&e] (const juce::File& f) { e.pickPiano (f); }); });
    };
    screen.getCurrentIndex = [&e, &p] (const std::vector<SectionScreen::Item>& items)
    {
        const int layer = juce::jlimit (0, 1, p.focusedLayer[1].load());
        const auto piano = screenproviders::soundInQuestion (p.getStatus(), e.pendingPianoPath, pianoPath (p, layer));
        return screenproviders::pianoIndex (items, piano);
    };
    setFileEntries (e, screen, "Load Piano File...", "Show Pianos Folder in Finder",
                    tvlpaths::userFolder().getChildFile ("Pianos"), [&e] { e.choosePianoFile(); });
}
} // namespace editorscreens

void CorradoEditor::choosePianoFile()
{
    const int layer = juce::jlimit (0, 1, processorRef.focusedLayer[1].load());
    editorscreens::chooseSoundFile (*this, "Open a piano", "*.npno", editorscreens::pianoPath (processorRef, layer),
                                    tvlpaths::userFolder().getChildFile ("Pianos"),
                                    [this] (const juce::File& f) { pickPiano (f); });
}

void CorradoEditor::pickPiano (const juce::File& file)
{
    auto& p = processorRef;
    pendingPianoPath = file;
    const int layer = juce::jlimit (0, 1, p.focusedLayer[1].load());
    // A parked program switch stops waiting for this layer. The processor tests for the
    // switch under its lock and frees a piano already parked for it only after leaving it.
    p.withdrawFromDeferred (layer);
    p.startPianoLoad (file, layer, false);
    p.applyDeferredIfReady();
    editorscreens::setFocused (p, "pianoOn", 1.0f);
}
