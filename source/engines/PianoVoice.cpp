/*
 * Plays recorded piano strokes by interpolating between their 16-bit samples and adds them to the
 * output, together with a synthesised pedal noise and a string resonance stage. A request is split
 * into blocks; in a block the voices come first, then the pedal noise, then the resonance, which
 * follows the voices because they add their sound to keyOutput for keys with open strings. Voices
 * and noise keep their position, levels and filter states between blocks and fall silent by
 * themselves once their levels drop below the limits here.
 */
#include "engines/PianoEngine.h"

#include "engines/Resample.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kVoiceEnd = 1.0e-4;  // a voice ends 80 dB down
constexpr double kNoiseEnd = 1.0e-5;
constexpr double kTwoPi = 6.283185307179586476925286766559;

// The one summation order of a kernel over its taps, shared by the direct and the
// folded read so that both give the same sample bit for bit.
inline float dot16 (const float* c, const float* x)
{
    float acc[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    for (int k = 0; k < resample::kTaps; k += 4)
        for (int l = 0; l < 4; ++l)
            acc[l] += c[k + l] * x[k + l];
    return (acc[0] + acc[1]) + (acc[2] + acc[3]);
}

inline void loadTaps (const std::int16_t* src, float* x)
{
    // Plain conversion without scaling: the values keep their 16-bit range.
    for (int k = 0; k < resample::kTaps; ++k)
        x[k] = (float) src[k];
}

// Taps near the ends of a recording or of its loop: indices folded into the loop
// (in 64-bit arithmetic, one remainder each), anything outside the samples reads 0.
struct TapFolder
{
    bool looping;
    // Set once the voice has wrapped. Until then, taps before loopStart must read the real attack,
    // not the loop's end.
    bool looped;
    std::int64_t loopStart;
    std::int64_t loopEnd;
    std::int64_t loopLength;
    std::int64_t frames;

    // With a loop from 1000 to 1100, index 1103 becomes 1003 and, after the first wrap, 998
    // becomes 1098. A looping folder needs a non-zero loopLength, since it is the divisor.
    std::int64_t fold (std::int64_t j) const
    {
        if (! looping)
            return j;
        if (j >= loopEnd)
            return loopStart + (j - loopEnd) % loopLength;
        if (j < loopStart && looped)
            return loopEnd - 1 - (loopStart - 1 - j) % loopLength;
        return j;
    }

    void read (const std::vector<std::int16_t>& pcm, std::int64_t first, float* x) const
    {
        const auto size = (std::int64_t) pcm.size();
        for (int k = 0; k < resample::kTaps; ++k)
        {
            // The first index is negative at the start of a stroke: position 0 asks for -7, and
            // those taps read 0.
            const std::int64_t j = fold (first + k);
            x[k] = (j >= 0 && j < frames && j < size) ? (float) pcm[(size_t) j] : 0.0f;
        }
    }
};
} // namespace

// Adds to the buffers rather than overwriting them; without a piano they are left as they are.
void PianoEngine::render (float* left, float* right, int n)
{
    if (piano == nullptr)
        return;
    // keyOutput holds one block; longer requests are split rather than overrun it.
    do
    {
        // A negative n becomes an empty chunk, and the loop ends after that single pass.
        const int chunk = std::clamp (n, 0, kMaxBlock);
        renderBlock (left, right, chunk);
        left += chunk;
        right += chunk;
        n -= chunk;
    } while (n > 0);
}

// n must not exceed kMaxBlock, which render ensures.
void PianoEngine::renderBlock (float* left, float* right, int n)
{
    const bool withStrings = stringRes && hasPedalDownSet;
    if (withStrings)
        stringPrePass (n);

    for (auto& v : voices)
        if (v.active)
            renderVoice (v, left, right, n, withStrings);

    if (n > 0 && (noise.bandLevel > kNoiseEnd || noise.thumpLevel > kNoiseEnd || noise.upLevel > kNoiseEnd))
        renderPedalNoise (left, right, n);

    if (withStrings)
    {
        // Retunes the strings when the tuning has changed since they were last set up, before they
        // are used for this block.
        if (stringsTune != (double) tune)
            configureStrings();
        if (stringResLvl * 0.27f > 0.0f)
            resonateStrings (left, right, n);
    }
}

// Adds one voice to the block and clears its active flag when it ends, possibly partway through.
// The voice must have a stroke, and the piano must be set.
void PianoEngine::renderVoice (Voice& v, float* left, float* right, int n, bool withStrings)
{
    const PianoStroke& stroke = *v.stroke;
    const auto& info = stroke.info;

    const bool stereo = piano->header.channels == 2 && ! stroke.pcm[1].empty();
    // The stated frame count may exceed the data present, so the unchecked direct reads are
    // bounded by the shortest of them.
    std::int64_t usable = std::min<std::int64_t> (info.frames, (std::int64_t) stroke.pcm[0].size());
    if (stereo)
        usable = std::min<std::int64_t> (usable, (std::int64_t) stroke.pcm[1].size());

    // A zero length counts as no loop, which keeps it out of the divisions below.
    const bool looping = info.loopValid && info.loopLength != 0;
    const std::int64_t loopStart = info.loopStart;
    const std::int64_t loopLength = info.loopLength;
    const std::int64_t loopEnd = loopStart + loopLength;
    const double frames = (double) info.frames;
    const std::int64_t directEnd = looping ? std::min (usable, loopEnd) : usable; // last tap + 1

    // The kernel row is picked from the rate once and then kept, so a change of v.rate needs v.row
    // set back to null to take effect.
    if (v.row == nullptr)
        v.row = resample::tables().row (resample::rowForRate (v.rate));

    float* own = nullptr;
    if (withStrings && v.key >= 0 && v.key < 128 && stringOpen[v.key])
        own = keyOutput[v.key];

    const std::int16_t* pcm0 = stroke.pcm[0].data();
    const std::int16_t* pcm1 = stereo ? stroke.pcm[1].data() : pcm0;
    const float panL = v.panLeft;
    const float panR = v.panRight;
    // Tests loopValid rather than looping, so the decay also applies from loopStart on when the
    // loop has zero length.
    const bool loopEnvelope = info.loopValid && v.loopDecay < 1.0;

    TapFolder folder { looping, v.looped, loopStart, loopEnd, loopLength, (std::int64_t) info.frames };

    float c[resample::kTaps];
    float x0[resample::kTaps];
    float x1[resample::kTaps];

    for (int i = 0; i < n; ++i)
    {
        if (looping)
        {
            if (v.position >= (double) loopEnd)
            {
                // One remainder, whatever the rate: the position lands in [loopStart, loopEnd).
                const double over = v.position - (double) loopStart;
                // With a loop from 1000 to 1100, position 1250.5 is 2.505 lengths in, so 200 is
                // taken off and 1050.5 remains. The two checks after it catch rounding at the
                // edges.
                v.position -= std::floor (over / (double) loopLength) * (double) loopLength;
                if (v.position >= (double) loopEnd)
                    v.position -= (double) loopLength;
                if (v.position < (double) loopStart)
                    v.position += (double) loopLength;
                v.looped = true;
                // The folder holds its own copy of the flag, so both must change together.
                folder.looped = true;
            }
        }
        else if (v.position >= frames)
        {
            v.active = false;
            return;
        }

        const auto whole = (std::int64_t) v.position; // position is never negative
        resample::coefficientsFor (v.row, (float) (v.position - (double) whole), c);

        // The sixteen taps reach from 7 before to 8 after the whole position: 100.25 reads samples
        // 93 to 108.
        const std::int64_t first = whole - 7;
        // Direct reading needs the full span inside the samples, and inside the loop once the
        // voice has wrapped.
        const bool direct = first >= (v.looped ? loopStart : 0) && whole + 9 <= directEnd;

        float xl, xr;
        if (direct)
        {
            loadTaps (pcm0 + first, x0);
            xl = dot16 (c, x0);
            if (stereo)
            {
                loadTaps (pcm1 + first, x1);
                xr = dot16 (c, x1);
            }
            else
                xr = xl;
        }
        else
        {
            folder.read (stroke.pcm[0], first, x0);
            xl = dot16 (c, x0);
            if (stereo)
            {
                folder.read (stroke.pcm[1], first, x1);
                xr = dot16 (c, x1);
            }
            else
                xr = xl;
        }

        const float g = (float) (v.level * v.loopLevel) * v.gain;
        left[i] += xl * g * panL;
        right[i] += xr * g * panR;
        // The resonance gets one mono signal per key: the average of the panned channels, at the
        // same gain as the output.
        if (own != nullptr)
            own[i] += (xl * panL + xr * panR) * 0.5f * g;

        if (v.state == Damping || v.state == Released)
        {
            // A damped voice takes its decay as it is; a released one with a decay of 1 or more
            // holds its level.
            if (v.state == Damping || v.decay < 1.0)
                v.level *= v.decay;
            if (v.level < kVoiceEnd)
            {
                v.active = false;
                return;
            }
        }

        // Starts the second decay at the loop, leaving the recorded attack untouched.
        if (loopEnvelope && v.position >= (double) loopStart)
        {
            v.loopLevel *= v.loopDecay;
            if (v.loopLevel < kVoiceEnd)
            {
                v.active = false;
                return;
            }
        }

        v.position += v.rate;
    }
}

// ---------------------------------------------------------------------------
// Pedal noise

void PianoEngine::resetNoise()
{
    // The seed survives the reset, so the random sequence goes on instead of repeating.
    const auto seed = noise.seed;
    noise = PedalNoise {};
    noise.seed = seed;
}

float PianoEngine::whiteNoise()
{
    // Unsigned arithmetic wraps at 32 bits, which this generator relies on. Reading the result as
    // signed and dividing by 2^31 gives -1 to 1.
    noise.seed = noise.seed * 1664525u + 1013904223u;
    return (float) ((double) (std::int32_t) noise.seed * (1.0 / 2147483648.0));
}

// Draws a random strength from 0.8 to 1.2 so that no two pedal moves need sound alike, and
// refreshes the filter coefficients for the current sample rate.
float PianoEngine::drawNoiseScale()
{
    noise.seed = noise.seed * 1664525u + 1013904223u;
    const float r = (float) (noise.seed >> 8) * 0.4f * (1.0f / 16777216.0f) + 0.8f;

    const double sr = sampleRate;
    // This one is the share of the old value kept per sample; the two below are the share of the
    // new value taken in.
    noise.coef180 = (float) std::exp (-kTwoPi * 180.0 / sr);
    noise.coef1400 = (float) (1.0 - std::exp (-kTwoPi * 1400.0 / sr));
    noise.coef350 = (float) (1.0 - std::exp (-kTwoPi * 350.0 / sr));
    return r;
}

// Starts the stereo band noise and a steady 72 Hz thump. The band fades in with a 20 ms time
// constant, so it has no hard edge.
void PianoEngine::startPedalDownNoise()
{
    const float r = drawNoiseScale();
    noise.thumpPhase = 0.0;
    noise.bandLevel = 1.0;
    noise.bandDecay = decayFor (0.9);
    noise.bandEnv = 0.0;
    noise.bandAttack = 1.0 - std::exp (-1.0 / (0.02 * sampleRate));
    noise.thumpLevel = 1.0;
    noise.thumpDecay = decayFor (0.1);
    noise.thumpStep = kTwoPi * 72.0 / sampleRate;
    noise.thumpGlide = 1.0;
    noise.bandGain = 0.012f * r;
    noise.thumpGain = 0.007f * r;
}

// Starts a short low-passed noise and a thump. The thump's state is shared with the down noise, so
// a new pedal move replaces one still sounding.
void PianoEngine::startPedalUpNoise()
{
    const float r = drawNoiseScale();
    noise.thumpPhase = 0.0;
    noise.thumpLevel = 1.0;
    noise.thumpDecay = decayFor (0.14);
    noise.thumpStep = kTwoPi * 92.0 / sampleRate;
    // Pitch falls to 60 percent every 0.1 s: 92 Hz becomes about 55 Hz, then about 33 Hz.
    noise.thumpGlide = std::pow (0.6, 1.0 / (0.1 * sampleRate));
    noise.upLevel = 1.0;
    noise.upDecay = decayFor (0.07);
    noise.thumpGain = 0.011f * r;
    noise.upGain = 0.03f * r;
    noise.bandDecay = decayFor (0.08); // a down noise still sounding dies away quickly
}

// Adds three independent parts, each skipped once its level has faded to the limit.
void PianoEngine::renderPedalNoise (float* left, float* right, int n)
{
    auto& s = noise;
    for (int i = 0; i < n; ++i)
    {
        float partL = 0.0f, partR = 0.0f, m = 0.0f;

        if (s.bandLevel > kNoiseEnd)
        {
            s.bandEnv += (1.0 - s.bandEnv) * s.bandAttack;
            const float a = (float) (s.bandEnv * s.bandLevel) * s.bandGain;
            const float nl = whiteNoise();
            const float nr = whiteNoise();
            const float in[2] = { nl, nr };
            float band[2];
            for (int c = 0; c < 2; ++c)
            {
                s.low1400[c] += (in[c] - s.low1400[c]) * s.coef1400;
                // Smooths the 1400 Hz low-pass again at 180 Hz; the difference of the two leaves
                // the band in between.
                s.low180[c] = s.coef180 * s.low180[c] + (1.0f - s.coef180) * s.low1400[c];
                band[c] = s.low1400[c] - s.low180[c];
            }
            partL += a * band[0];
            partR += a * band[1];
            s.bandLevel *= s.bandDecay;
        }

        if (s.thumpLevel > kNoiseEnd)
        {
            // The sine is taken before the phase moves, so a thump starts from zero without a
            // click.
            m = (float) (std::sin (s.thumpPhase) * s.thumpLevel) * s.thumpGain;
            s.thumpPhase += s.thumpStep;
            s.thumpStep *= s.thumpGlide;
            s.thumpLevel *= s.thumpDecay;
        }

        if (s.upLevel > kNoiseEnd)
        {
            const float w = whiteNoise();
            s.low350 += (w - s.low350) * s.coef350;
            m += (float) s.upLevel * s.low350 * s.upGain;
            s.upLevel *= s.upDecay;
        }

        // Thump and up noise are mono and sit in the centre; the band noise differs between the
        // sides.
        left[i] += m + partL;
        right[i] += m + partR;
    }
}
