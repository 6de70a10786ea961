// Listing the NS4 programs of the bundles in the sound folders, and its cached form.
#include "files/BundleListing.h"

#include "files/Bundles.h"

#include <algorithm>
#include <set>

namespace bundlepresets
{
namespace
{
// Turns a list of folders into banks of .ns4p programs, one per bundle, with display names cut
// from the entry paths. find() gathers candidate files, skips paths it has already met, asks
// bundles::entries for the contents of the rest, shapes the entries through presetOf and sorts the
// result. cachedFind() wraps it with storage the caller owns, so this code keeps no state of its
// own between calls.
Preset presetOf (const juce::String& bundle, const juce::String& entry)
{
    Preset p;
    p.bundle = bundle;
    p.entry = entry;
    p.name = entry.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false).trim();
    // "Set/Pads/Warm.ns4p" gives "Pads". JUCE returns the whole text when the slash is absent, so
    // "Pads/Warm.ns4p" gives "Pads" too.
    p.folder = entry.upToLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("/", false, false);
    return p;
}

// Bundle-like files below a folder, links followed but never round a cycle. The
// pattern is matched on the file name without regard to case on every platform.
void candidatesIn (const juce::File& folder, juce::Array<juce::File>& out)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::noCycles))
    {
        const auto name = entry.getFile().getFileName();
        if (name.matchesWildcard ("*.n*bundle", true) || name.matchesWildcard ("*.n*b", true))
            out.add (entry.getFile());
    }
}
} // namespace

std::vector<Bank> find (const juce::Array<juce::File>& folders)
{
    std::vector<Bank> listing;
    std::set<juce::String> seen;
    for (const auto& folder : folders)
    {
        if (folder.getFullPathName().isEmpty())
            continue;
        juce::Array<juce::File> candidates;
        if (folder.isDirectory())
            candidatesIn (folder, candidates);
        else if (folder.exists())
            candidates.add (folder);

        for (const auto& candidate : candidates)
        {
            const auto path = candidate.getFullPathName();
            // Overlapping folders, or a bundle listed beside its own folder, offer the same path
            // twice; only the first is read.
            if (! seen.insert (path).second)
                continue;
            Bank bank;
            bank.bundle = path;
            bank.name = candidate.getFileNameWithoutExtension().replace ("_", " ");
            for (const auto& e : bundles::entries (candidate))
                if (e.name.endsWithIgnoreCase (".ns4p"))
                    bank.presets.push_back (presetOf (path, e.name));
            // Also drops candidates that matched by name alone, since bundles::entries gives
            // nothing for a file that is no bundle.
            if (bank.presets.empty())
                continue;
            std::sort (bank.presets.begin(), bank.presets.end(), [] (const Preset& a, const Preset& b)
            {
                const int byFolder = a.folder.compareNatural (b.folder, false);
                return byFolder != 0 ? byFolder < 0 : a.name.compareNatural (b.name, false) < 0;
            });
            listing.push_back (std::move (bank));
        }
    }
    std::sort (listing.begin(), listing.end(), [] (const Bank& a, const Bank& b)
    {
        return a.name.compareNatural (b.name, false) < 0;
    });
    return listing;
}

const std::vector<Bank>& cachedFind (std::vector<Bank>& banks, juce::String& key, int& time,
                                     const juce::Array<juce::File>& folders, juce::uint32 now)
{
    juce::String wanted;
    for (const auto& f : folders)
        wanted << f.getFullPathName() << "\n";
    // Unsigned subtraction survives the counter's wrap: a stored time of -10 and a now of 5 give
    // an age of 15.
    if (wanted == key && now - (juce::uint32) time < 20001u)
        return banks;
    // Replaces the caller's vector, so references into the earlier banks end here.
    banks = find (folders);
    key = wanted;
    time = (int) now;
    return banks;
}
} // namespace bundlepresets
