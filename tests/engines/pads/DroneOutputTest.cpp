// Tests of the drone output stage's cuts and mixing.
#include "engines/pads/DronePad.h"
#include "support/PadFiles.h"
#include "support/PadRig.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A pure tone played straight through the engine of a DronePad: two seconds of
// whole periods, looped with a plain splice, so the loop is seamless and the
// output stage sees one clean frequency.
struct TonePad
{
    // Posts straight to the engine rather than calling the pad's own start. The order matters:
    // prepare first, then the stream request, whose returned generation the play command must
    // carry, then the master start. The closing render leaves 0.3 s for both 0.01 s fades to end
    // before a test measures.
    TonePad (double rate, double hz)
    {
        const auto file = tmp.file ("tone.wav");
        // The two seconds hold whole periods when hz is a multiple of 0.5, as with 9000 Hz at
        // 22.05 kHz: 44100 frames, 18000 periods. Another frequency would click at the splice.
        testsupport::writeSinePad (file, rate, (int) (2 * rate), hz, 0.5f);
        pad.prepare (rate, 512);
        palisade::PadStream::Request request;
        request.path = file.getFullPathName();
        request.hostRate = rate;
        request.crossfadeSeconds = 0.0;
        request.startFrame = 0;
        palisade::PadCommand play;
        play.type = palisade::PadCommand::PlaySlot;
        play.slot = 0;
        play.generation = pad.engine.streams[0]->postRequest (request, &pad.engine.diskThread);
        play.serial = 1;
        play.fadeSeconds = 0.01f;
        pad.engine.post (play);
        palisade::PadCommand master;
        master.type = palisade::PadCommand::MasterStart;
        master.fadeSeconds = 0.01f;
        pad.engine.post (master);
        render (0.3);
    }

    // Renders seconds of audio in blocks; the last `keep` frames stay in `out`.
    void render (double seconds, int block = 512)
    {
        // Rounds up, so at least the asked time is rendered: 0.3 s at 48 kHz is 28.125 blocks of
        // 512, hence 29.
        const int blocks = (int) std::ceil (seconds * pad.cutSampleRate / block);
        for (int i = 0; i < blocks; ++i)
        {
            testsupport::feedSlots (pad.engine, block, true);
            // The pad adds to what the buffers hold, so without clearing them each block would
            // pile up on the one before.
            std::fill (left.begin(), left.begin() + block, 0.0f);
            std::fill (right.begin(), right.begin() + block, 0.0f);
            pad.process (left.data(), right.data(), block);
            if (i == blocks - 1)
                used = block;
        }
    }

    // Root mean square times the square root of two, which is the peak of a sine. Needs a render
    // first: with no frames in use it would divide zero by zero.
    float amplitude() const
    {
        double sum = 0.0;
        for (int i = 0; i < used; ++i)
            sum += (double) left[(size_t) i] * left[(size_t) i];
        return (float) std::sqrt (2.0 * sum / used);
    }

    // The first render gives the cuts' 30 ms smoothing about 13 time constants to settle. The
    // second leaves one long block of 4800 frames for amplitude() to average, 100 periods of 1 kHz
    // at 48 kHz.
    float measure (float lowCut, float highCut)
    {
        pad.setLowCut (lowCut);
        pad.setHighCut (highCut);
        render (0.4);
        render (0.1, 4800);
        return amplitude();
    }

    // Declared before the pad so that it is destroyed after it: the pad streams a file from this
    // folder.
    testsupport::TempFolder tmp;
    DronePad pad;
    // Must hold the longest block passed to render, which does not check the length; the longest
    // here is 10000 frames.
    std::vector<float> left = std::vector<float> (16384), right = std::vector<float> (16384);
    int used = 0;
};

// Butterworth responses of the trapezoidal filter (the analog prototype, frequency
// warped so the cut-off itself is exact).
double warped (double hz, double cut, double rate)
{
    // Gives 1 at the cut-off and slightly under 0.5 for 500 Hz against 1000 Hz at 48 kHz. Both
    // frequencies must lie below half the rate, where the tangent runs to infinity.
    return std::tan (juce::MathConstants<double>::pi * hz / rate) / std::tan (juce::MathConstants<double>::pi * cut / rate);
}
// Second order: r = 1 gives 0.707, and the 500 Hz tone under a 1000 Hz cut gives about 0.242.
double highPassGain (double hz, double cut, double rate)
{
    const double r = warped (hz, cut, rate);
    return r * r / std::sqrt (1.0 + r * r * r * r);
}
double lowPassGain (double hz, double cut, double rate)
{
    const double r = warped (hz, cut, rate);
    return 1.0 / std::sqrt (1.0 + r * r * r * r);
}
} // namespace

// Each case divides two measurements of the same pad, so the file's level and the engine's own
// band limits cancel and the cuts' gain remains.
TEST (DroneOutput, CutResponses)
{
    struct Case
    {
        const char* what;
        double rate, tone;
        float lowCut, highCut;
        double expected; // relative to both cuts off
    };
    const Case cases[] = {
        { "low cut at the tone: -3 dB", 48000.0, 1000.0, 1000.0f, 20000.0f, std::sqrt (0.5) },
        { "low cut an octave above", 48000.0, 500.0, 1000.0f, 20000.0f, highPassGain (500.0, 1000.0, 48000.0) },
        { "high cut an octave below", 48000.0, 4000.0, 20.0f, 2000.0f, lowPassGain (4000.0, 2000.0, 48000.0) },
        { "high cut an octave above", 48000.0, 1000.0, 20.0f, 2000.0f, lowPassGain (1000.0, 2000.0, 48000.0) },
        { "both cuts", 48000.0, 1000.0, 500.0f, 2000.0f,
          highPassGain (1000.0, 500.0, 48000.0) * lowPassGain (1000.0, 2000.0, 48000.0) },
        { "22.05 kHz: a 19 kHz cut acts at 9922.5 Hz", 22050.0, 9000.0, 20.0f, 19000.0f,
          lowPassGain (9000.0, 9922.5, 22050.0) },
        { "a low cut just above off already acts", 48000.0, 30.0, 21.0f, 20000.0f, highPassGain (30.0, 21.0, 48000.0) },
    };
    for (const auto& c : cases)
    {
        TonePad tone (c.rate, c.tone);
        const float open = tone.measure (20.0f, 20000.0f);
        // A silent pad would make the ratio below meaningless.
        ASSERT_GT (open, 0.1f) << c.what;
        EXPECT_NEAR (tone.measure (c.lowCut, c.highCut) / open, c.expected, 0.01) << c.what;
    }
}

TEST (DroneOutput, CutsAtTheirOffValuesAreBypassed)
{
    TonePad tone (48000.0, 1000.0);
    tone.render (0.2);
    // Filter memory still at exactly zero after a sounding tone shows that no audio went through
    // either filter.
    for (auto& state : { tone.pad.highPassState, tone.pad.lowPassState })
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (state[ch][0] + state[ch][1], 0.0f);

    // What the engine rendered is added to the block unchanged.
    std::vector<float> l (512, 0.25f), r (512, -0.25f);
    tone.pad.process (l.data(), r.data(), 512);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (l[(size_t) i], 0.25f + tone.pad.mixLeft[i]);
        ASSERT_EQ (r[(size_t) i], -0.25f + tone.pad.mixRight[i]);
    }
    // The comparison above would also hold for a silent mix, so the tone must be there.
    float peak = 0.0f;
    for (int i = 0; i < 512; ++i)
        peak = std::max (peak, std::abs (tone.pad.mixLeft[i]));
    EXPECT_GT (peak, 0.1f);
}

TEST (DroneOutput, CutSmoothingHasA30msTimeConstant)
{
    DronePad pad; // no pads: the smoothing runs all the same
    pad.prepare (48000.0, 512);
    std::vector<float> l (512), r (512);
    const auto blocks = [&] (int n) {
        for (int i = 0; i < n; ++i)
            pad.process (l.data(), r.data(), 512);
    };

    pad.setLowCut (1000.0f);
    blocks (1);
    EXPECT_GT (pad.smoothedLowCut, 20.02f) << "the filter engages in the first chunk";
    blocks (9); // 5120 frames
    const double t = 5120.0 / 48000.0;
    // The glide is even in pitch, not in hertz: 20 to 1000 Hz is a factor of 50, and after 0.107 s
    // about 97.1 % of the exponent is covered, giving some 894 Hz.
    EXPECT_NEAR (pad.smoothedLowCut, 20.0 * std::pow (50.0, 1.0 - std::exp (-t / 0.03)), 1.0);
    blocks (9); // 0.2 s
    // At 9728 frames the glide is still about 0.46 % short, outside the snap range; at 14848
    // frames it is about 0.013 % short and has snapped.
    EXPECT_NE (pad.smoothedLowCut, 1000.0f);
    blocks (10); // 0.3 s
    EXPECT_EQ (pad.smoothedLowCut, 1000.0f) << "snapped within 0.1 %";

    pad.setLowCut (20.0f);
    blocks (1);
    EXPECT_GT (pad.smoothedLowCut, 20.02f);
    blocks (30);
    EXPECT_EQ (pad.smoothedLowCut, 20.0f);
    EXPECT_EQ (pad.highPassState[0][0], 0.0f);

    // The same glide whatever the block length: the length enters the coefficient.
    DronePad other;
    other.prepare (48000.0, 4096);
    other.setHighCut (1000.0f);
    std::vector<float> big (5120);
    // One call longer than the prepared 4096 frames, against ten calls of 512 below. Both glides
    // start from 20 kHz and cover 5120 frames, so they must end together.
    other.process (big.data(), big.data(), 5120);
    pad.setHighCut (1000.0f);
    blocks (10);
    EXPECT_NEAR (other.smoothedHighCut, pad.smoothedHighCut, 0.01f * pad.smoothedHighCut);

    // After prepare the smoothed values start at the settings: no glide.
    pad.setLowCut (300.0f);
    pad.setHighCut (6000.0f);
    pad.prepare (44100.0, 512);
    EXPECT_EQ (pad.smoothedLowCut, 300.0f);
    EXPECT_EQ (pad.smoothedHighCut, 6000.0f);
    EXPECT_EQ (pad.cutSampleRate, 44100.0);
}

TEST (DroneOutput, CutSettingsAreClampedWhereTheAudioReadsThem)
{
    struct Case
    {
        const char* what;
        float low, high;
        float expectedLow, expectedHigh;
    };
    const Case cases[] = {
        { "below the ranges", -50.0f, 0.0f, 20.0f, 500.0f },
        { "above the ranges", 1.0e9f, 1.0e9f, 1000.0f, 20000.0f },
        { "not numbers", std::nanf (""), std::nanf (""), 20.0f, 20000.0f },
    };
    TonePad tone (48000.0, 1000.0);
    for (const auto& c : cases)
    {
        tone.pad.setLowCut (c.low);
        tone.pad.setHighCut (c.high);
        // Long enough for the widest glide to snap: 20 to 1000 Hz comes within 0.1 % after about
        // 0.25 s.
        tone.render (0.5);
        EXPECT_EQ (tone.pad.smoothedLowCut, c.expectedLow) << c.what;
        EXPECT_EQ (tone.pad.smoothedHighCut, c.expectedHigh) << c.what;
        for (int i = 0; i < tone.used; ++i)
            ASSERT_TRUE (std::isfinite (tone.left[(size_t) i])) << c.what;
        // Back to off, so the next case starts its glide from the same place.
        tone.pad.setLowCut (20.0f);
        tone.pad.setHighCut (20000.0f);
        tone.render (0.5);
    }
}

TEST (DroneOutput, LongBlocksAreRenderedInChunks)
{
    TonePad tone (48000.0, 1000.0);
    const float level = tone.measure (20.0f, 20000.0f);
    tone.render (0.1, 10000); // 4096 + 4096 + 1808 frames
    // One window from the start of each chunk. 1800 frames fit the last chunk of 1808 and span
    // 37.5 periods, and whole half periods give the exact mean square.
    for (int from : { 0, 4096, 8192 })
    {
        double sum = 0.0;
        for (int i = from; i < from + 1800; ++i)
            sum += (double) tone.left[(size_t) i] * tone.left[(size_t) i];
        EXPECT_NEAR (std::sqrt (2.0 * sum / 1800), level, 0.02 * level) << "frames from " << from;
    }
}

TEST (DroneOutput, TheEnginesOwnBandStopsBelow045OfTheRate)
{
    // With both cuts off the pads still pass the engine's own band limits: 20 Hz to
    // 20 kHz, the top lowered to 0.45 of a low rate. Against a 1 kHz tone at the same rate.
    struct Case
    {
        const char* what;
        double rate, tone, top;
    };
    const Case cases[] = {
        { "22.05 kHz: the top at 9922.5 Hz", 22050.0, 8000.0, 9922.5 },
        { "32 kHz: the top at 14.4 kHz", 32000.0, 12000.0, 14400.0 },
    };
    for (const auto& c : cases)
    {
        // Dividing by a 1 kHz tone at the same rate cancels the file's level, as the engine's band
        // cannot be switched off for a reference.
        TonePad tone (c.rate, c.tone), middle (c.rate, 1000.0);
        auto band = [&] (double hz) { return lowPassGain (hz, c.top, c.rate) * highPassGain (hz, 20.0, c.rate); };
        EXPECT_NEAR (tone.measure (20.0f, 20000.0f) / middle.measure (20.0f, 20000.0f), band (c.tone) / band (1000.0), 0.01)
            << c.what;
    }
}
