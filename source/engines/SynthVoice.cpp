/*
 * Renders the synth: an arpeggiator clock cuts each block into segments, and these are cut into
 * sub-blocks of up to 16 samples. For each sub-block the controllers are smoothed, the sounding
 * voices and tails are added to the output, and then the shared LFO moves on. A voice derives
 * pitch and cutoff once per call, sums its unison copies into a local buffer, then filters that
 * and applies envelopes and fades sample by sample. Envelope rates and unison tables are cached in
 * derived, which updateDerived has to refresh before they are read. An ampVavov of 0 marks a slot
 * as idle.
 */
#include "engines/SynthEngine.h"

#include "engines/Resample.h"
#include "engines/SynthFilters.h"
#include "files/SampleData.h"

#include <algorithm>
#include <cmath>

namespace synth
{
namespace
{
constexpr int kSubBlock = 16;                    // control values are refreshed this often
constexpr double kLn100 = 4.605170185988091;     // decays cover 40 dB in their set time
constexpr float kUnisonSpread[4] = { 0.0f, 7.0f, 11.0f, 17.0f }; // cents, by copy count
constexpr double kPi = 3.14159265358979323846;

// Two-sample polynomial band-limited step, for a unit jump at phase 0.
inline double blep (double q, double t)
{
    // The correction rises to +1 just before the wrap and restarts at -1 just after it, fading out
    // one phase step t on either side. Combined with a wave that jumps between -1 and 1, it draws
    // both neighbours of the jump toward 0.
    if (q < t)
    {
        const double u = q / t;
        return 2.0 * u - u * u - 1.0;
    }
    if (q > 1.0 - t)
    {
        const double u = (q - 1.0) / t;
        return u * u + 2.0 * u + 1.0;
    }
    return 0.0;
}

inline double wrap01 (double x) { return x - std::floor (x); }

inline void stopVoice (SynthEngine::Voice& v)
{
    // A zero here is what makes render skip the slot. Filter state, filter envelope and fade are
    // left as they are.
    v.ampVavov = 0;
    v.ampLevel = 0.0f;
    v.note = -1;
}

// Reads a stroke channel at tap index idx, following the loop: forward past the loop
// end back into the loop and, once the copy has wrapped, backward from the loop start
// into the loop's tail, so the kernel sees one continuous loop.
struct TapReader
{
    const std::int16_t* pcm[2] {};
    bool stereo = false;
    std::int64_t usable = 0;
    bool loopOn = false;
    std::int64_t loopStart = 0, loopEnd = 0, loopLength = 1;

    inline std::int64_t map (std::int64_t idx, bool wrapped) const
    {
        // With a loop from 100 to 110, index 112 reads 102, and once the copy has wrapped index 98
        // reads 108. Before the first wrap, 98 is still read as itself, because the attack leads
        // into the loop.
        if (loopOn)
        {
            if (idx >= loopEnd)
                idx = loopStart + (idx - loopStart) % loopLength;
            else if (wrapped && idx < loopStart)
                idx = loopEnd - 1 - (loopStart - 1 - idx) % loopLength;
        }
        // The caller treats -1 as a silent tap, so the kernel may overhang either end of the data.
        return idx >= 0 && idx < usable ? idx : -1;
    }
};
} // namespace

void SynthEngine::updateDerived()
{
    Derived& d = derived;
    const Params& p = params;
    // The exponentials are recomputed only when a time or the sample rate changes, which keeps the
    // call cheap enough to make for each voice and sub-block.
    if (d.aA != p.aA || d.aD != p.aD || d.aR != p.aR || d.fA != p.fA || d.fD != p.fD || d.fR != p.fR
        || d.rate != sampleRate)
    {
        const double sr = sampleRate;
        d.aA = p.aA; d.aD = p.aD; d.aR = p.aR;
        d.fA = p.fA; d.fD = p.fD; d.fR = p.fR;
        d.rate = sr;
        // Attacks are linear: 0.01 s at 48 kHz adds 1/480 per sample. The lower limits on the
        // times keep a setting of zero from dividing by zero.
        d.ampAttack = (float) (1.0 / (std::max ((double) p.aA, 0.0005) * sr));
        d.ampDecay = (float) std::exp (-kLn100 / (std::max ((double) p.aD, 0.001) * sr));
        // A release from full level runs until 0.0001, which is 80 dB down, so the voice stays
        // busy for twice the set time.
        d.ampRelease = (float) std::exp (-kLn100 / (std::max ((double) p.aR, 0.001) * sr));
        d.filtAttack = (float) (1.0 / (std::max ((double) p.fA, 0.0005) * sr));
        d.filtDecay = (float) std::exp (-kLn100 / (std::max ((double) p.fD, 0.001) * sr));
        d.filtRelease = (float) std::exp (-kLn100 / (std::max ((double) p.fR, 0.001) * sr));
    }
    if (d.unison != p.unison || d.reso != p.reso)
    {
        d.unison = p.unison;
        d.reso = p.reso;
        const double r = std::clamp ((double) p.reso, 0.0, 1.0);
        d.copies = 1 + std::clamp ((int) p.unison, 0, 3);
        const double spread = kUnisonSpread[d.copies - 1];
        for (int j = 0; j < d.copies; ++j)
        {
            // Spreads the copies evenly from -1 to 1. Three copies get -1, 0 and 1, which with a
            // spread of 11 cents detunes them by -11, 0 and +11 cents.
            const double dj = d.copies > 1 ? 2.0 * j / (d.copies - 1) - 1.0 : 0.0;
            d.detune[j] = (float) std::pow (2.0, dj * spread / 1200.0);
            if (d.copies > 1)
            {
                // Equal-power panning that stops short of the hard sides; a copy in the middle
                // gets a gain of 1 left and right, the same as a single voice.
                const double theta = (0.8 * dj + 1.0) * kPi / 4.0;
                d.panLeft[j] = (float) (std::sqrt (2.0) * std::cos (theta));
                d.panRight[j] = (float) (std::sqrt (2.0) * std::sin (theta));
            }
            else
            {
                d.panLeft[j] = 1.0f;
                d.panRight[j] = 1.0f;
            }
        }
        // Copies add up roughly as unrelated signals, hence the square root: four copies give 0.5.
        // Full resonance lowers the result further, to 0.55 of that.
        d.norm = (float) ((1.0 / std::sqrt ((double) d.copies)) * (1.0 - 0.45 * r));
    }
}

void SynthEngine::render (float* left, float* right, int n)
{
    if (n <= 0)
        return;
    std::fill (left, left + n, 0.0f);
    std::fill (right, right + n, 0.0f);

    int pos = 0;
    while (pos < n)
    {
        // Shortened below so that the segment ends at the next arpeggiator event. It never drops
        // under 1, so the loop always advances.
        int len = n - pos;

        const bool clock = arpActive && arpLength > 0;
        if (clock)
        {
            // The countdown may be slightly negative here: 100.3 yields a segment of 101 samples
            // and leaves -0.7, so the fraction is still there when fireArpStep runs.
            if (arpCountdown <= 0.0)
                fireArpStep();
            // Steps and note-offs fall on exact samples, whatever the block size.
            len = (int) std::min ((double) len, std::max (1.0, std::ceil (arpCountdown)));
            if (arpGate > 0.0)
                len = (int) std::min ((double) len, std::max (1.0, std::ceil (arpGate)));
        }
        else
        {
            // Held at zero while the clock is off, so the first step fires at once when it starts.
            arpCountdown = 0.0;
        }

        for (int i = 0; i < len; i += kSubBlock)
        {
            const int m = std::min (kSubBlock, len - i);

            // One-pole smoothing with a time constant of 15 ms. Using the real length m keeps the
            // speed the same when a segment ends in a short sub-block.
            const float a = (float) (1.0 - std::exp (-m / (0.015 * sampleRate)));
            wheel += (wheelTarget - wheel) * a;
            aftertouch += (atTarget - aftertouch) * a;

            updateDerived();
            float* l = left + pos + i;
            float* r = right + pos + i;
            // Voices add to the output, so the buffers had to be cleared first. They read the LFO
            // value left by the previous sub-block, since it moves on only after them.
            for (auto& v : voices)
                if (v.ampVavov != 0)
                    renderVoice (v, l, r, m);
            for (auto& t : tails)
                if (t.ampVavov != 0)
                    renderVoice (t, l, r, m);

            // One free-running LFO for the whole engine; notes never reset it.
            const double old = lfoPhase;
            lfoPhase = wrap01 (old + m * (double) params.lfoRate / sampleRate);
            // A phase lower than before means the cycle has wrapped, which is when the random wave
            // draws its next value.
            if (lfoPhase < old)
                lfoHold = (float) (xorshift32 (lfoRng) / 2147483648.0 - 1.0);
            float w = 0.0f;
            float k = 1.0f;
            switch (params.lfoWave)
            {
                case 3: w = lfoHold; k = 0.35f; break;
                case 2: w = lfoPhase < 0.5 ? 1.0f : -1.0f; k = 0.35f; break;
                case 1: w = (float) (1.0 - 2.0 * lfoPhase); break;
                default: w = (float) (std::abs (lfoPhase - 0.5) * 4.0 - 1.0); break;
            }
            // The square and random waves cover only 35% of the distance per sub-block, which
            // rounds their jumps; the other two are taken over directly.
            lfoValue += (w - lfoValue) * k;
        }

        if (clock)
        {
            // Counted down after rendering, so a release takes effect on the first sample of the
            // next segment.
            arpCountdown -= len;
            if (arpGate > 0.0)
            {
                arpGate -= len;
                if (arpGate <= 0.0 && arpNote >= 0)
                {
                    releaseNote (arpNote, true);
                    arpNote = -1;
                }
            }
        }
        pos += len;
    }
}

void SynthEngine::renderVoice (Voice& v, float* left, float* right, int m)
{
    // The local oscillator buffers hold kSubBlock samples, so a longer request is cut to that
    // length.
    m = std::min (m, kSubBlock);
    if (m <= 0)
        return;
    updateDerived();

    const Params& p = params;
    const Derived& d = derived;
    const double sr = sampleRate;
    const float r = std::clamp (p.reso, 0.0f, 1.0f);

    // Control values, once per call.
    if (p.glide > 0.0005f)
        v.glideNote += (v.targetNote - v.glideNote) * (float) (1.0 - std::exp (-m / (0.35 * (double) p.glide * sr)));
    else
        v.glideNote = v.targetNote;

    // In semitones; the vibrato depths are in cents, hence the division by 100.
    const double pitch = (double) bend + v.glideNote
                         + lfoValue * ((double) p.lfoPitch + (double) p.wheelVib * wheel + (double) p.atVib * aftertouch) / 100.0;

    // Sums the cutoff modulation in octaves. Velocity 127 adds nothing and softer notes darken the
    // sound by up to 3 octaves times fVel; full tracking adds one octave at note 72 relative to
    // note 60.
    const double octaves = (double) aftertouch * p.atFilter + (double) wheel * p.wheelFilter
                           + (v.velocity / 127.0 - 1.0) * p.fVel * 3.0 + (double) p.lfoFilter * lfoValue
                           + (v.glideNote - 60.0) * p.fTrack / 12.0 + (double) v.filtLevel * p.fEnv * 6.0;
    double fc = (double) p.cutoff * std::exp2 (octaves);
    // The upper limit keeps the tangent below away from its pole at half the sample rate.
    if (fc < 16.0)
        fc = 16.0;
    else if (fc > 0.45 * sr)
        fc = 0.45 * sr;
    const float g = (float) std::tan (kPi * fc / sr);

    const int copies = d.copies;
    const double freq = 440.0 * std::exp2 ((pitch - 69.0) / 12.0);

    // Oscillator: copies summed into oscL/oscR first, so every copy runs its own
    // tight loop; sums keep the order copy 0, 1, 2, 3 per sample.
    float oscL[kSubBlock] {};
    float oscR[kSubBlock] {};
    int stopAt = m; // sample at which every copy of a sample voice has ended

    if (v.detached)
    {
        // its data is gone: the filters and the fade ring out on silence
    }
    else if (p.wave == 6)
    {
        const SampleData* data = sample;
        const bool valid = data != nullptr && v.zone >= 0 && v.zone < (int) data->zones.size()
                           && data->zones[(size_t) v.zone].stroke >= 0
                           && data->zones[(size_t) v.zone].stroke < (int) data->strokes.size();
        if (! valid)
        {
            stopVoice (v);
            return;
        }
        const SampleZone& z = data->zones[(size_t) v.zone];
        const SampleStroke& s = data->strokes[(size_t) z.stroke];

        TapReader tr;
        tr.pcm[0] = s.pcm[0].data();
        tr.stereo = s.channels == 2 && ! s.pcm[1].empty();
        tr.pcm[1] = tr.stereo ? s.pcm[1].data() : tr.pcm[0];
        // Takes the shortest of the declared frame count and the channel buffers, so neither
        // channel is read past its end.
        tr.usable = std::min ((std::int64_t) std::max (s.frames, 0), (std::int64_t) s.pcm[0].size());
        if (tr.stereo)
            tr.usable = std::min (tr.usable, (std::int64_t) s.pcm[1].size());
        tr.loopOn = s.loop && s.loopStart < s.loopEnd;
        tr.loopStart = s.loopStart;
        tr.loopEnd = s.loopEnd;
        tr.loopLength = std::max<std::int64_t> (tr.loopEnd - tr.loopStart, 1);
        // Reads inside [lo, hi) need no mapping.
        const std::int64_t hiDirect = tr.loopOn ? std::min (tr.loopEnd, tr.usable) : tr.usable;

        // Only the index into the detune table is clamped; the playback pitch itself comes from
        // the gliding value.
        const int key = std::clamp ((int) v.note, 0, 127);
        // Source frames per output sample: a stroke at the engine's rate, played at its root key
        // without detune, gives 1, and an octave higher gives 2.
        const double ratio = std::exp2 (((data->noteDetuneCents[key] + data->detuneCents) / 100.0 + pitch - z.rootKey) / 12.0)
                             * s.sampleRate / sr;
        // loopLevel acts as a decay in dB per second: 6 lowers the loop by 6 dB over one second of
        // output.
        const float loopDecay = s.loopLevel > 0.0 ? (float) std::pow (10.0, -s.loopLevel / 20.0 / sr) : 1.0f;
        const double frames = (double) s.frames;
        const double loopStartD = (double) tr.loopStart;
        const double loopEndD = (double) tr.loopEnd;
        const double loopLengthD = (double) tr.loopLength;
        const resample::Tables& tables = resample::tables();

        // Copies that ended in an earlier call are skipped and leave this at 0, so once all have
        // ended the voice stops at sample 0.
        int allEndedAt = 0;
        for (int j = 0; j < copies; ++j)
        {
            if (v.ended[j])
                continue;
            const double step = d.detune[j] * ratio;
            const float* row = tables.row (resample::rowForRate (step));
            const float gl = d.panLeft[j];
            const float gr = d.panRight[j];
            double pos = v.samplePos[j];
            float gain = v.loopGain[j];
            bool wrapped = v.wrapped[j];
            int smp = 0;
            for (; smp < m; ++smp)
            {
                const double fl = std::floor (pos);
                const std::int64_t i = (std::int64_t) fl;
                float c[resample::kTaps];
                resample::coefficientsFor (row, (float) (pos - fl), c);

                float sumL = 0.0f, sumR = 0.0f;
                // After a wrap, taps before the loop start have to come from the loop's tail, so
                // the direct path begins only at loopStart.
                const std::int64_t lo = tr.loopOn && wrapped ? tr.loopStart : 0;
                if (i - 7 >= lo && i + 8 < hiDirect)
                {
                    const std::int16_t* a = tr.pcm[0] + (i - 7);
                    for (int t = 0; t < resample::kTaps; ++t)
                        sumL += c[t] * (float) a[t];
                    if (tr.stereo)
                    {
                        const std::int16_t* b = tr.pcm[1] + (i - 7);
                        for (int t = 0; t < resample::kTaps; ++t)
                            sumR += c[t] * (float) b[t];
                    }
                }
                else
                {
                    for (int t = 0; t < resample::kTaps; ++t)
                    {
                        const std::int64_t idx = tr.map (i - 7 + t, wrapped);
                        if (idx >= 0)
                        {
                            sumL += c[t] * (float) tr.pcm[0][idx];
                            if (tr.stereo)
                                sumR += c[t] * (float) tr.pcm[1][idx];
                        }
                    }
                }
                if (! tr.stereo)
                    sumR = sumL;

                pos += step;
                bool endsHere = false;
                if (! tr.loopOn)
                {
                    endsHere = pos >= frames;
                }
                else
                {
                    // The decay applies only from the loop start on, so the attack part keeps its
                    // recorded level.
                    if (pos >= loopStartD)
                        gain *= loopDecay;
                    if (pos >= loopEndD)
                    {
                        wrapped = true;
                        // A remainder, not repeated subtraction: a step far longer
                        // than the loop costs no more than a short one.
                        pos = loopStartD + std::fmod (pos - loopStartD, loopLengthD);
                        if (pos >= loopEndD) // rounding at the seam
                            pos = loopStartD;
                    }
                }
                oscL[smp] += sumL * gain * gl;
                oscR[smp] += sumR * gain * gr;
                if (endsHere)
                {
                    v.ended[j] = true;
                    // Counts the sample just written, so the voice stops after it and not on it.
                    ++smp;
                    break;
                }
            }
            v.samplePos[j] = pos;
            v.loopGain[j] = gain;
            v.wrapped[j] = wrapped;
            // A copy still running reports m + 1, which prevents a stop in this call. If the last
            // one ends exactly at m, the stop comes with the next call.
            allEndedAt = std::max (allEndedAt, v.ended[j] ? smp : m + 1);
        }
        // The voice stops at the first sample by which every copy in use has ended.
        if (allEndedAt <= m)
            stopAt = allEndedAt;

        // A stroke without positive gain is muted, but its positions have advanced, so the voice
        // still ends on time.
        const float sg = s.gain > 0.0f ? v.sampleGain : 0.0f;
        for (int smp = 0; smp < m; ++smp)
        {
            oscL[smp] *= sg;
            oscR[smp] *= sg;
        }
    }
    else if (p.wave == 5)
    {
        const float x = std::clamp (p.shape, 0.0f, 1.0f);
        // As shape goes from 0 to 1 the one-pole low-pass closes from fully open to a coefficient
        // of 0.03, while level rises to 3 to offset the loss.
        const float colour = 1.0f - 0.97f * x;
        const float level = 1.0f + 2.0f * x;
        double dt[kCopies];
        for (int j = 0; j < copies; ++j)
            dt[j] = freq * d.detune[j] / sr;
        // Sample by sample, copy by copy: the copies share one random stream.
        for (int smp = 0; smp < m; ++smp)
            for (int j = 0; j < copies; ++j)
            {
                const float white = (float) (xorshift32 (rng) / 2147483648.0 - 1.0);
                v.noiseState[j] += colour * (white - v.noiseState[j]);
                const float val = level * v.noiseState[j];
                // Noise does not read the phase, but keeping it moving lets a pitched wave carry
                // on from it if the wave setting changes during a note.
                v.phase[j] = wrap01 (v.phase[j] + dt[j]);
                oscL[smp] += val * d.panLeft[j];
                oscR[smp] += val * d.panRight[j];
            }
    }
    else
    {
        const double x = std::clamp ((double) p.shape, 0.0, 1.0);
        for (int j = 0; j < copies; ++j)
        {
            const double dt = freq * d.detune[j] / sr;
            const float gl = d.panLeft[j];
            const float gr = d.panRight[j];
            double ph = v.phase[j];
            double ph2 = v.phase2[j];
            for (int smp = 0; smp < m; ++smp)
            {
                double val = 0.0;
                switch (p.wave)
                {
                    case 0:
                    {
                        val = (2.0 * ph - 1.0) - blep (ph, dt);
                        if (x > 0.001)
                        {
                            // The second saw sits up to 25 cents higher and grows with shape; the
                            // divisor holds back the rise in level.
                            const double dt2 = dt * std::exp2 (25.0 * x / 1200.0);
                            const double saw2 = (2.0 * ph2 - 1.0) - blep (ph2, dt2);
                            val = (val + 0.8 * x * saw2) / (1.0 + 0.5 * x);
                            ph2 = wrap01 (ph2 + dt2);
                        }
                        break;
                    }
                    case 1:
                    case 2:
                    {
                        // Wave 1 is a square; wave 2 narrows from a width of 0.33 to 0.05 as shape
                        // rises.
                        const double w = p.wave == 1 ? 0.5 : 0.33 - 0.28 * x;
                        // The first blep smooths the rising edge at phase 0, the second the
                        // falling edge at phase w. The last term removes the pulse's mean, which
                        // would be -0.9 at a width of 0.05.
                        val = blep (ph, dt) + (ph < w ? 1.0 : -1.0) - blep (wrap01 (ph + 1.0 - w), dt) - (2.0 * w - 1.0);
                        if (p.wave == 1 && x > 0.001)
                        {
                            // Half the phase step makes this square sound one octave below the
                            // main one, so it needs its own phase.
                            const double h = dt * 0.5;
                            const double sub = blep (ph2, h) + (ph2 < 0.5 ? 1.0 : -1.0) - blep (wrap01 (ph2 + 0.5), h);
                            val = (val + x * sub) / (1.0 + 0.4 * x);
                            ph2 = wrap01 (ph2 + h);
                        }
                        break;
                    }
                    case 3:
                    {
                        const double t = std::abs (ph - 0.5) * 4.0 - 1.0;
                        // Blends the plain triangle into a sine-folded one; at full shape the
                        // sine's argument swings 5/2 pi to each side, which folds the peaks over.
                        val = (1.0 - x) * t + x * std::sin ((4.0 * x + 1.0) * t * kPi / 2.0);
                        break;
                    }
                    case 4:
                        // A sine whose phase is modulated at twice its own frequency, by up to 4
                        // radians at full shape.
                        val = std::sin (2.0 * kPi * ph + 4.0 * x * std::sin (4.0 * kPi * ph));
                        break;
                    default:
                        break;
                }
                ph = wrap01 (ph + dt);
                oscL[smp] += (float) val * gl;
                oscR[smp] += (float) val * gr;
            }
            v.phase[j] = ph;
            v.phase2[j] = ph2;
        }
    }

    // Filter setup.
    const int type = p.filtType;
    // The coefficients stay fixed for the whole call, so the filter envelope reaches the cutoff in
    // steps of one sub-block. The filter states live in the voice and carry over.
    filters::Svf first, second;
    filters::Ladder ladder;
    const float kd = 2.0f - 1.96f * r;
    if (type == 1)
    {
        first = filters::Svf (g, 1.41421356f);
        second = filters::Svf (g, kd);
    }
    else if (type == 2)
        ladder = filters::Ladder (g, r);
    else
        first = filters::Svf (g, kd);

    const float norm = d.norm;
    for (int smp = 0; smp < m; ++smp)
    {
        // Tested before anything is written, so the sample at stopAt already belongs to the
        // silence. With the default of m the test never succeeds.
        if (smp == stopAt)
        {
            stopVoice (v);
            return;
        }

        float y[2] = { oscL[smp] * norm, oscR[smp] * norm };
        for (int c = 0; c < 2; ++c)
        {
            const float x = y[c];
            float band = 0.0f, low = 0.0f;
            switch (type)
            {
                case 0:
                    first.tick (x, v.svf1[c], band, low);
                    y[c] = low;
                    break;
                case 1:
                {
                    first.tick (x, v.svf1[c], band, low);
                    float band2 = 0.0f, low2 = 0.0f;
                    second.tick (low, v.svf2[c], band2, low2);
                    y[c] = low2;
                    break;
                }
                case 2:
                    y[c] = ladder.tick (x, v.ladder[c]);
                    break;
                case 3:
                    first.tick (x, v.svf1[c], band, low);
                    // The raw band output peaks at 1 / kd, so this factor holds the peak at 1 for
                    // any resonance.
                    y[c] = kd * band;
                    break;
                case 4:
                    first.tick (x, v.svf1[c], band, low);
                    y[c] = x - kd * band - low;
                    break;
                default:
                    break;
            }
        }

        switch (v.filtVavov)
        {
            case 1:
                v.filtLevel += d.filtAttack;
                if (v.filtLevel >= 1.0f)
                {
                    v.filtLevel = 1.0f;
                    v.filtVavov = 2;
                }
                break;
            case 2:
                v.filtLevel = p.fS + (v.filtLevel - p.fS) * d.filtDecay;
                if (std::abs (v.filtLevel - p.fS) < 0.0001f)
                {
                    v.filtLevel = p.fS;
                    v.filtVavov = 3;
                }
                break;
            case 3:
                // Read afresh each sample, so a change of the sustain setting is heard in held
                // notes.
                v.filtLevel = p.fS;
                break;
            case 4:
                v.filtLevel *= d.filtRelease;
                if (v.filtLevel < 0.0001f)
                {
                    v.filtLevel = 0.0f;
                    v.filtVavov = 0;
                }
                break;
            default:
                break;
        }

        // Changes of velocity gain are approached sample by sample, so that a new value does not
        // click.
        v.velSmooth += (v.velGain - v.velSmooth) * velSmoothCoef;

        if (v.fadeStep != 0.0f)
        {
            v.fade += v.fadeStep;
            if (v.fade >= 1.0f)
            {
                v.fade = 1.0f;
                v.fadeStep = 0.0f;
            }
            else if (v.fade <= 0.0f)
            {
                v.ampVavov = 0;
                v.filtVavov = 0;
                v.ampLevel = 0.0f;
                v.filtLevel = 0.0f;
                v.fade = 1.0f;
                v.fadeStep = 0.0f;
                v.note = -1;
                return;
            }
        }

        bool ampEnded = false;
        switch (v.ampVavov)
        {
            case 1:
                v.ampLevel += d.ampAttack;
                if (v.ampLevel >= 1.0f)
                {
                    v.ampLevel = 1.0f;
                    v.ampVavov = 2;
                }
                break;
            case 2:
                v.ampLevel = p.aS + (v.ampLevel - p.aS) * d.ampDecay;
                // The exponential never quite arrives, so the level snaps to sustain once it is
                // within 0.0001.
                if (std::abs (v.ampLevel - p.aS) < 0.0001f)
                {
                    v.ampLevel = p.aS;
                    v.ampVavov = 3;
                }
                break;
            case 3:
                v.ampLevel = p.aS;
                break;
            case 4:
                v.ampLevel *= d.ampRelease;
                if (v.ampLevel < 0.0001f)
                {
                    v.ampLevel = 0.0f;
                    v.ampVavov = 0;
                    ampEnded = true;
                }
                break;
            default:
                break;
        }

        // Gain comes after the filter, so velocity and envelope do not alter how strongly the
        // ladder saturates.
        const float out = v.velSmooth * v.ampLevel * v.fade * 0.1f;
        left[smp] += y[0] * out;
        right[smp] += y[1] * out;
        if (ampEnded)
        {
            v.note = -1;
            return;
        }
    }
}
} // namespace synth
