// What the piano, organ and synth screens list and show, as plain functions of the
// processor's state: item lists, the current item, the display content, and favourites.
#pragma once

#include "panel/screens/SectionScreen.h"
#include "processor/PluginProcessor.h"

#include <functional>
#include <vector>

namespace screenproviders
{
using Item = SectionScreen::Item;
using Content = SectionScreen::Content;
using Status = CorradoProcessor::Status;

// The texts of the screens that are not plain ASCII.
juce::String separator(); // "  ·  ", between the kind of sound and its information

// "A", "B" or "C".
juce::String layerLetter (int layer);

// --- pianos ---
// The piano categories in the order the screen groups them.
extern const char* const pianoCategoryOrder[6];

// One item per piano file, in the given order, then grouped stably by category.
std::vector<Item> pianoItems (const juce::Array<juce::File>& pianos, const std::function<void (const juce::File&)>& pick);
// The first item with the file's name and category; -1 for none (or no file).
int pianoIndex (const std::vector<Item>& items, const juce::File& piano);

// The file a stored sound path names; none for an empty or relative path.
juce::File fileOfPath (const juce::String& path);
// The sound a layer is judged by: the one being picked while its load runs, else the
// one loaded.
juce::File soundInQuestion (const Status& status, const juce::File& pending, const juce::String& loadedPath);
// Where a file chooser opens: the loaded sound's folder when it is a plain file (a
// sound inside a bundle is not), else the fallback.
juce::File chooserStart (const juce::String& loadedPath, const juce::File& fallback);

// --- organ ---
extern const char* const organModelNames[6];

struct Registration
{
    const char* name;
    const char* drawbars; // nine digits 0..8, the 16' bar first
    bool percOn, perc3rd, vibOn;
};
extern const Registration registrations[7];

// "Jazz   88 8000 000".
juce::String registrationText (const Registration& r);
// The six models; each item's action passes its model value.
std::vector<Item> organItems (const std::function<void (int)>& pickModel);
// "Tonewheel", "Transistor" or "Pipe".
juce::String organFamily (int model);
// "88 8000 000": drawbars rounded, a blank after the 2nd and the 6th.
juce::String drawbarText (const float (&drawbars)[9]);

// --- synth ---
// The six analog waves, then one item per sample in the given order.
std::vector<Item> synthItems (const juce::Array<juce::File>& samples, const juce::Array<juce::File>& folders,
                              const std::function<void (int)>& pickWave,
                              const std::function<void (const juce::File&)>& pickSample);
// "Samples" for a sample lying directly in one of the folders (or in a folder whose
// label is empty), else "Samples: " and the label of the folder it lies in.
juce::String sampleCategory (const juce::File& sample, const juce::Array<juce::File>& folders);
// The folder label: its name before the first " - ", underscores as blanks, trimmed.
juce::String folderLabel (const juce::File& folder);
// The wave's item for an analog wave, else the first sample item with the sample's name.
int synthIndex (const std::vector<Item>& items, int wave, const juce::File& sample);

// --- what each screen shows ---
struct PianoState
{
    Status status {};            // the focused layer's, with its loader's progress
    int layer = 0;
    juce::String loadedCategory {}; // the category of the piano loaded on the layer
    bool sectionOn = true, layerOn = true;
};
Content pianoContent (const PianoState& s);

struct OrganState
{
    int layer = 0;
    float model = 0.0f;
    float drawbars[9] {};
    bool percOn = false, perc3rd = false, vibOn = false;
    juce::String vibName {};
    bool sectionOn = true, layerOn = true;
};
Content organContent (const OrganState& s);

struct SynthState
{
    Status status {}; // the focused layer's sample status
    int layer = 0;
    float wave = 0.0f;
    bool arpOn = false;
    bool sectionOn = true, layerOn = true;
};
Content synthContent (const SynthState& s);

// --- favourites ---
// Stars or unstars one key in the settings file and saves at once. The file is re-read
// first, so a change another instance wrote meanwhile survives; a change of this
// process still waiting for its delayed save goes out with this save.
void setFavourite (tvlsettings::SettingsFile& settings, const juce::String& key, bool on);
} // namespace screenproviders
