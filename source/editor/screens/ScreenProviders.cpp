// The screens' sound lists, current items, display contents and favourites.
#include "editor/screens/ScreenProviders.h"

#include "engines/synth/SynthEngine.h"
#include "processor/SettingsFile.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace screenproviders
{
// The one text here that is not plain ASCII, built from UTF-8 in this place only.
juce::String separator() { return juce::String::fromUTF8 ("  \xc2\xb7  "); }

// The clamp to 0..2 comes before the letter is formed, so a layer of -1 still gives "A" and 5
// gives "C".
juce::String layerLetter (int layer) { return juce::String::charToString ((juce::juce_wchar) ('A' + juce::jlimit (0, 2, layer))); }

namespace
{
// Exact, case-sensitive match against the screen order. An unknown category gives -1, which
// pianoItems shifts to run 0, ahead of every known one.
int categoryRank (const juce::String& category)
{
    for (int i = 0; i < 6; ++i)
        if (category == pianoCategoryOrder[i])
            return i;
    return -1;
}
} // namespace

// The check comes first because juce::File expects an absolute path. Empty and relative texts both
// become the empty file, which the callers compare against or test for existence.
juce::File fileOfPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// --- pianos ---
const char* const pianoCategoryOrder[6] = { "Grand", "Upright", "Electric", "Digital", "Clav & Harpsichord", "Other" };

std::vector<Item> pianoItems (const juce::Array<juce::File>& pianos, const std::function<void (const juce::File&)>& pick)
{
    // By category in screen order (an unknown one first), each in the order given: the
    // items go into one run per rank, the rank worked out once per piano.
    std::vector<std::vector<Item>> runs (7);
    for (const auto& file : pianos)
    {
        Item item;
        item.name = file.getFileNameWithoutExtension();
        item.category = CorradoProcessor::pianoCategory (file);
        // Both captures are copies, so the action stays usable after the arguments are gone. An
        // empty pick makes the click do nothing.
        item.action = [pick, file] { if (pick) pick (file); };
        // The key holds only the kind and the bare file name, so pianos of the same name in
        // different folders share one key.
        item.favouriteKey = "piano:" + item.name;
        // The rank is shifted by one to index the seven runs: unknown (-1) goes to 0, "Grand" to 1
        // and "Other" to 6.
        runs[(size_t) (categoryRank (item.category) + 1)].push_back (std::move (item));
    }
    // Joining the runs in rank order finishes the grouping. Nothing is compared or swapped within
    // a run, so the given order survives there.
    std::vector<Item> items;
    items.reserve ((size_t) pianos.size());
    for (auto& run : runs)
        std::move (run.begin(), run.end(), std::back_inserter (items));
    return items;
}

// Compares what pianoItems wrote into the items, not paths: of two files with equal name and
// category in different folders, the first listed one is found.
int pianoIndex (const std::vector<Item>& items, const juce::File& piano)
{
    if (piano == juce::File())
        return -1;
    const auto name = piano.getFileNameWithoutExtension();
    const auto category = CorradoProcessor::pianoCategory (piano);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name && items[i].category == category)
            return (int) i;
    return -1;
}

juce::File soundInQuestion (const Status& status, const juce::File& pending, const juce::String& loadedPath)
{
    // Both conditions are needed: a pending file left over after its load ended is ignored, and a
    // load without a pending file falls back to the loaded path.
    if (status.loading && pending != juce::File())
        return pending;
    return fileOfPath (loadedPath);
}

juce::File chooserStart (const juce::String& loadedPath, const juce::File& fallback)
{
    const auto loaded = fileOfPath (loadedPath);
    // existsAsFile is false for a missing file, a directory and the empty file alike, so all three
    // open the chooser at the fallback.
    return loaded.existsAsFile() ? loaded.getParentDirectory() : fallback;
}

// --- organ ---
const char* const organModelNames[6] = { "B3", "B3 Bass", "Vox", "Farfisa", "Pipe 1", "Pipe 2" };

const Registration registrations[7] = {
    { "Jazz", "888000000", true, true, false },
    { "Gospel", "888800000", false, false, true },
    { "Full Organ", "888888888", false, false, true },
    { "Ballad", "838000000", false, false, true },
    { "Bright Rock", "888000008", true, false, false },
    { "Soft Flutes", "008400000", false, false, true },
    { "Bass and Upper", "808000000", false, false, false },
};

juce::String registrationText (const Registration& r)
{
    const juce::String d (r.drawbars);
    // Groups of two, four and three digits; substring excludes its end index. "888000000" becomes
    // "88 8000 000", the same grouping drawbarText makes.
    return juce::String (r.name) + "   " + d.substring (0, 2) + " " + d.substring (2, 6) + " " + d.substring (6, 9);
}

// Models 0 and 1 are tonewheel, 2 and 3 transistor, and the rest pipe, matching the order of
// organModelNames. The value is not clamped, so a negative one counts as tonewheel.
juce::String organFamily (int model)
{
    if (model < 2)
        return "Tonewheel";
    return model <= 3 ? "Transistor" : "Pipe";
}

std::vector<Item> organItems (const std::function<void (int)>& pickModel)
{
    std::vector<Item> items;
    // An item's position equals its model value. The last field, the favourite key, stays empty,
    // and setFavourite ignores empty keys.
    for (int m = 0; m < 6; ++m)
        items.push_back ({ organModelNames[m], organFamily (m), [pickModel, m] { if (pickModel) pickModel (m); }, {} });
    return items;
}

juce::String drawbarText (const float (&drawbars)[9])
{
    juce::String text;
    for (int n = 0; n < 9; ++n)
    {
        // Rounded rather than truncated, so 7.6 reads as 8. Values are expected in 0..8; a
        // two-digit number would upset the 2-4-3 grouping.
        text << juce::String ((int) std::lround (drawbars[n]));
        if (n == 1 || n == 5)
            text << " ";
    }
    return text;
}

// --- synth ---
juce::String folderLabel (const juce::File& folder)
{
    auto name = folder.getFileName();
    // "Warm_Pads - Set 2" becomes "Warm Pads". A name such as "_" ends up empty after the trim,
    // which sampleCategory then treats as having no label.
    if (name.contains (" - "))
        name = name.upToFirstOccurrenceOf (" - ", false, false);
    return name.replace ("_", " ").trim();
}

juce::String sampleCategory (const juce::File& sample, const juce::Array<juce::File>& folders)
{
    const auto folder = sample.getParentDirectory();
    const auto label = folderLabel (folder);
    // Only the immediate parent is compared with the folders, so a sample one level further down
    // is labelled by its own subfolder.
    if (folders.contains (folder) || label.isEmpty())
        return "Samples";
    return "Samples: " + label;
}

std::vector<Item> synthItems (const juce::Array<juce::File>& samples, const juce::Array<juce::File>& folders,
                              const std::function<void (int)>& pickWave,
                              const std::function<void (const juce::File&)>& pickSample)
{
    std::vector<Item> items;
    items.reserve ((size_t) samples.size() + 6);
    // The waves must stay at positions 0..5 with the samples from 6 on, since synthIndex relies on
    // that layout.
    for (int w = 0; w < 6; ++w)
    {
        const juce::String name (synth::waveName (w));
        items.push_back ({ name, "Analog Waves", [pickWave, w] { if (pickWave) pickWave (w); }, "wave:" + name });
    }
    for (const auto& file : samples)
    {
        const auto name = file.getFileNameWithoutExtension();
        items.push_back ({ name, sampleCategory (file, folders), [pickSample, file] { if (pickSample) pickSample (file); },
                           "sample:" + name });
    }
    return items;
}

int synthIndex (const std::vector<Item>& items, int wave, const juce::File& sample)
{
    // An analog wave is its own index. The size check keeps the result inside a list that is
    // shorter than expected, such as an empty one.
    if (wave <= 5)
        return wave >= 0 && wave < (int) items.size() ? wave : -1;
    if (sample == juce::File())
        return -1;
    const auto name = sample.getFileNameWithoutExtension();
    // Starting at 6 skips the waves, so a sample that shares a wave's name is not mistaken for it.
    for (size_t i = 6; i < items.size(); ++i)
        if (items[i].name == name)
            return (int) i;
    return -1;
}

// --- what each screen shows ---
Content pianoContent (const PianoState& s)
{
    Content c;
    // An empty name is the sign that nothing is loaded; title, detail and nothingLoaded all follow
    // from this one test.
    const bool loaded = s.status.name.isNotEmpty();
    c.title = loaded ? s.status.name : juce::String ("No piano");
    c.nothingLoaded = ! loaded;
    c.detail = layerLetter (s.layer) + "  "
             + (loaded ? s.loadedCategory + separator() + s.status.info : separator() + "Click to choose a piano");
    c.message = s.status.message;
    c.loading = s.status.loading;
    c.failed = s.status.failed;
    c.progress = s.status.progress;
    c.layerOff = ! (s.sectionOn && s.layerOn);
    return c;
}

Content organContent (const OrganState& s)
{
    Content c;
    const int m = (int) s.model;
    // The clamp keeps the array index valid for any model number. The cast before it drops the
    // fraction, so 2.9 counts as model 2.
    c.title = organModelNames[juce::jlimit (0, 5, m)];
    c.detail = layerLetter (s.layer) + "  " + organFamily (m) + separator() + drawbarText (s.drawbars);
    // Collected first and joined afterwards, so the comma appears only when both percussion and
    // vibrato are on.
    juce::StringArray parts;
    if (s.percOn)
        parts.add (juce::String ("Perc ") + (s.perc3rd ? "3rd" : "2nd"));
    if (s.vibOn)
        parts.add (s.vibName);
    c.message = parts.joinIntoString (", ");
    c.layerOff = ! (s.sectionOn && s.layerOn);
    return c;
}

Content synthContent (const SynthState& s)
{
    Content c;
    const int w = (int) s.wave;
    // Wave 6 stands for the sample player; all other values are described as analog waves,
    // whatever sample status the layer carries.
    if (w == 6)
    {
        const bool loaded = s.status.name.isNotEmpty();
        c.title = loaded ? s.status.name : juce::String ("No sample");
        c.nothingLoaded = ! loaded;
        c.detail = layerLetter (s.layer) + "  "
                 + (loaded ? "Sample" + separator() + s.status.info : separator() + "Click to choose a Nord Sample");
    }
    else
    {
        c.title = synth::waveName (w);
        c.detail = layerLetter (s.layer) + "  Analog wave" + separator() + "Shape: " + synth::shapeName (w);
    }
    c.loading = s.status.loading;
    c.failed = s.status.failed;
    c.progress = s.status.progress;
    // A running or failed load takes the message line ahead of the arpeggiator note. Outside those
    // two cases the status message is not shown.
    if (s.status.loading || s.status.failed)
        c.message = s.status.message;
    else if (s.arpOn)
        c.message = "Arpeggiator on";
    c.layerOff = ! (s.sectionOn && s.layerOn);
    return c;
}

// --- favourites ---
void setFavourite (tvlsettings::SettingsFile& settings, const juce::String& key, bool starOn)
{
    // Items without a key, such as the organ models, cannot be starred, so the settings file is
    // left alone.
    if (key.isEmpty())
        return;

    // The re-read takes the list as the file holds it now (another instance may have
    // changed it) and keeps this process's changes still waiting for their delayed save,
    // which then go out with this save.
    tvlsettings::update (settings, [&key, starOn] (juce::PropertySet& s) { tvlsettings::starFavourite (s, key, starOn); });
}
} // namespace screenproviders
