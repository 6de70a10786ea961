// Loading a whole sample instrument: zones, strokes, levels, loops and the zone table.
#include "files/SampleData.h"
#include "files/Bundles.h"
#include "files/NsmpFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace
{
// The zone table holds int16 indices, so no more zones than that can be addressed.
constexpr size_t kMaxZones = 32767;

std::int32_t clampMidi (std::int32_t v) { return std::clamp (v, 0, 127); }

// Takes the largest absolute sample value over the channels in use. Widening to 64 bits before
// negating lets the lowest 32-bit value be negated without overflow. Because lo and hi start at 0,
// an empty channel counts as silence and gives 0.
std::uint64_t peakOf (const nsmp::Stroke& s)
{
    std::int64_t peak = 0;
    for (int c = 0; c < (s.channels == 2 ? 2 : 1); ++c)
    {
        std::int32_t lo = 0, hi = 0;
        for (auto v : s.pcm[c])
        {
            lo = std::min (lo, v);
            hi = std::max (hi, v);
        }
        peak = std::max ({ peak, std::int64_t (hi), -std::int64_t (lo) });
    }
    return std::uint64_t (peak);
}

// A value outside the limit is dropped, not clamped: with a limit of 48, 50 becomes 0 and not 48.
// NaN and infinities become 0 as well.
double inRangeOrZero (double v, double limit) { return std::isfinite (v) && v >= -limit && v <= limit ? v : 0.0; }

// The nearest zone for every key and velocity: key distance dominates (256 x dk + dv,
// with dv at most 127), so for each key only the zones at the smallest key distance
// compete on velocity; ties go to the lower index.
void buildZoneTable (const std::vector<SampleZone>& zones, std::int16_t (&table)[128][128])
{
    const auto keyDistance = [] (const SampleZone& z, int k) {
        return k < z.keyLow ? z.keyLow - k : (k > z.keyHigh ? k - z.keyHigh : 0);
    };
    std::vector<size_t> candidates;
    std::vector<bool> seen (128 * 128); // velocity ranges already among the candidates
    for (int k = 0; k < 128; ++k)
    {
        // Without zones this stays at its maximum, no candidate is found, and the whole row is
        // filled with -1.
        int best = std::numeric_limits<int>::max();
        for (const auto& zone : zones)
            best = std::min (best, keyDistance (zone, k));

        // A later zone with the same velocity range as a candidate can never win.
        candidates.clear();
        std::fill (seen.begin(), seen.end(), false);
        for (size_t z = 0; z < zones.size(); ++z)
        {
            const auto& zone = zones[z];
            // One number per velocity range: 64 to 127 gives 64 * 128 + 127 = 8319. Both ends must
            // lie in 0..127, as load() ensures by clamping, or the index would leave the 16384
            // flags.
            const auto range = size_t (zone.velocityLow) * 128 + size_t (zone.velocityHigh);
            if (keyDistance (zone, k) == best && ! seen[range])
            {
                seen[range] = true;
                candidates.push_back (z);
            }
        }

        for (int v = 0; v < 128; ++v)
        {
            int bestDv = std::numeric_limits<int>::max();
            std::int16_t bestZone = -1;
            for (auto z : candidates)
            {
                const auto& zone = zones[z];
                const int dv = v < zone.velocityLow ? zone.velocityLow - v : (v > zone.velocityHigh ? v - zone.velocityHigh : 0);
                // Candidates are in ascending index order, so the strict comparison leaves a tie
                // with the lower index. With ranges 0 to 40 and 60 to 127, velocity 50 is 10 away
                // from both and the first zone keeps it.
                if (dv < bestDv)
                {
                    bestDv = dv;
                    bestZone = std::int16_t (z);
                    if (dv == 0)
                        break;
                }
            }
            table[k][v] = bestZone;
        }
    }
}
} // namespace

// Works in two passes, because the gain of each stroke depends on the loudest one: the first
// decodes all strokes and finds the instrument's peak, the second converts them to 16 bits and
// sets their gains. Zones follow, since they refer to strokes by final position, and the lookup
// table comes after them.
std::unique_ptr<SampleData> SampleData::load (const juce::File& file, std::atomic<float>& progress,
                                              const std::function<bool()>& cancelled, juce::String& error)
{
    progress.exchange (0.0f);
    const auto fileName = file.getFileName();

    const auto mapped = bundles::map (file);
    if (mapped.empty())
    {
        error = "Couldn't open " + fileName;
        return nullptr;
    }
    const auto* data = mapped.data;
    const auto size = mapped.size;

    const auto info = nsmp::readInfo (data, size);
    if (! info.valid)
    {
        error = fileName + " isn't a Nord Sample file.";
        return nullptr;
    }
    // The generation number is checked only for files that aren't legacy; legacy ones go on
    // whatever it says.
    if (! info.legacy && info.generation != 3 && info.generation != 4)
    {
        error = fileName + ": this Nord Sample generation can't be decoded.";
        return nullptr;
    }

    auto sample = std::make_unique<SampleData>();
    sample->file = file;
    sample->name = info.name.empty() ? file.getFileNameWithoutExtension() : juce::String (info.name);

    if (info.sections.empty())
    {
        error = fileName + ": no playable audio found.";
        return nullptr;
    }

    // Cancellation is also asked between the candidate decodes of one stroke, whose
    // search can take long on a large damaged section.
    bool stop = false;
    // Once cancelled() has returned true the answer is kept in stop, so later checks agree even if
    // the callback changes its mind.
    const std::function<bool()> stopAsked = [&] {
        if (! stop && cancelled && cancelled())
            stop = true;
        return stop;
    };

    struct Kept
    {
        nsmp::Stroke stroke;
        std::uint64_t peak = 0;
    };
    std::vector<Kept> kept;
    double instrumentPeak = 0.0;
    int k = 0;
    for (const auto& section : info.sections)
    {
        if (! nsmp::tagEndsWith (section, "stk"))
            continue;
        if (stopAsked())
            return nullptr;
        nsmp::Stroke stroke;
        // A stroke that fails to decode is skipped and the rest still load; only when none is left
        // does loading fail.
        if (nsmp::decodeStrokeSection (data, size, info, section, k, stroke, cancelled ? stopAsked : std::function<bool()> {}))
        {
            Kept entry { std::move (stroke), 0 };
            entry.peak = peakOf (entry.stroke);
            instrumentPeak = std::max (instrumentPeak, double (entry.peak) * entry.stroke.gain);
            kept.push_back (std::move (entry));
        }
        // Reads the flag the decoder may have set through stopAsked, so that a decode ended by
        // cancellation isn't taken for a damaged stroke.
        if (stop)
            return nullptr;
        // Failed strokes are counted too, so the stroke number and the progress follow the file's
        // sections, not the strokes kept.
        ++k;
        progress.exchange (float (double (k) * 0.95 / double (std::max (info.strokeCount, 1))));
    }

    if (kept.empty())
    {
        error = fileName + ": no playable audio found.";
        return nullptr;
    }

    // Zones name their stroke by id, while SampleZone holds a position in strokes. If an id occurs
    // twice, the later stroke takes it.
    std::unordered_map<std::uint32_t, std::int32_t> indexOfId;
    std::vector<std::int32_t> rootOf;
    sample->strokes.reserve (kept.size());
    for (auto& entry : kept)
    {
        auto& src = entry.stroke;
        SampleStroke out;
        out.channels = src.channels == 2 ? 2 : 1;
        out.sampleRate = double (src.sampleRate);
        out.frames = std::int32_t (std::min<size_t> (src.pcm[0].size(), size_t (std::numeric_limits<std::int32_t>::max())));
        // Peaks that fit 16 bits are stored unscaled; a louder stroke is shrunk until its peak is
        // 32767. A peak of 65534 gives a scale of 0.5.
        const double scale = entry.peak < 32768 ? 1.0 : 32767.0 / double (entry.peak);
        // Dividing by scale undoes the shrinking, so the strokes keep their relative loudness. A
        // lone stroke with peak 65534 and gain 1 gets 0.5 / 32767, and its stored peak of 32767
        // plays at 0.5. An entirely silent instrument gets 0 instead of a division by zero.
        out.gain = instrumentPeak > 0.0 ? float (src.gain * 0.5 / (instrumentPeak * scale)) : 0.0f;
        for (int c = 0; c < out.channels; ++c)
        {
            auto& pcm = out.pcm[c];
            pcm.resize (src.pcm[c].size());
            if (scale == 1.0)
                std::copy (src.pcm[c].begin(), src.pcm[c].end(), pcm.begin());
            else
                for (size_t i = 0; i < pcm.size(); ++i)
                    pcm[i] = std::int16_t (std::nearbyint (double (src.pcm[c][i]) * scale));
            src.pcm[c] = {}; // frees the 32-bit copy as soon as it is converted
        }
        // The sum is taken in 64 bits so that a huge start can't wrap round and pass. In 100
        // frames a start of 83 is accepted and 84 is not.
        if (src.loopValid && src.loopOn && std::uint64_t (src.loopStart) + 16 < std::uint64_t (out.frames))
        {
            out.loop = true;
            out.loopStart = src.loopStart;
            out.loopEnd = std::min (src.loopEnd, std::uint32_t (out.frames));
            out.loopLevel = src.loopLevel;
        }
        indexOfId[src.id] = std::int32_t (sample->strokes.size());
        rootOf.push_back (clampMidi (src.rootKey));
        sample->strokes.push_back (std::move (out));
    }
    kept.clear();

    for (const auto& z : nsmp::readZones (data, size, info))
    {
        if (sample->zones.size() >= kMaxZones)
            break;
        const auto it = indexOfId.find (std::uint32_t (z.strokeId));
        // Zones whose stroke wasn't decoded are dropped, so every zone kept has a valid stroke
        // index.
        if (it == indexOfId.end())
            continue;
        SampleZone zone;
        zone.stroke = it->second;
        zone.rootKey = clampMidi (z.rootKey);
        // The two ends may come in either order; sorting them gives low <= high, which the
        // distance sums in buildZoneTable rely on.
        zone.keyLow = clampMidi (std::min (z.keyA, z.keyB));
        zone.keyHigh = clampMidi (std::max (z.keyA, z.keyB));
        zone.velocityLow = clampMidi (std::min (z.velocityA, z.velocityB));
        zone.velocityHigh = clampMidi (std::max (z.velocityA, z.velocityB));
        sample->zones.push_back (zone);
    }
    // With no usable zone, each recording gets one on its own root key at all velocities, and the
    // table spreads them to the nearest keys: with roots 60 and 72, key 65 plays the first.
    if (sample->zones.empty())
        for (size_t i = 0; i < sample->strokes.size() && i < kMaxZones; ++i)
            sample->zones.push_back ({ std::int32_t (i), rootOf[i], rootOf[i], rootOf[i], 0, 127 });

    nsmp::readGlobalLevelDetune (data, size, info, sample->levelDb, sample->detuneCents);
    nsmp::readPerNote (data, size, info, sample->noteLevelDb, sample->noteDetuneCents);
    sample->levelDb = inRangeOrZero (sample->levelDb, 48.0);
    sample->detuneCents = inRangeOrZero (sample->detuneCents, 48.0);
    for (int n = 0; n < 128; ++n)
    {
        sample->noteLevelDb[n] = inRangeOrZero (sample->noteLevelDb[n], 48.0);
        sample->noteDetuneCents[n] = inRangeOrZero (sample->noteDetuneCents[n], 1200.0);
    }

    // Needs the finished zone list, as the table stores positions in it.
    buildZoneTable (sample->zones, sample->zoneTable);

    const bool stereo = std::any_of (sample->strokes.begin(), sample->strokes.end(),
                                     [] (const SampleStroke& s) { return s.channels == 2; });
    sample->info = juce::String (sample->zones.size()) + " zones, " + juce::String (sample->strokes.size())
                 + " recordings, " + (stereo ? "stereo" : "mono") + ", "
                 + (info.legacy ? juce::String ("Nord Sample 1/2") : "v" + juce::String (info.versionText));
    progress.exchange (1.0f);
    return sample;
}
