// A piano built in memory from pure sine strokes.
#include "support/TonePiano.h"

#include <algorithm>
#include <cmath>

namespace testsupport
{
double keyHz (double key)
{
    // Twelve keys up double the frequency: key 81 gives 880 Hz. Fractional keys work too.
    return 440.0 * std::pow (2.0, (key - 69.0) / 12.0);
}

double loopableHz (double hz, std::uint32_t loopLength)
{
    // For 261.63 Hz and 22050 frames this is 130.8 cycles, rounded to 131, which gives 262 Hz. At
    // least one cycle is kept so that a low tone does not round to 0 Hz. The loop length must not
    // be 0.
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

    // Strokes go into the header and into the piano in the same order, so one index fits both
    // lists. Where zones overlap, the later one takes the shared keys.
    for (size_t z = 0; z < zones.size(); ++z)
    {
        const auto& zone = zones[z];
        h.zones.push_back ({ zone.id, zone.lowKey, zone.highKey });
        for (int k = zone.lowKey; k <= zone.highKey; ++k)
            h.keyZone[k] = zone.id;

        for (const auto& tone : zone.strokes)
        {
            npno::StrokeInfo info;
            info.index = (int) h.strokes.size();
            // The group is the zone's position in the list, not its id.
            info.group = (int) z;
            info.kind = tone.kind;
            info.release = tone.kind == 2;
            info.attenuation = tone.attenuation;
            info.frames = tone.frames;
            info.loopStart = tone.loopStart;
            info.loopLength = tone.loopLength;
            // The sum is widened to 64 bits so that it cannot wrap. A loop ending exactly at the
            // last frame is valid: 22050 + 22050 <= 44100.
            info.loopValid = tone.loopLength != 0
                             && (std::uint64_t) tone.loopStart + tone.loopLength <= tone.frames;
            info.loopGain = info.loopValid ? tone.loopGain : 1.0;
            info.damper[0] = tone.damper[0];
            info.damper[1] = tone.damper[1];
            h.strokes.push_back (info);

            PianoStroke stroke;
            stroke.info = info;
            const double w = 2.0 * 3.14159265358979323846 * tone.hz / kRecordingRate;
            // One peak covers all channels, so the single gain drawn from it keeps the balance
            // between left and right.
            int peak = 0;
            for (int c = 0; c < channels; ++c)
            {
                const double scale = tone.amplitude * 32767.0 * (c == 0 ? 1.0 : tone.rightScale);
                auto& pcm = stroke.pcm[c];
                pcm.resize (tone.frames);
                for (std::uint32_t n = 0; n < tone.frames; ++n)
                {
                    pcm[n] = (std::int16_t) std::lrint (scale * std::sin (w * n));
                    peak = std::max (peak, std::abs ((int) pcm[n]));
                }
            }
            // The loudest sample times this gain is 1.0, whatever the tone's amplitude; a silent
            // stroke gets 0 instead of a division by zero.
            stroke.gain = peak > 0 ? 1.0f / (float) peak : 0.0f;
            piano->strokes.push_back (std::move (stroke));
        }
    }

    for (const auto& zone : zones)
    {
        const int root = zone.id + 4;
        pianotune::Zone t;
        // The first term shrinks with the key and the second grows. They are equal near key 44,
        // where the curve is lowest, and it rises towards both ends of the keyboard.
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
        // The last zone may be narrower: keys 21 to 30 by fours give 21 to 24, 25 to 28 and 29 to
        // 30.
        z.highKey = std::min (highKey, low + keysPerZone - 1);
        // The middle key, rounded down: 22 for keys 21 to 24. The id is set 4 below it because
        // makeTonePiano() adds 4 to get the root back.
        const int root = low + (z.highKey - low) / 2;
        z.id = root - 4;
        ToneStroke s;
        s.frames = frames;
        s.loopStart = frames / 2;
        // Subtracting, rather than halving again, makes the loop end at the last frame for odd
        // counts too: 5 frames loop from 2 for 3.
        s.loopLength = frames - frames / 2;
        // At the default length, loopable pitches lie 2 Hz apart, so a tone can be up to 1 Hz off
        // its key.
        s.hz = loopableHz (keyHz (root), s.loopLength);
        s.rightScale = 0.8;
        z.strokes.push_back (s);
        // push_back() copied the stroke, so changing s for the next layer leaves the earlier one
        // alone; pitch and loop carry over.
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
        // A fresh stroke, so the release has no loop: a tenth of a second at the same pitch in
        // each zone.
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

