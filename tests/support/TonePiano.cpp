#include "support/TonePiano.h"

#include <algorithm>
#include <cmath>

namespace testsupport
{
double keyHz (double key)
{
    return 440.0 * std::pow (2.0, (key - 69.0) / 12.0);
}

double loopableHz (double hz, std::uint32_t loopLength)
{
    const double cycles = std::max (1.0, std::round (hz * loopLength / kRecordingRate));
    return cycles * kRecordingRate / loopLength;
}

std::unique_ptr<PianoData> makeTonePiano (const std::vector<ToneZone>& zones, int channels, int firstUndampedKey)
{
    auto piano = std::make_unique<PianoData>();
    auto& h = piano->header;
    h.name = "Tone Piano";
    h.channels = channels;
    h.format = 1124;
    h.blockWords = channels * 511;
    h.firstUndampedKey = firstUndampedKey;

    for (size_t z = 0; z < zones.size(); ++z)
    {
        const auto& zone = zones[z];
        h.zones.push_back ({ zone.id, zone.lowKey, zone.highKey });
        for (int k = zone.lowKey; k <= zone.highKey; ++k)
            h.keyZone[k] = zone.id;

        for (const auto& spec : zone.strokes)
        {
            npno::StrokeInfo info;
            info.index = (int) h.strokes.size();
            info.group = (int) z;
            info.kind = spec.kind;
            info.release = spec.kind == 2;
            info.attenuation = spec.attenuation;
            info.frames = spec.frames;
            info.loopStart = spec.loopStart;
            info.loopLength = spec.loopLength;
            info.loopValid = spec.loopLength != 0
                             && (std::uint64_t) spec.loopStart + spec.loopLength <= spec.frames;
            info.loopGain = info.loopValid ? spec.loopGain : 1.0;
            info.damper[0] = spec.damper[0];
            info.damper[1] = spec.damper[1];
            h.strokes.push_back (info);

            PianoStroke stroke;
            stroke.info = info;
            const double w = 2.0 * 3.14159265358979323846 * spec.hz / kRecordingRate;
            int peak = 0;
            for (int c = 0; c < channels; ++c)
            {
                const double scale = spec.amplitude * 32767.0 * (c == 0 ? 1.0 : spec.rightScale);
                auto& pcm = stroke.pcm[c];
                pcm.resize (spec.frames);
                for (std::uint32_t n = 0; n < spec.frames; ++n)
                {
                    pcm[n] = (std::int16_t) std::lrint (scale * std::sin (w * n));
                    peak = std::max (peak, std::abs ((int) pcm[n]));
                }
            }
            stroke.gain = peak > 0 ? 1.0f / (float) peak : 0.0f;
            piano->strokes.push_back (std::move (stroke));
        }
    }

    for (const auto& zone : zones)
    {
        const int root = zone.id + 4;
        pianotune::Zone t;
        t.inharmonicity = (float) (std::exp (-0.0847 * root - 5.82) + std::exp (0.0926 * root - 13.64));
        piano->tuning.push_back (t);
    }
    return piano;
}

std::unique_ptr<PianoData> makeKeyboardPiano (int lowKey, int highKey, int channels, bool pedalDownSet,
                                              std::uint32_t frames, int keysPerZone)
{
    std::vector<ToneZone> zones;
    for (int low = lowKey; low <= highKey; low += keysPerZone)
    {
        ToneZone z;
        z.lowKey = low;
        z.highKey = std::min (highKey, low + keysPerZone - 1);
        const int root = low + (z.highKey - low) / 2;
        z.id = root - 4;
        ToneStroke s;
        s.frames = frames;
        s.loopStart = frames / 2;
        s.loopLength = frames - frames / 2;
        s.hz = loopableHz (keyHz (root), s.loopLength);
        s.rightScale = 0.8;
        z.strokes.push_back (s);
        s.attenuation = 100.0;
        s.amplitude = 0.25;
        z.strokes.push_back (s);
        if (pedalDownSet)
        {
            s.kind = 1;
            s.attenuation = 0.0;
            s.amplitude = 0.5;
            z.strokes.push_back (s);
        }
        ToneStroke r;
        r.kind = 2;
        r.frames = 4410;
        r.hz = 3000.0;
        r.amplitude = 0.1;
        z.strokes.push_back (r);
        zones.push_back (z);
    }
    return makeTonePiano (zones, channels);
}
} // namespace testsupport

// Stand-ins for the reader's stroke lookups, for as long as its source is not linked
// here; weak, so its own definitions take over. Remove once it is.
namespace npno
{
__attribute__ ((weak)) int Header::zoneForKey (int key) const
{
    if (key < 0 || key > 127)
        return -1;
    for (size_t i = 0; i < zones.size(); ++i)
        if (zones[i].lowKey <= key && key <= zones[i].highKey)
            return (int) i;
    return -1;
}

__attribute__ ((weak)) double touchAttenuation (double velocity)
{
    if (velocity < 1.0)
        return 200.0;
    return std::clamp (-200.0 * std::log10 (std::min (velocity, 127.0) / 127.0), 0.0, 200.0);
}

__attribute__ ((weak)) int strokeForAttenuation (const Header& header, int zone, double attenuation, int kind)
{
    int chosen = -1;
    double a = 0.0;
    for (const auto& s : header.strokes)
    {
        if (s.group != zone || s.kind != kind)
            continue;
        if (chosen < 0)
        {
            chosen = s.index;
            a = s.attenuation;
            continue;
        }
        const double b = s.attenuation;
        if (attenuation >= b - std::trunc ((b - a) / 2.0))
            chosen = s.index;
        a = b;
    }
    return chosen;
}

__attribute__ ((weak)) int releaseStrokeFor (const Header& header, int zone)
{
    for (const auto& s : header.strokes)
        if (s.group == zone && s.release)
            return s.index;
    return -1;
}
} // namespace npno
