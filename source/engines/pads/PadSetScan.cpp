// The scan of a drone-pad folder for one file per pitch class.
#include "engines/pads/PadSetScan.h"

#include "files/FolderWalk.h"
#include "files/RegularFile.h"
#include "files/SndfileFormat.h"

#include <algorithm>
#include <memory>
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

// Whether this platform's pad readers open the file (its header only); a FIFO or a
// device is never opened. Message thread.
bool isPlayable (const juce::String& path)
{
    static juce::AudioFormatManager& formats = *[] {
        auto* m = new juce::AudioFormatManager(); // lives as long as the process
        registerPadFormats (*m);
        return m;
    }();
    const juce::File file (path);
    if (! regularfile::isRegular (file))
        return false;
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file)) != nullptr;
}

void collect (const juce::File& file, int depth, std::array<std::vector<Candidate>, 12>& candidates)
{
    const auto fileName = file.getFileName();
    if (fileName.startsWithChar ('.') || file.isHidden())
        return;

    const int kind = kindOfExtension (file.getFileExtension());
    if (kind < 0)
        return;

    const int pc = pitchClassOfName (file.getFileNameWithoutExtension());
    if (pc < 0)
        return;

    candidates[(size_t) pc].push_back ({ file.getFullPathName(), kind, depth });
}
} // namespace

PadSetInfo scanPadSet (const juce::File& folder)
{
    PadSetInfo info;
    info.folderPath = folder.getFullPathName();
    info.folderName = folder.getFileName();
    if (! folder.isDirectory())
        return info;

    // The walk keeps out of special file systems, enters no folder twice through a link
    // and ends after a bound on the entries it looks at, so a folder chosen as "/" does
    // not hold the window.
    std::array<std::vector<Candidate>, 12> candidates;
    folderwalk::Options options;
    options.maxDepth = kDeepestUsedLevel;
    folderwalk::forEachFile (folder, options, [&] (const juce::File& f, int depth) { collect (f, depth, candidates); });

    for (size_t pc = 0; pc < 12; ++pc)
    {
        auto& list = candidates[pc];
        if (list.empty())
            continue;
        std::sort (list.begin(), list.end(), [] (const Candidate& a, const Candidate& b) {
            if (a.kind != b.kind)
                return a.kind < b.kind;
            if (a.depth != b.depth)
                return a.depth < b.depth;
            return a.path.compareNatural (b.path, false) < 0;
        });
        // The first this platform can play; a key none of whose files it can play keeps
        // the first, so that playing it says why it is silent.
        info.files[pc] = list.front().path;
        if (list.size() > 1)
        {
            const auto playable = std::find_if (list.begin(), list.end(), [] (const Candidate& c) { return isPlayable (c.path); });
            if (playable != list.end())
                info.files[pc] = playable->path;
        }
    }
    return info;
}
} // namespace palisade
