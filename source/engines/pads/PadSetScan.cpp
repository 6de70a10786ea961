// The scan of a drone-pad folder for one file per pitch class.
#include "engines/pads/PadSetScan.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace palisade
{
const char* const sharpNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
const char* const flatNames[12] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

int PadSetInfo::getNumKeys() const
{
    int n = 0;
    for (auto& f : files)
        if (f.isNotEmpty())
            ++n;
    return n;
}

juce::String PadSetInfo::describe() const
{
    juce::StringArray missing;
    for (int pc = 0; pc < 12; ++pc)
        if (files[(size_t) pc].isEmpty())
            missing.add (sharpNames[pc]);

    if (missing.isEmpty())
        return "all 12 keys";
    if (missing.size() == 12)
        return "no pad files found";
    return "missing " + missing.joinIntoString (", ");
}

int pitchClassOfName (const juce::String& name)
{
    auto text = name.trim();

    // "C warm" and "Eb_soft" name their note before the first separator; a
    // separator in front cuts nothing (and the letter test below skips the name).
    int cut = -1;
    for (int i = 1; i < text.length(); ++i)
    {
        const auto c = text[i];
        if (c == ' ' || c == '_' || c == '-')
        {
            cut = i;
            break;
        }
    }
    if (cut > 0)
        text = text.substring (0, cut);

    if (text.isEmpty())
        return -1;

    static constexpr int semitones[7] = { 9, 11, 0, 2, 4, 5, 7 }; // A..G
    const auto letter = juce::CharacterFunctions::toUpperCase (text[0]);
    if (letter < 'A' || letter > 'G')
        return -1;
    const int base = semitones[letter - 'A'];

    if (text.length() == 1)
        return base;
    if (text.length() > 2)
        return -1; // "C2" is an octave-numbered sample, not a pad

    const auto sign = text[1];
    if (sign == '#' || sign == (juce::juce_wchar) 0x266F)
        return (base + 1) % 12;
    if (sign == 'b' || sign == 'B' || sign == (juce::juce_wchar) 0x266D)
        return (base + 11) % 12;
    return -1;
}

namespace
{
struct Candidate
{
    juce::String path;
    int kind;  // 0 lossless, 1 compressed
    int depth; // folder levels between the scanned folder and the file's folder
};

int kindOfExtension (const juce::String& extensionWithDot)
{
    const auto ext = extensionWithDot.toLowerCase();
    if (ext == ".wav" || ext == ".aif" || ext == ".aiff" || ext == ".flac" || ext == ".caf")
        return 0;
    if (ext == ".mp3" || ext == ".m4a" || ext == ".ogg")
        return 1;
    return -1;
}

// Files deeper than this below the scanned folder are never used, so the walk does
// not enter folders beyond it.
constexpr int kDeepestUsedLevel = 3;

juce::String canonicalPath (const juce::File& dir)
{
    std::error_code error;
    auto canonical = std::filesystem::canonical (std::filesystem::path (dir.getFullPathName().toStdString()), error);
    if (error)
        return dir.getFullPathName();
    return juce::String (canonical.string());
}

// ancestors: canonical paths of the folders on the way down, so a symbolic link
// that leads back into one of them is not entered again.
void walk (const juce::File& dir, int depth, std::vector<juce::String>& ancestors,
           std::array<std::vector<Candidate>, 12>& candidates)
{
    const auto children = dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                              juce::File::FollowSymlinks::yes);
    for (const auto& child : children)
    {
        if (child.isDirectory())
        {
            if (depth >= kDeepestUsedLevel)
                continue;
            const auto real = canonicalPath (child);
            if (std::find (ancestors.begin(), ancestors.end(), real) != ancestors.end())
                continue;
            ancestors.push_back (real);
            walk (child, depth + 1, ancestors, candidates);
            ancestors.pop_back();
            continue;
        }

        if (! child.existsAsFile())
            continue; // a dangling link, a socket ...

        const auto fileName = child.getFileName();
        if (fileName.startsWithChar ('.') || child.isHidden())
            continue;

        const int kind = kindOfExtension (child.getFileExtension());
        if (kind < 0)
            continue;

        const int pc = pitchClassOfName (child.getFileNameWithoutExtension());
        if (pc < 0)
            continue;

        candidates[(size_t) pc].push_back ({ child.getFullPathName(), kind, depth });
    }
}
} // namespace

PadSetInfo scanPadSet (const juce::File& folder)
{
    PadSetInfo info;
    info.folderPath = folder.getFullPathName();
    info.folderName = folder.getFileName();
    if (! folder.isDirectory())
        return info;

    std::array<std::vector<Candidate>, 12> candidates;
    std::vector<juce::String> ancestors { canonicalPath (folder) };
    walk (folder, 0, ancestors, candidates);

    for (size_t pc = 0; pc < 12; ++pc)
    {
        auto& list = candidates[pc];
        if (list.empty())
            continue;
        const auto best = std::min_element (list.begin(), list.end(), [] (const Candidate& a, const Candidate& b) {
            if (a.kind != b.kind)
                return a.kind < b.kind;
            if (a.depth != b.depth)
                return a.depth < b.depth;
            return a.path.compareNatural (b.path, false) < 0;
        });
        info.files[pc] = best->path;
    }
    return info;
}
} // namespace palisade
