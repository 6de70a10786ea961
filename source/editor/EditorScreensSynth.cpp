// The synth screen: the analog waves and every Nord Sample of the sound folders, the
// focused synth layer's current one, and its own menu entries.
#include "editor/EditorScreensDetail.h"

#include "editor/screens/ScreenProviders.h"
#include "processor/UserFolder.h"

namespace editorscreens
{
// Installs the synth screen's hooks. Waves and samples share one list, and the wave parameter
// tells them apart: 0 to 5 is an analog wave, 6 is the layer's sample.
void setupSynth (CorradoEditor& e)
{
    auto& screen = e.synthScreen;
    auto& p = e.processorRef;
    screen.emptyText = "Nothing to play";
    screen.searchHint = "Search waves and samples";
    // Kept while the samples and the folders stay the same.
    using Read = std::pair<juce::Array<juce::File>, juce::Array<juce::File>>; // samples, folders
    // Shared ownership lets the kept items live on inside the getItems hook after this function
    // returns.
    auto kept = std::make_shared<KeptItems<Read>>();
    screen.getItems = [&e, &p, kept]
    {
        // The folders are part of what is compared, so adding a folder rebuilds the items even
        // when the list of samples has not changed. The user's own Samples folder is appended to
        // the processor's list.
        auto folders = p.getSoundFolders();
        folders.add (tvlpaths::userFolder().getChildFile ("Samples"));
        // During set-up the flag is false and the list already known is used, so opening the
        // window does not call findSamples.
        auto samples = e.screensWaitForWalks ? p.findSamples() : p.knownSamples();
        return kept->get (Read { std::move (samples), std::move (folders) }, [&e, &p] (const Read& read)
        {
            // Waves and samples get separate actions: a wave only sets parameters, while a sample
            // goes through pickSample, which also starts a load.
            return screenproviders::synthItems (read.first, read.second,
                                                [&p] (int wave)
                                                {
                                                    setFocused (p, "wave", (float) wave);
                                                    setFocused (p, "synthOn", 1.0f);
                                                },
                                                [&e] (const juce::File& f) { e.pickSample (f); });
        });
    };
    screen.getCurrentIndex = [&e, &p] (const std::vector<SectionScreen::Item>& items)
    {
        const int wave = (int) valueOf (p, "wave");
        // For an analog wave no file is looked up, even if the layer still has a sample path, so
        // the wave's own row is marked.
        if (wave <= 5)
            return screenproviders::synthIndex (items, wave, {});
        const int layer = juce::jlimit (0, 2, p.focusedLayer[2].load());
        // Status, pending pick and loaded path go in together, so that the marked row can be
        // decided while a pick is still loading.
        const auto sample = screenproviders::soundInQuestion (p.getSampleStatus (layer), e.pendingSamplePath, samplePath (p, layer));
        return screenproviders::synthIndex (items, wave, sample);
    };
    setFileEntries (e, screen, "Load Sample File...", "Show Samples Folder in Finder",
                    tvlpaths::userFolder().getChildFile ("Samples"), [&e] { e.chooseSampleFile(); });
}
} // namespace editorscreens

void CorradoEditor::chooseSampleFile()
{
    // The layer is read when the chooser opens, only to find its starting folder. pickSample reads
    // the focus again, so the file goes to the layer focused at the time of the pick.
    const int layer = juce::jlimit (0, 2, processorRef.focusedLayer[2].load());
    editorscreens::chooseSoundFile (*this, "Open a Nord Sample", "*.nsmp;*.nsmp3;*.nsmp4",
                                    editorscreens::samplePath (processorRef, layer),
                                    tvlpaths::userFolder().getChildFile ("Samples"),
                                    [this] (const juce::File& f) { pickSample (f); });
}

// Loads a sample into the focused synth layer. Synth layers 0 to 2 are withdrawn from the parked
// switch as 2 to 4, because 0 and 1 are the piano layers there.
void CorradoEditor::pickSample (const juce::File& file)
{
    auto& p = processorRef;
    // Noted before the load starts, so the screen's getCurrentIndex already has the new file when
    // it asks which sound is in question.
    pendingSamplePath = file;
    const int layer = juce::jlimit (0, 2, p.focusedLayer[2].load());
    // As for a piano: the switch is tested under the processor's lock, a parked sample
    // freed after it.
    p.withdrawFromDeferred (2 + layer);
    p.startSampleLoad (file, layer, false);
    p.applyDeferredIfReady();
    // Moves the layer off the analog waves; with a value of 5 or less the screen would go on
    // marking a wave instead of the sample.
    editorscreens::setFocused (p, "wave", 6.0f);
    editorscreens::setFocused (p, "synthOn", 1.0f);
}
