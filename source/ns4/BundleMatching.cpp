// Matching sound names against file and entry names, and reading one bundle entry.
#include "ns4/BundleMatching.h"

#include "files/Bundles.h"

namespace bundlepresets
{
std::vector<std::uint8_t> readEntry (const juce::File& bundle, const juce::String& entry)
{
    const auto view = bundles::map (juce::File (bundle.getFullPathName() + "/" + entry));
    if (view.empty())
        return {};
    // The bytes are copied out, so the result stays valid after the local view is gone.
    return std::vector<std::uint8_t> (view.data, view.data + view.size);
}

bool isKind (const juce::String& path, bool piano)
{
    const auto ext = path.fromLastOccurrenceOf (".", false, false).toLowerCase();
    return piano ? ext == "npno" : ext.startsWith ("nsmp");
}

juce::String tidy (const juce::String& text)
{
    // Splitting at spaces turns a run of them into blank pieces, which the loop drops before
    // joining.
    auto pieces = juce::StringArray::fromTokens (text.toLowerCase(), " ", "");
    juce::StringArray kept;
    for (const auto& p : pieces)
        if (! p.trim().isEmpty())
            kept.add (p);
    return kept.joinIntoString (" ");
}

juce::String soundName (const juce::String& path, bool keepVersion)
{
    auto name = tidy (path.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false));
    if (keepVersion)
        return name;
    const int space = name.lastIndexOfChar (' ');
    if (space < 0)
        return name;
    // "grand lady 5.3" becomes "grand lady"; "grand 2" stays whole because its last word has no
    // dot.
    const auto last = name.substring (space + 1);
    if (last.containsOnly ("0123456789.") && last.containsChar ('.'))
        return name.substring (0, space);
    return name;
}

int nameFit (const juce::String& path, const juce::String& wanted)
{
    const auto w = tidy (wanted);
    // Without this, an empty wanted name would equal the empty name of a path such as "a/.npno"
    // and score 3.
    if (w.isEmpty())
        return 0;
    const auto full = soundName (path, true);
    const auto bare = soundName (path, false);
    if (full == w || bare == w)
        return 3;
    if (bare == soundName (wanted, false))
        return 2;
    // The added space makes the match end at a word: "grand" fits "grand lady" but not
    // "grandiose".
    if (full.startsWith (w + " "))
        return 1;
    return 0;
}
} // namespace bundlepresets
