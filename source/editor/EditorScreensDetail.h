// What the editor's screen slices share: the hooks of each section's screen and the
// parameter reads and writes they make.
#pragma once

#include "editor/CorradoEditor.h"
#include "processor/PluginProcessor.h"

namespace editorscreens
{
// Menu ids of the piano and synth screens' own entries.
constexpr int loadFileId = 10001;
constexpr int addFolderId = 10002;
constexpr int showFolderId = 10003;
// The organ screen's registrations: 10100 + row.
constexpr int firstRegistrationId = 10100;

// The hooks and texts of each screen.
void setupPiano (CorradoEditor& editor);
void setupOrgan (CorradoEditor& editor);
void setupSynth (CorradoEditor& editor);

// The value, in its own units, of the focused layer's parameter of a base id; 0 when
// there is no such parameter.
float valueOf (const CorradoProcessor& p, const juce::String& baseId);
bool isOn (const CorradoProcessor& p, const juce::String& baseId);

// A side effect of a pick, not an edit of the user's: the focused layer's parameter of
// a base id is set in its own units without a gesture. A missing id is skipped.
void setFocused (CorradoProcessor& p, const juce::String& baseId, float value);

// The entries the piano and synth screens add to their menus: load a file, add a sound
// folder, show the user folder their sounds go in.
void setFileEntries (CorradoEditor& editor, SectionScreen& screen, const char* loadText, const char* showText,
                     const juce::File& folder, std::function<void()> chooseFile);
// Asks for one sound file, starting in the folder of the one loaded (a plain file), else in
// `fallback`, and hands an existing file to `pick`.
void chooseSoundFile (CorradoEditor& editor, const juce::String& title, const juce::String& patterns,
                      const juce::String& loadedPath, const juce::File& fallback, std::function<void (const juce::File&)> pick);

// A screen's items as last made, kept while what they are made from stays the same:
// building them (each sound's category from its name, one action each) is most of
// what a click on a screen of thousands of sounds costs.
template <typename Inputs>
class KeptItems
{
public:
    template <typename Make>
    const std::vector<SectionScreen::Item>& get (Inputs now, Make&& make)
    {
        if (! made || now != inputs)
        {
            items = make (now);
            inputs = std::move (now);
            made = true;
        }
        return items;
    }

private:
    Inputs inputs {};
    std::vector<SectionScreen::Item> items;
    bool made = false;
};

// The loaded sound of a layer, copied under the processor's lock.
juce::String pianoPath (CorradoProcessor& p, int layer);
juce::String samplePath (CorradoProcessor& p, int layer);
} // namespace editorscreens
