// The synth screen: the analog waves and every Nord Sample of the sound folders, the
// focused synth layer's current one, and its own menu entries.
#include "editor/EditorScreensDetail.h"

#include "editor/screens/ScreenProviders.h"
#include "processor/UserFolder.h"

namespace editorscreens
{
void setupSynth (CorradoEditor& e)
{
    auto& screen = e.synthScreen;
    auto& p = e.processorRef;
    screen.emptyText = "Nothing to play";
    screen.searchHint = "Search waves and samples";
    screen.getItems = [&e, &p]
    {
        auto folders = p.getSoundFolders();
        folders.add (tvlpaths::userFolder().getChildFile ("Samples"));
        return screenproviders::synthItems (p.findSamples(), folders,
                                            [&p] (int wave)
                                            {
                                                setFocused (p, "wave", (float) wave);
                                                setFocused (p, "synthOn", 1.0f);
                                            },
                                            [&e] (const juce::File& f) { e.pickSample (f); });
    };
    screen.getCurrentIndex = [&e, &p] (const std::vector<SectionScreen::Item>& items)
    {
        const int wave = (int) valueOf (p, "wave");
        if (wave <= 5)
            return screenproviders::synthIndex (items, wave, {});
        const int layer = juce::jlimit (0, 2, p.focusedLayer[2].load());
        const auto sample = screenproviders::soundInQuestion (p.getSampleStatus (layer), e.pendingSamplePath, samplePath (p, layer));
        return screenproviders::synthIndex (items, wave, sample);
    };
    screen.addMenuExtras = [] (juce::PopupMenu& menu)
    {
        menu.addItem (loadFileId, "Load Sample File...");
        menu.addItem (addFolderId, "Add Sound Folder...");
        menu.addItem (showFolderId, "Show Samples Folder in Finder");
    };
    screen.onMenuExtra = [&e] (int id)
    {
        if (id == loadFileId)
            e.chooseSampleFile();
        else if (id == addFolderId)
            e.chooseSoundFolder();
        else if (id == showFolderId && e.seams.reveal)
            e.seams.reveal (tvlpaths::userFolder().getChildFile ("Samples"));
    };
}
} // namespace editorscreens

void CorradoEditor::chooseSampleFile()
{
    auto& p = processorRef;
    const int layer = juce::jlimit (0, 2, p.focusedLayer[2].load());
    const auto start = screenproviders::chooserStart (editorscreens::samplePath (p, layer),
                                                      tvlpaths::userFolder().getChildFile ("Samples"));
    launchChooseFile ("Open a Nord Sample", start, "*.nsmp;*.nsmp3;*.nsmp4", [this] (const juce::File& chosen)
    {
        if (chosen.existsAsFile())
            pickSample (chosen);
    });
}

void CorradoEditor::pickSample (const juce::File& file)
{
    auto& p = processorRef;
    pendingSamplePath = file;
    const int layer = juce::jlimit (0, 2, p.focusedLayer[2].load());
    // As for a piano: the switch is tested under the processor's lock, a parked sample
    // freed after it.
    p.withdrawFromDeferred (2 + layer);
    p.startSampleLoad (file, layer, false);
    p.applyDeferredIfReady();
    editorscreens::setFocused (p, "wave", 6.0f);
    editorscreens::setFocused (p, "synthOn", 1.0f);
}
