// Which entry of a bundle holds each piano and sample its programs play: by name, by
// the unanimous votes of "meta.xml", and by elimination among its candidates.
#include "ns4/BundleMatching.h"
#include "ns4/BundlePresets.h"
#include "ns4/Ns4Builder.h"
#include "ns4/Ns4Translate.h"

#include "files/Bundles.h"
#include "files/GuardedXml.h"

#include <set>

namespace bundlepresets
{
namespace
{
using Key = std::pair<bool, std::uint32_t>; // (piano, NS4 id): samples first, then by id

struct Use
{
    juce::String program;
    ns4::Sound sound;
    bool piano;
};

void stamp (const juce::File& bundle, Resolved& r)
{
    const auto status = bundles::statusOf (bundle);
    r.size = status.size;
    r.modified = status.modifiedMs;
}

// "meta.xml" goes through the guarded reader, like every document from outside. Its rows
// sit right under the root element; a listing nested up to 32 levels is still read.
std::unique_ptr<juce::XmlElement> parseMeta (const std::vector<std::uint8_t>& bytes)
{
    guardedxml::Limits limits;
    limits.maxDepth = 32;
    return guardedxml::parse (bytes.data(), bytes.size(), limits);
}

// Program entry name -> the entry names it depends on. A dependency is kept only when
// it is exactly one of the bundle's own entries, so no name from the file can point
// outside the bundle; any other keeps its place as an empty name. The count is bounded
// by the attributes the element really has, and a negative or unreadable one is 0.
std::map<juce::String, juce::StringArray> metaTable (const juce::File& bundle, const std::set<juce::String>& entryNames)
{
    std::map<juce::String, juce::StringArray> table;
    const auto xml = parseMeta (readEntry (bundle, "meta.xml"));
    if (xml == nullptr)
        return table;
    for (const auto* file : xml->getChildIterator())
    {
        if (! file->getTagName().equalsIgnoreCase ("file"))
            continue;
        juce::StringArray deps;
        if (file->hasAttribute ("depCnt"))
        {
            const int count = juce::jlimit (0, file->getNumAttributes(), ns4::atoiOf (file->getStringAttribute ("depCnt")));
            for (int i = 0; i < count; ++i)
            {
                const auto dep = file->getStringAttribute ("dep" + juce::String (i));
                deps.add (entryNames.count (dep) > 0 ? dep : juce::String());
            }
        }
        table[file->getStringAttribute ("name")] = deps;
    }
    return table;
}
} // namespace

Resolved resolve (const juce::File& bundle)
{
    Resolved result;
    stamp (bundle, result);

    juce::StringArray entries;
    std::set<juce::String> entryNames;
    for (const auto& e : bundles::entries (bundle))
    {
        entries.add (e.name);
        entryNames.insert (e.name);
    }
    const auto meta = metaTable (bundle, entryNames);

    std::vector<Use> uses;
    std::map<Key, std::map<juce::String, int>> votes;
    for (const auto& entry : entries)
    {
        if (! entry.endsWithIgnoreCase (".ns4p"))
            continue;
        const auto bytes = readEntry (bundle, entry);
        const auto t = ns4::translate (bytes.data(), bytes.size(), {});
        if (t.program == nullptr)
            continue;
        const ns4::Sound* slots[] = { &t.pianos[0], &t.pianos[1], &t.samples[0], &t.samples[1], &t.samples[2] };
        for (int i = 0; i < 5; ++i)
            if (slots[i]->used)
                uses.push_back ({ entry, *slots[i], i < 2 });

        const auto deps = meta.find (entry);
        if (deps == meta.end())
            continue;
        // The dependency list names the program's distinct sounds in this slot order.
        std::vector<Key> reference;
        for (const int i : { 0, 2, 1, 3, 4 })
        {
            const Key k { i < 2, slots[i]->id };
            if (slots[i]->named && std::find (reference.begin(), reference.end(), k) == reference.end())
                reference.push_back (k);
        }
        const auto& list = deps->second;
        bool linesUp = list.size() == (int) reference.size();
        for (int i = 0; linesUp && i < list.size(); ++i)
            linesUp = isKind (list[i], reference[(size_t) i].first);
        if (linesUp)
            for (int i = 0; i < list.size(); ++i)
                ++votes[reference[(size_t) i]][list[i]];
    }

    std::set<juce::String> claimed;
    const auto target = [&] (bool piano) -> std::map<std::uint32_t, juce::String>& { return piano ? result.pianos : result.samples; };
    const auto give = [&] (bool piano, std::uint32_t id, const juce::String& name)
    {
        target (piano)[id] = name;
        claimed.insert (name);
    };

    // Pass 1: by name, with a point for an entry in the sound's category folder.
    for (const auto& u : uses)
    {
        if (target (u.piano).count (u.sound.id) > 0 || u.sound.name.isEmpty() || entries.isEmpty())
            continue;
        int bestScore = 0;
        juce::String best;
        for (const auto& e : entries)
        {
            if (! isKind (e, u.piano))
                continue;
            const int fit = nameFit (e, u.sound.name);
            if (fit == 0)
                continue;
            const int score = 2 * fit + (u.sound.category.isNotEmpty() && e.containsIgnoreCase (u.sound.category + "/") ? 1 : 0);
            if (score > bestScore)
                bestScore = score, best = e;
        }
        if (bestScore > 0)
            give (u.piano, u.sound.id, best);
    }

    // Pass 2: every program that votes for the id names the same entry.
    for (const auto& u : uses)
    {
        if (target (u.piano).count (u.sound.id) > 0)
            continue;
        const auto v = votes.find ({ u.piano, u.sound.id });
        if (v != votes.end() && v->second.size() == 1)
            give (u.piano, u.sound.id, v->second.begin()->first);
    }

    // Pass 3: the entries each program's dependency list allows, narrowed program by program.
    std::map<Key, std::set<juce::String>> candidates;
    for (const auto& u : uses)
    {
        if (target (u.piano).count (u.sound.id) > 0)
            continue;
        const auto deps = meta.find (u.program);
        if (deps == meta.end())
            continue;
        std::set<juce::String> allowed;
        for (const auto& d : deps->second)
            if (isKind (d, u.piano))
                allowed.insert (d);
        if (u.sound.category.isNotEmpty())
        {
            std::set<juce::String> inFolder;
            for (const auto& d : allowed)
                if (d.startsWithIgnoreCase (u.sound.category + "/"))
                    inFolder.insert (d);
            if (! inFolder.empty())
                allowed = inFolder;
        }
        const Key k { u.piano, u.sound.id };
        const auto c = candidates.find (k);
        if (c == candidates.end())
        {
            candidates.emplace (k, allowed);
        }
        else if (! c->second.empty())
        {
            std::set<juce::String> both;
            for (const auto& n : c->second)
                if (allowed.count (n) > 0)
                    both.insert (n);
            if (! both.empty())
                c->second = both;
        }
    }

    // Pass 4: an id with exactly one candidate left unclaimed takes it.
    for (bool changed = true; changed;)
    {
        changed = false;
        for (const auto& [k, names] : candidates)
        {
            if (target (k.first).count (k.second) > 0)
                continue;
            juce::String free;
            int freeCount = 0;
            for (const auto& n : names)
                if (claimed.count (n) == 0)
                    free = n, ++freeCount;
            if (freeCount == 1)
            {
                give (k.first, k.second, free);
                changed = true;
            }
        }
    }
    return result;
}

Resolved cachedResolve (const juce::File& bundle)
{
    static juce::CriticalSection resolveLock;
    static std::map<juce::String, Resolved> resolveCache;

    Resolved now;
    stamp (bundle, now);
    const auto path = bundle.getFullPathName();
    {
        const juce::ScopedLock sl (resolveLock);
        const auto it = resolveCache.find (path);
        if (it != resolveCache.end() && it->second.size == now.size && it->second.modified == now.modified)
            return it->second;
    }
    auto fresh = resolve (bundle);
    const juce::ScopedLock sl (resolveLock);
    resolveCache[path] = fresh;
    return fresh;
}
} // namespace bundlepresets
