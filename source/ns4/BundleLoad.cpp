// Loading one bundle program as a program of this instrument, with its sounds named.
#include "ns4/BundleMatching.h"
#include "ns4/BundlePresets.h"
#include "ns4/Ns4Translate.h"

#include "files/Bundles.h"

namespace bundlepresets
{
namespace
{
struct Slot
{
    const ns4::Sound& sound;
    bool piano;
    const char* attribute;
    const char* label;
};

// The user's file of that kind whose name fits best (the earlier one of equal fits).
juce::String bestUserFile (const juce::Array<juce::File>& files, const ns4::Sound& sound, bool piano)
{
    int bestFit = 0;
    juce::String best;
    for (const auto& f : files)
    {
        const auto listed = f.getFullPathName();
        const auto g = listed.replaceCharacter ('\\', '/');
        if (! isKind (g, piano))
            continue;
        const int fit = nameFit (g, sound.name);
        if (fit > bestFit)
            bestFit = fit, best = listed;
    }
    return best;
}

void placeSound (const Slot& slot, const juce::File& bundle, const Resolved& resolved,
                 const juce::Array<juce::File>& userFiles, juce::XmlElement& program, juce::StringArray& missing)
{
    const auto& s = slot.sound;
    if (! s.used)
        return;
    juce::String path;
    const auto& inBundle = slot.piano ? resolved.pianos : resolved.samples;
    if (const auto it = inBundle.find (s.id); it != inBundle.end())
    {
        // The resolution may have chosen an entry that "meta.xml" names but the bundle
        // does not hold; such a path would only fail later, so the search goes on.
        const auto candidate = bundle.getFullPathName() + "/" + it->second;
        if (bundles::exists (juce::File (candidate)))
            path = candidate;
    }
    if (path.isEmpty() && s.name.isNotEmpty() && ! userFiles.isEmpty())
        path = bestUserFile (userFiles, s, slot.piano);

    if (path.isNotEmpty())
    {
        program.setAttribute (slot.attribute, path);
        return;
    }
    juce::String line = juce::String (slot.label) + ": ";
    if (s.name.isNotEmpty())
        line << s.name;
    else
    {
        line << "a " << (slot.piano ? "piano" : "sample") << " this bundle does not name";
        if (s.category.isNotEmpty())
            line << " (" << s.category.fromLastOccurrenceOf ("/", false, false) << ")";
    }
    missing.add (line);
}
} // namespace

Loaded load (const Preset& preset, const juce::Array<juce::File>& pianos, const juce::Array<juce::File>& samples)
{
    Loaded loaded;
    const juce::File bundle (preset.bundle);
    const auto bytes = readEntry (bundle, preset.entry);
    auto t = ns4::translate (bytes.data(), bytes.size(), preset.name);
    if (t.program == nullptr)
        return loaded;

    const auto resolved = cachedResolve (bundle);
    loaded.program = std::move (t.program);
    const Slot slots[] = {
        { t.pianos[0], true, "piano", "Piano A" },   { t.pianos[1], true, "piano_B", "Piano B" },
        { t.samples[0], false, "sample", "Synth A" }, { t.samples[1], false, "sample_B", "Synth B" },
        { t.samples[2], false, "sample_C", "Synth C" },
    };
    for (const auto& slot : slots)
        placeSound (slot, bundle, resolved, slot.piano ? pianos : samples, *loaded.program, loaded.missing);
    loaded.notes = t.notes;
    return loaded;
}
} // namespace bundlepresets
