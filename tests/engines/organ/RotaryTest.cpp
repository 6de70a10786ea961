// Tests of the rotary speaker's rotors, crossover and drive.
#include <gtest/gtest.h>

#include "engines/dsp/Shortcuts.h"
#include "engines/organ/Rotary.h"
#include "OrganTestTools.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <limits>
#include <random>

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
constexpr double kRate = 48000.0;

std::vector<float> sine (double hz, double amplitude, size_t n, double rate = kRate)
{
    // The phase is computed afresh from the index, so no rounding error builds up over long tones.
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float) (amplitude * std::sin (2.0 * organtest::kPi * hz * (double) i / rate));
    return x;
}

// Rate of the amplitude modulation of a steady tone: block RMS over whole periods of
// the tone, then the mean-crossing rate of that envelope.
double modulationRate (const std::vector<float>& y, double toneHz, double rate)
{
    // Whole periods keep the tone's own ripple out of the envelope. At 48 kHz a 3000 Hz tone gives
    // 16 * 3 = 48 samples, three periods in 1 ms; a 200 Hz tone gives 240 samples, one period.
    const size_t block = (size_t) std::lround (rate / toneHz * std::max (1.0, std::round (toneHz / 1000.0)));
    std::vector<double> env;
    for (size_t i = 0; i + block <= y.size(); i += block)
        env.push_back (organtest::rms (y.data() + i, block));
    double mean = 0.0;
    for (double e : env)
        mean += e;
    mean /= (double) env.size();

    int crossings = 0;
    double first = -1.0, last = -1.0;
    // Counting upward crossings alone gives one per turn of the rotor. The condition also makes
    // env[i] greater than env[i - 1], so the interpolation below cannot divide by zero.
    for (size_t i = 1; i < env.size(); ++i)
        if (env[i - 1] < mean && env[i] >= mean)
        {
            // Interpolated crossing time, in blocks.
            const double t = (double) (i - 1) + (mean - env[i - 1]) / (env[i] - env[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    // One crossing marks no period, so an envelope without modulation reports a rate of 0, which
    // fails the caller's comparison.
    if (crossings < 2)
        return 0.0;
    // N crossings enclose N - 1 periods: 19 of them spread over 2.667 s give 18 / 2.667 = 6.75 Hz.
    return (crossings - 1) / ((last - first) * (double) block / rate);
}
} // namespace

TEST (Rotary, ProcessBeforePrepareIsSilent)
{
    auto rotary = std::make_unique<Rotary>();
    const auto in = sine (440.0, 0.5, 512);
    // Filled with 7 so that the silence has to be written by process; buffers left untouched would
    // fail.
    std::vector<float> left (512, 7.0f), right (512, 7.0f);
    rotary->process (in.data(), left.data(), right.data(), 512);
    for (size_t i = 0; i < 512; ++i)
    {
        ASSERT_EQ (left[i], 0.0f) << i;
        ASSERT_EQ (right[i], 0.0f) << i;
    }
}

TEST (Rotary, UndrivenAndStoppedPassesTheInputFifteenSamplesLate)
{
    auto rotary = std::make_unique<Rotary>();
    rotary->drive = 0.0f;
    rotary->on = false;
    rotary->prepare (kRate); // starts with no rotating sound at all: no fade-in
    // A step that covers a mix from 0 to 1 in 0.03 s, which is 1440 samples at this rate.
    rotary->mixStep = 1.0 / (0.03 * kRate);

    // Noise has no repeating period, so a delay wrong by even one sample cannot match by chance.
    // The fixed seed makes each run the same.
    std::mt19937 gen (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> in (3000);
    for (auto& v : in)
        v = noise (gen);
    std::vector<float> left (in.size()), right (in.size());
    // Uneven blocks: the delay is a property of the stream, not of the block.
    size_t pos = 0;
    // The sizes add up to 3000, the input's length, and include blocks shorter than the delay,
    // equal to it and far longer.
    for (int n : { 1, 100, 15, 999, 256, 1629 })
    {
        rotary->process (in.data() + pos, left.data() + pos, right.data() + pos, n);
        pos += (size_t) n;
    }
    ASSERT_EQ (pos, in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        // The comparison is exact, not within a tolerance: in this state the samples must come
        // through unaltered on both sides.
        const float expected = i >= 15 ? in[i - 15] : 0.0f;
        ASSERT_EQ (left[i], expected) << i;
        ASSERT_EQ (right[i], expected) << i;
    }
}

TEST (Rotary, SpeedChangesFollowEachRotorsInertia)
{
    struct Case
    {
        const char* what;
        bool horn;
        bool speedUp;
        double seconds;
        double expectedHz; // one time constant: 63 % of the way
    };
    // The share of the distance covered after one time constant, about 0.632. The horn speeding up
    // thus reaches 0.83 + 5.92 * 0.632, about 4.57 Hz, after 0.7 s.
    const double e1 = 1.0 - std::exp (-1.0);
    const Case cases[] = {
        { "horn speeding up, 0.7 s", true, true, 0.7, 0.83 + (6.75 - 0.83) * e1 },
        { "drum speeding up, 4 s", false, true, 4.0, 0.7 + (5.9 - 0.7) * e1 },
        { "horn slowing down, 1.6 s", true, false, 1.6, 6.75 - (6.75 - 0.83) * e1 },
        { "drum slowing down, 5 s", false, false, 5.0, 5.9 - (5.9 - 0.7) * e1 },
        { "horn speeding up, 5 s, near fast", true, true, 5.0, 6.75 - (6.75 - 0.83) * std::exp (-5.0 / 0.7) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto rotary = std::make_unique<Rotary>();
        rotary->prepare (kRate);
        auto& rotor = c.horn ? rotary->horn : rotary->drum;
        EXPECT_EQ (rotor.speedHz, rotor.slowHz) << "prepare starts at slow speed";
        // The slowing cases start from full speed at once instead of running up to it first, so
        // the expected value depends on one exponential alone.
        if (! c.speedUp)
            rotor.speedHz = rotor.fastHz;
        rotary->fast = c.speedUp;

        const auto n = (size_t) std::lround (c.seconds * kRate);
        std::vector<float> in (4096, 0.0f), left (4096), right (4096);
        // The last block is cut so that exactly n samples pass: 0.7 s is 33600 samples, eight
        // blocks of 4096 and one of 832. Running whole blocks only would read the speed at the
        // wrong time.
        for (size_t done = 0; done < n;)
        {
            const int block = (int) std::min<size_t> (4096, n - done);
            rotary->process (in.data(), left.data(), right.data(), block);
            done += (size_t) block;
        }
        EXPECT_NEAR (rotor.speedHz, c.expectedHz, 0.01);
    }
}

TEST (Rotary, RotorsModulateAtTheirRates)
{
    struct Case
    {
        const char* what;
        bool fast;
        double toneHz; // in the horn band above 800 Hz or the drum band below
        double expectedHz;
        double seconds;
    };
    // The slow cases run longer because the rate is measured between crossings: at 0.7 Hz, 3 s
    // would hold barely two turns, while 12 s holds eight.
    const Case cases[] = {
        { "horn, fast", true, 3000.0, 6.75, 3.0 },
        { "horn, slow", false, 3000.0, 0.83, 10.0 },
        { "drum, fast", true, 200.0, 5.9, 3.0 },
        { "drum, slow", false, 200.0, 0.7, 12.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto rotary = std::make_unique<Rotary>();
        // Without drive the shaper does not flatten the level changes that are measured here.
        rotary->drive = 0.0f;
        rotary->prepare (kRate);
        rotary->fast = c.fast;
        // Both rotors are put at their final speed, since a rotor still gathering speed would
        // smear the measured rate. The drum alone needs 4 s for 63 % of its way.
        rotary->horn.speedHz = c.fast ? rotary->horn.fastHz : rotary->horn.slowHz;
        rotary->drum.speedHz = c.fast ? rotary->drum.fastHz : rotary->drum.slowHz;

        const auto in = sine (c.toneHz, 0.3, (size_t) (c.seconds * kRate));
        std::vector<float> left (in.size()), right (in.size());
        rotary->process (in.data(), left.data(), right.data(), (int) in.size());

        for (const auto* side : { &left, &right })
        {
            // Drops the first 0.1 s, so that what happens at the start of the render does not
            // count as modulation.
            const std::vector<float> settled (side->begin() + 4800, side->end());
            EXPECT_NEAR (modulationRate (settled, c.toneHz, kRate), c.expectedHz, c.expectedHz * 0.02);
        }
    }
}

TEST (Rotary, DrivenOutputStaysBoundedAndFinite)
{
    auto rotary = std::make_unique<Rotary>();
    rotary->drive = 1.0f;
    rotary->prepare (kRate);
    rotary->fast = true;
    const auto in = sine (150.0, 20.0, 48000); // far beyond full scale
    std::vector<float> left (in.size()), right (in.size());
    rotary->process (in.data(), left.data(), right.data(), (int) in.size());
    float peak = 0.0f;
    for (size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << i;
        peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
    }
    // The shaper never exceeds half its normalised swing; the crossover and rotors add
    // little overshoot on top.
    EXPECT_LT (peak, 1.0f);
    // The lower bound keeps a silent output from passing as a bounded one.
    EXPECT_GT (peak, 0.2f);
}

TEST (Rotary, DriveOutsideItsRangeKeepsTheOutputFinite)
{
    // NaN fails every ordered comparison, so a range check built from comparisons can let it
    // through; that is why it is tried beside the values below and above the range.
    for (const float drive : { -0.5f, -1.0f / 9.0f, 3.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        auto rotary = std::make_unique<Rotary>();
        rotary->drive = drive;
        rotary->prepare (kRate);
        const auto in = sine (300.0, 0.8, 4800);
        std::vector<float> left (in.size()), right (in.size());
        rotary->process (in.data(), left.data(), right.data(), (int) in.size());
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << "drive " << drive << " sample " << i;
        // Finite output alone could be silence, so the second half must also carry sound.
        EXPECT_GT (organtest::rms (left.data() + 2400, 2400), 0.05) << "drive " << drive;
    }
}

TEST (Rotary, EachPickUpSwingsInPitchAndIsQuietestWhenHighest)
{
    struct Case
    {
        const char* what;
        double toneHz;
        double deviation; // Doppler swing: depth x 2 pi x rotor rate
        double quietest;  // the level at its lowest over its highest: 1 - the AM depth
    };
    // The path delay swings as depth * sin (2 pi f t), and its steepest slope is the relative
    // pitch change. For the horn that is 0.00055 * 2 pi * 6.75, about 0.0233, or 70 Hz either way
    // on a 3000 Hz tone.
    const Case cases[] = {
        { "horn, fast", 3000.0, 0.55e-3 * 2.0 * organtest::kPi * 6.75, 1.0 - 0.45 },
        { "drum, fast", 200.0, 0.3e-3 * 2.0 * organtest::kPi * 5.9, 1.0 - 0.22 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto rotary = std::make_unique<Rotary>();
        rotary->drive = 0.0f;
        rotary->prepare (kRate);
        rotary->fast = true;
        rotary->horn.speedHz = rotary->horn.fastHz;
        rotary->drum.speedHz = rotary->drum.fastHz;
        const auto in = sine (c.toneHz, 0.3, (size_t) (2.0 * kRate));
        std::vector<float> left (in.size()), right (in.size());
        rotary->process (in.data(), left.data(), right.data(), (int) in.size());

        for (const auto* side : { &left, &right })
        {
            const auto& y = *side;
            std::vector<double> crossings;
            for (size_t i = 4800; i < y.size(); ++i)
                if (y[i - 1] < 0.0f && y[i] >= 0.0f)
                    crossings.push_back ((double) (i - 1) + y[i - 1] / (y[i - 1] - y[i]));

            // Pitch and level over spans of whole periods.
            const size_t span = (size_t) std::max (1.0, std::round (c.toneHz / 1000.0));
            std::vector<double> pitch, level;
            // Steps by whole spans, so the spans do not overlap, and stops while crossings[j +
            // span] still exists.
            for (size_t j = 0; j + span < crossings.size(); j += span)
            {
                const double length = crossings[j + span] - crossings[j];
                // Relative deviation from the tone: three periods of 3000 Hz take 48 samples at
                // rest, and if they take 47 the pitch is 48 / 47 - 1, about 0.021 high.
                pitch.push_back (span * kRate / length / c.toneHz - 1.0);
                const auto from = (size_t) std::ceil (crossings[j]);
                // Rounding the start up and the length down keeps the samples between the two
                // crossings, and so inside the buffer.
                level.push_back (organtest::rms (y.data() + from, (size_t) length));
            }
            const double highest = *std::max_element (pitch.begin(), pitch.end());
            const double lowest = *std::min_element (pitch.begin(), pitch.end());
            EXPECT_NEAR (highest, c.deviation, c.deviation * 0.1);
            EXPECT_NEAR (-lowest, c.deviation, c.deviation * 0.1);
            const double loudest = *std::max_element (level.begin(), level.end());
            const double softest = *std::min_element (level.begin(), level.end());
            EXPECT_NEAR (softest / loudest, c.quietest, 0.015) << "the amplitude modulation's depth";

            double mp = 0.0, ml = 0.0;
            for (size_t j = 0; j < pitch.size(); ++j)
            {
                mp += pitch[j];
                ml += level[j];
            }
            mp /= (double) pitch.size();
            ml /= (double) level.size();
            // Builds the correlation coefficient of pitch and level: the covariance over the root
            // of both variances, from -1 for exact opposition to 1 for moving together. Depth and
            // pitch range are checked above, but only this shows how they are timed against each
            // other.
            double spl = 0.0, spp = 0.0, sll = 0.0;
            for (size_t j = 0; j < pitch.size(); ++j)
            {
                spl += (pitch[j] - mp) * (level[j] - ml);
                spp += (pitch[j] - mp) * (pitch[j] - mp);
                sll += (level[j] - ml) * (level[j] - ml);
            }
            EXPECT_LT (spl / std::sqrt (spp * sll), -0.9) << "pitch and level move in opposition";
        }
    }
}

TEST (Rotary, WideAndPortableDriveRenderTheSame)
{
    if (! Rotary::hasWideVectors())
        GTEST_SKIP() << "no wide drive in this build on this processor";
    struct Case
    {
        const char* what;
        float drive;
    };
    const Case cases[] = {
        { "light drive", 0.2f },
        { "full drive", 1.0f },
    };
    // A loud tone, then a held value: steps of the shaper from large to none at all.
    std::vector<float> in = sine (440.0, 0.9, 12000);
    in.resize (16000, 0.5f);
    for (const auto& c : cases)
    {
        std::vector<float> takes[2];
        for (int w = 0; w < 2; ++w)
        {
            // Take 0 may use the wide vectors and take 1 may not. The switch belongs to the class,
            // not to one rotary, so it is set before each rotary is made.
            Rotary::allowWideVectors (w == 0);
            auto r = std::make_unique<Rotary>();
            r->drive = c.drive;
            r->prepare (kRate);
            std::vector<float> left (in.size()), right (in.size());
            r->process (in.data(), left.data(), right.data(), (int) in.size());
            // The left side is followed by the right in one take, so a single loop compares both.
            takes[w] = left;
            takes[w].insert (takes[w].end(), right.begin(), right.end());
        }
        // Restored because the setting would otherwise carry over into the tests that run later in
        // this process.
        Rotary::allowWideVectors (true);

        float peak = 0.0f, difference = 0.0f;
        for (size_t i = 0; i < takes[0].size(); ++i)
        {
            peak = std::max (peak, std::abs (takes[1][i]));
            difference = std::max (difference, std::abs (takes[0][i] - takes[1][i]));
        }
        EXPECT_GT (peak, 0.1f) << c.what;
        // The bound is relative to the portable take's peak and allows only a few steps of float
        // rounding there.
        EXPECT_LT (difference, 1.0e-6f * peak) << c.what;
    }
}

TEST (Rotary, AtRestTheRotorsTurnOn)
{
    // Fed silence for longer than its lines, the rotary only turns its rotors; one
    // rotary on that shortcut, its tails emptied on the way, against one on the
    // straightforward path, through a change of speed and a mix fading while at rest:
    // the same rotor positions and, when a tone comes in again, the same sound to
    // float rounding.
    const juce::ScopedNoDenormals noDenormals; // as in the audio callback
    // Kept outside the loop so that both rotaries' final states can be compared after the renders.
    std::unique_ptr<Rotary> rotaries[2];
    std::vector<float> outs[2];
    for (int form = 0; form < 2; ++form)
    {
        // Form 0 runs with the shortcuts and form 1 without. The switch is shared, so it is set
        // for each render and turned on again after the loop.
        shortcuts::setEnabled (form == 0);
        auto& r = rotaries[form];
        r = std::make_unique<Rotary>();
        r->prepare (kRate);
        r->mixStep = 1.0 / (0.03 * kRate);
        r->drive.store (0.5f);
        const auto tone = sine (440.0, 0.8, 256 * 94);
        const std::vector<float> silence (256, 0.0f);
        std::vector<float> l (256), rr (256);
        for (size_t at = 0; at < tone.size(); at += 256)
            r->process (tone.data() + at, l.data(), rr.data(), 256);
        for (int b = 0; b < 600; ++b) // 3.2 s
        {
            if (b == 200)
                r->fast = true;
            // The mix is off for 50 blocks, 12800 samples, against a fade of 1440, so it has time
            // to fade out fully and, from block 350, back in, all during silence.
            if (b == 300)
                r->on = false;
            if (b == 350)
                r->on = true;
            // By now the input has been silent for 100 blocks, over half a second. Clearing only
            // the first rotary checks that emptying the tails then leaves nothing to hear in the
            // tone that follows.
            if (b == 100 && form == 0)
                r->clearTails();
            r->process (silence.data(), l.data(), rr.data(), 256);
        }
        // Only this second tone is stored: it shows whether the state kept through the silence was
        // right.
        for (size_t at = 0; at < tone.size(); at += 256)
        {
            r->process (tone.data() + at, l.data(), rr.data(), 256);
            outs[form].insert (outs[form].end(), l.begin(), l.end());
        }
    }
    shortcuts::setEnabled (true);
    // The phases may differ by rounding, but the speed and the mix below must match to the last
    // bit.
    EXPECT_NEAR (rotaries[0]->horn.phase, rotaries[1]->horn.phase, 1e-9);
    EXPECT_NEAR (rotaries[0]->drum.phase, rotaries[1]->drum.phase, 1e-9);
    EXPECT_EQ (rotaries[0]->horn.speedHz, rotaries[1]->horn.speedHz);
    EXPECT_EQ (rotaries[0]->mix, rotaries[1]->mix);
    double level = 0.0, worst = 0.0;
    for (size_t i = 0; i < outs[0].size(); ++i)
    {
        level = std::max (level, (double) std::abs (outs[1][i]));
        worst = std::max (worst, (double) std::abs (outs[0][i] - outs[1][i]));
    }
    // The next bound scales with the level, so the level is first shown to be that of real sound.
    ASSERT_GT (level, 0.1);
    EXPECT_LT (worst, level * 1e-5);
}

TEST (Rotary, SoundsAsRecorded)
{
    // Samples of a render recorded from the rotary as first written, with every stage
    // one pass after another: the faster forms of the crossover, the rotors and the
    // reads must give them again, to float rounding. Two tones and a burst of noise,
    // a change of speed on the way and blocks of uneven length.
    const juce::ScopedNoDenormals noDenormals;
    auto r = std::make_unique<Rotary>();
    r->drive.store (0.5f);
    r->prepare (kRate);
    r->mixStep = 1.0 / (0.03 * kRate);
    const size_t length = 24000;
    std::vector<float> in (length);
    // The seed must not be zero, since xorshift maps zero to zero and the burst would be a
    // constant.
    uint32_t seed = 1;
    for (size_t i = 0; i < length; ++i)
    {
        const double t = (double) i / kRate;
        in[i] = (float) (0.5 * std::sin (2.0 * organtest::kPi * 220.0 * t) + 0.3 * std::sin (2.0 * organtest::kPi * 1760.0 * t));
        if (i >= 9000 && i < 9400)
        {
            seed = organtest::xorshift (seed);
            // Division by 2^32 brings the value into 0 to 1, and the offset centres it. The first
            // step from seed 1 gives 270369, which becomes about -0.49994.
            in[i] += (float) ((double) seed / 4294967296.0 - 0.5);
        }
    }
    std::vector<float> left (length), right (length);
    size_t pos = 0;
    // Block lengths run 1, 38, 75 and so on up to 334, then 71, and the last is cut to fit.
    for (int n = 1; pos < length; n = n % 300 + 37)
    {
        const int count = (int) std::min ((size_t) n, length - pos);
        // The speed changes at the first block that starts after sample 12000, so the recorded
        // values depend on this sequence of block lengths; another sequence would move the change.
        if (pos > 12000)
            r->fast = true;
        r->process (in.data() + pos, left.data() + pos, right.data() + pos, count);
        pos += (size_t) count;
    }
    struct Recorded
    {
        size_t at;
        float left, right;
    };
    // The positions cover the start, the steady tones, the noise burst (9100 and 9399) and the
    // time after the speed change (15555 onwards).
    const Recorded recorded[] = {
        { 100, -0.180114657f, -1.45836589e-06f }, { 1234, 0.519405186f, 0.351228893f },
        { 5000, 0.109748483f, 0.34634462f },      { 9100, 0.261209071f, 0.441935897f },
        { 9399, 0.0546823442f, 0.0496726334f },   { 12001, 0.438665986f, -0.0481685251f },
        { 15555, -0.382961631f, -0.486340225f },  { 20000, 0.249663413f, 0.477912098f },
        { 23999, 0.0509599149f, -0.166368321f },
    };
    for (const auto& s : recorded)
    {
        EXPECT_NEAR (left[s.at], s.left, 1e-5) << s.at;
        EXPECT_NEAR (right[s.at], s.right, 1e-5) << s.at;
    }
    // And the whole render, by its correlation with the input on each side (which a
    // sample's shift anywhere would change).
    double withLeft = 0.0, withRight = 0.0;
    // Each sample enters these sums, so an error between the nine recorded positions can show up
    // too.
    for (size_t i = 0; i < length; ++i)
    {
        withLeft += (double) left[i] * in[i];
        withRight += (double) right[i] * in[i];
    }
    EXPECT_NEAR (withLeft / length, -0.102760173587, 1e-6);
    EXPECT_NEAR (withRight / length, -0.0903166934513, 1e-6);
}
