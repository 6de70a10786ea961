// Tests of the rotary speaker's rotors, crossover and drive.
#include <gtest/gtest.h>

#include "engines/organ/Rotary.h"
#include "OrganTestTools.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <limits>
#include <random>

namespace
{
constexpr double kRate = 48000.0;

std::vector<float> sine (double hz, double amplitude, size_t n, double rate = kRate)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float) (amplitude * std::sin (2.0 * organtest::kPi * hz * (double) i / rate));
    return x;
}

// Rate of the amplitude modulation of a steady tone: block RMS over whole periods of
// the tone, then the mean-crossing rate of that envelope.
double modulationRate (const std::vector<float>& y, double toneHz, double rate)
{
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
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) / ((last - first) * (double) block / rate);
}
} // namespace

TEST (Rotary, ProcessBeforePrepareIsSilent)
{
    auto rotary = std::make_unique<Rotary>();
    const auto in = sine (440.0, 0.5, 512);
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
    rotary->mixStep = 1.0 / (0.03 * kRate);

    std::mt19937 gen (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> in (3000);
    for (auto& v : in)
        v = noise (gen);
    std::vector<float> left (in.size()), right (in.size());
    // Uneven blocks: the delay is a property of the stream, not of the block.
    size_t pos = 0;
    for (int n : { 1, 100, 15, 999, 256, 1629 })
    {
        rotary->process (in.data() + pos, left.data() + pos, right.data() + pos, n);
        pos += (size_t) n;
    }
    ASSERT_EQ (pos, in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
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
        if (! c.speedUp)
            rotor.speedHz = rotor.fastHz;
        rotary->fast = c.speedUp;

        const auto n = (size_t) std::lround (c.seconds * kRate);
        std::vector<float> in (4096, 0.0f), left (4096), right (4096);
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
        rotary->drive = 0.0f;
        rotary->prepare (kRate);
        rotary->fast = c.fast;
        rotary->horn.speedHz = c.fast ? rotary->horn.fastHz : rotary->horn.slowHz;
        rotary->drum.speedHz = c.fast ? rotary->drum.fastHz : rotary->drum.slowHz;

        const auto in = sine (c.toneHz, 0.3, (size_t) (c.seconds * kRate));
        std::vector<float> left (in.size()), right (in.size());
        rotary->process (in.data(), left.data(), right.data(), (int) in.size());

        for (const auto* side : { &left, &right })
        {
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
    EXPECT_GT (peak, 0.2f);
}

TEST (Rotary, DriveOutsideItsRangeKeepsTheOutputFinite)
{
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
            for (size_t j = 0; j + span < crossings.size(); j += span)
            {
                const double length = crossings[j + span] - crossings[j];
                pitch.push_back (span * kRate / length / c.toneHz - 1.0);
                const auto from = (size_t) std::ceil (crossings[j]);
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
            Rotary::allowWideVectors (w == 0);
            auto r = std::make_unique<Rotary>();
            r->drive = c.drive;
            r->prepare (kRate);
            std::vector<float> left (in.size()), right (in.size());
            r->process (in.data(), left.data(), right.data(), (int) in.size());
            takes[w] = left;
            takes[w].insert (takes[w].end(), right.begin(), right.end());
        }
        Rotary::allowWideVectors (true);

        float peak = 0.0f, difference = 0.0f;
        for (size_t i = 0; i < takes[0].size(); ++i)
        {
            peak = std::max (peak, std::abs (takes[1][i]));
            difference = std::max (difference, std::abs (takes[0][i] - takes[1][i]));
        }
        EXPECT_GT (peak, 0.1f) << c.what;
        EXPECT_LT (difference, 1.0e-6f * peak) << c.what;
    }
}
