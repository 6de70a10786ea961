// Which entry of a bundle holds each piano and sample its programs play: by name, by
// the unanimous votes of "meta.xml", and by elimination among its candidates.
#include "ns4/BundleMatching.h"
#include "ns4/BundlePresets.h"
#include "ns4/Ns4Translate.h"

#include "files/Bundles.h"

#include <set>
#include <string_view>
#include <sys/stat.h>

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
    r.size = 0;
    r.modified = 0;
    struct stat st {};
    const auto path = bundle.getFullPathName();
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &st) != 0)
        return;
    r.size = (std::int64_t) st.st_size;
   #if JUCE_MAC
    r.modified = (std::int64_t) st.st_mtimespec.tv_sec * 1000 + st.st_mtimespec.tv_nsec / 1000000;
   #else
    r.modified = (std::int64_t) st.st_mtim.tv_sec * 1000 + st.st_mtim.tv_nsec / 1000000;
   #endif
}

// Whether the framework's XML reader can take a document of outside origin safely.
// It steps past the end of a text that is not valid UTF-8; its parser recurses once
// per level of nesting, so a deep enough document overflows the stack; it loops for
// ever on a processing instruction followed by text inside an element; it follows
// entity declarations; and where the markup is malformed (a stray quote in a tag, a
// character reference without its ';') it reads on differently from a plain reading,
// so a deep nest can hide from a simple count. A document is taken only when it is
// valid UTF-8 and every tag, attribute value and entity in it reads one way: at most
// 8 MiB and 32 levels, processing instructions only outside the document element, no
// declarations but comments and CDATA, tags of plain names and quoted values, and only
// the predefined entities and numeric character references.
bool safeToParse (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() > (8u << 20)
        || ! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (bytes.data()), (int) bytes.size()))
        return false;
    const std::string_view text (reinterpret_cast<const char*> (bytes.data()), bytes.size());
    const size_t n = text.size();
    size_t i = 0;

    const auto at = [&] (size_t k) { return k < n ? text[k] : '\0'; };
    const auto here = [&] (std::string_view s) { return text.substr (i).starts_with (s); };
    const auto isSpace = [] (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    // The characters the reader takes for names, as far as plain ASCII goes.
    const auto isNameChar = [] (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';
    };
    const auto skipSpace = [&]
    {
        while (i < n && isSpace (text[i]))
            ++i;
    };
    // Moves past the next occurrence of end at or after from; false when there is none.
    const auto skipPast = [&] (size_t from, std::string_view end)
    {
        const auto k = text.find (end, from);
        if (k == std::string_view::npos)
            return false;
        i = k + end.size();
        return true;
    };
    // An entity at i: "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#123;" or "&#x7B;".
    const auto entity = [&]
    {
        for (const std::string_view e : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            if (here (e))
            {
                i += e.size();
                return true;
            }
        if (at (i + 1) != '#')
            return false;
        const bool hex = at (i + 2) == 'x';
        const size_t first = i + (hex ? 3 : 2);
        size_t k = first;
        const auto isDigit = [hex] (char c)
        { return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))); };
        while (k < n && isDigit (text[k]))
            ++k;
        if (k == first || k - first > (hex ? 6u : 7u) || at (k) != ';')
            return false;
        i = k + 1;
        return true;
    };

    // Before the document element: white space, comments and processing instructions
    // (the XML declaration among them).
    for (;;)
    {
        skipSpace();
        if (i >= n)
            return true;
        if (here ("<?"))
        {
            if (! skipPast (i + 2, "?>"))
                return false;
        }
        else if (here ("<!--"))
        {
            if (! skipPast (i + 4, "-->"))
                return false;
        }
        else if (at (i) == '<' && at (i + 1) != '!' && at (i + 1) != '/')
            break;
        else
            return false;
    }

    // The document element and what it holds; the reader stops where it closes.
    int depth = 0;
    while (i < n)
    {
        if (text[i] == '&')
        {
            if (! entity())
                return false;
            continue;
        }
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        if (here ("<!--"))
        {
            if (! skipPast (i + 4, "-->"))
                return false;
            continue;
        }
        if (here ("<![CDATA["))
        {
            if (! skipPast (i + 9, "]]>"))
                return false;
            continue;
        }
        if (here ("<?") || here ("<!"))
            return false;
        if (here ("</"))
        {
            if (! skipPast (i, ">"))
                return false;
            if (--depth == 0)
                return true;
            continue;
        }

        // An element start: a name, then name="value" pairs, then "/>" or ">".
        ++i;
        skipSpace();
        if (! isNameChar (at (i)))
            return false;
        while (i < n && isNameChar (text[i]))
            ++i;
        for (;;)
        {
            skipSpace();
            if (here ("/>"))
            {
                i += 2;
                break;
            }
            if (at (i) == '>')
            {
                ++i;
                if (++depth > 32)
                    return false;
                break;
            }
            if (! isNameChar (at (i)))
                return false;
            while (i < n && isNameChar (text[i]))
                ++i;
            skipSpace();
            if (at (i) != '=')
                return false;
            ++i;
            skipSpace();
            const char quote = at (i);
            if (quote != '"' && quote != '\'')
                return false;
            ++i;
            while (i < n && text[i] != quote)
            {
                if (text[i] != '&')
                    ++i;
                else if (! entity())
                    return false;
            }
            if (i >= n)
                return false;
            ++i;
        }
        if (depth == 0)
            return true;
    }
    return true;
}

// The one place "meta.xml" is parsed, so the reader can be exchanged for a stricter one.
std::unique_ptr<juce::XmlElement> parseMeta (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty() || bytes[0] == 0 || ! safeToParse (bytes))
        return nullptr;
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes.data()), (int) bytes.size());
    return juce::XmlDocument::parse (text);
}

// C's atoi, kept inside int.
int atoiOf (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = p.getAndAdvance() == '-';
    long long v = 0;
    while (*p >= '0' && *p <= '9' && v <= 2147483647LL)
        v = v * 10 + (p.getAndAdvance() - '0');
    v = std::min (v, 2147483647LL);
    return (int) (negative ? -v : v);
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
            const int count = juce::jlimit (0, file->getNumAttributes(), atoiOf (file->getStringAttribute ("depCnt")));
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
