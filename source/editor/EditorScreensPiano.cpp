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
    screen.getItems = [&e] { return screenproviders::pianoItems (e.processorRef.findPianos(), [&e] (const juce::File& f) { e.pickPiano (f); }); };
    screen.getCurrentIndex = [&e, &p] (const std::vector<SectionScreen::Item>& items)
    {
        const int layer = juce::jlimit (0, 1, p.focusedLayer[1].load());
        const auto piano = screenproviders::soundInQuestion (p.getStatus(), e.pendingPianoPath, pianoPath (p, layer));
        return screenproviders::pianoIndex (items, piano);
    };
    screen.addMenuExtras = [] (juce::PopupMenu& menu)
    {
        menu.addItem (loadFileId, "Load Piano File...");
        menu.addItem (addFolderId, "Add Sound Folder...");
        menu.addItem (showFolderId, "Show Pianos Folder in Finder");
    };
    screen.onMenuExtra = [&e] (int id)
    {
        if (id == loadFileId)
            e.choosePianoFile();
        else if (id == addFolderId)
            e.chooseSoundFolder();
        else if (id == showFolderId && e.seams.reveal)
            e.seams.reveal (tvlpaths::userFolder().getChildFile ("Pianos"));
    };
}
} // namespace editorscreens

void CorradoEditor::choosePianoFile()
{
    auto& p = processorRef;
    const int layer = juce::jlimit (0, 1, p.focusedLayer[1].load());
    const auto start = screenproviders::chooserStart (editorscreens::pianoPath (p, layer),
                                                      tvlpaths::userFolder().getChildFile ("Pianos"));
    launchChooseFile ("Open a piano", start, "*.npno", [this] (const juce::File& chosen)
    {
        if (chosen.existsAsFile())
            pickPiano (chosen);
    });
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
