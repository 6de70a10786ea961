// Tests of the organ's tables and wavetables.
#include <gtest/gtest.h>

#include "engines/organ/OrganCore.h"
#include "OrganTestTools.h"

#include <cmath>
#include <memory>

using organ::OrganCore;

namespace
{
// Sine and cosine amplitude of harmonic n in one wavetable cycle.
void harmonic (const float* t, int n, double& sine, double& cosine)
{
    // Correlates the cycle with harmonic n over kTableSize points, where harmonics below half that
    // size cancel each other out and so can be read one at a time. The closing entry t[kTableSize]
    // is left out, because it would count the first point twice.
    sine = cosine = 0.0;
    for (int k = 0; k < OrganCore::kTableSize; ++k)
    {
        const double w = 2.0 * organtest::kPi * n * k / OrganCore::kTableSize;
        sine += t[k] * std::sin (w);
        cosine += t[k] * std::cos (w);
    }
    // A unit sine sums to N / 2 over the cycle, so the factor 2 / N makes it read as an amplitude
    // of 1.
    sine *= 2.0 / OrganCore::kTableSize;
    cosine *= 2.0 / OrganCore::kTableSize;
}
} // namespace

TEST (OrganTables, WavetablesAreBandLimitedAtTheRateAndHaveTheLevelOfAUnitSine)
{
    struct Case
    {
        const char* what;
        int model;
        int index; // within the model's bank
        double sampleRate;
        std::vector<double> partials; // relative amplitudes as voiced, harmonic 1 first
    };
    // Harmonics are compared only up to the end of a case's list, so here those from 9 upwards go
    // unchecked unless they pass the band limit.
    const std::vector<double> reed24 = { 1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5, 1.0 / 6, 1.0 / 7, 1.0 / 8 };
    // An index counts 128 entries for each set of tables in a bank: 2 * 128 + 60 is entry 60 of
    // the third set. The limit is 0.45 of the rate: key 127 sounds near 12544 Hz, so 44.1 kHz
    // (19845 Hz) leaves one partial and 96 kHz (43200 Hz) leaves three.
    const Case cases[] = {
        { "upper tonewheel 46", organ::B3, 46, 48000.0, { 1.0, 0.018, 0.0018 } },
        { "low-mid tonewheel 20", organ::B3, 20, 48000.0, { 1.0, 0.112, 0.014, 0.006 } },
        { "low tonewheel 14", organ::B3Bass, 14, 48000.0, { 1.0, 0.164, 0.027, 0.006 } },
        { "complex tonewheel 5", organ::B3, 5, 44100.0,
          { 1.0, 0.15, 0.525, 0.061, 0.243, 0.009, 0.11, 0.013, 0.05, 0.014, 0.021 } },
        { "mellow transistor tone, odd only", organ::Vox, 60, 48000.0,
          { 1.0, 0, 1.0 / 9, 0, 1.0 / 25, 0, 1.0 / 49, 0, 1.0 / 81, 0, 1.0 / 121 } },
        { "reed at key 127, 44.1 kHz keeps one partial", organ::Vox, 128 + 127, 44100.0, { 1.0 } },
        { "reed at key 127, 96 kHz keeps three", organ::Vox, 128 + 127, 96000.0, { 1.0, 0.5, 1.0 / 3 } },
        { "reed at key 100 cut at 0.45 x 48 kHz", organ::Vox, 128 + 100, 48000.0, { 1.0, 0.5, 1.0 / 3, 0.25, 0.2, 1.0 / 6 } },
        { "reed at key 36 keeps all 24", organ::Vox, 128 + 36, 48000.0, reed24 },
        { "stopped pipe, odd only", organ::Pipe2, 60, 48000.0, { 1.0, 0, 0.3, 0, 0.12, 0, 0.05 } },
        { "principal rank 3", organ::Pipe1, 2 * 128 + 60, 48000.0, { 1.0, 0.55, 0.35, 0.22, 0.14, 0.09, 0.06, 0.04 } },
        { "combo flute", organ::Farfisa, 60, 48000.0, { 1.0, 0.12, 0.05, 0.02 } },
        { "combo oboe", organ::Farfisa, 128 + 48, 48000.0, { 0.6, 0.9, 0.9, 0.9, 0.2, 1.0 / 6, 1.0 / 7 } },
        { "combo trumpet", organ::Farfisa, 256 + 48, 48000.0, { 0.85, 0.9, 0.95, 1.0, 1.05, 1.1, 3.0 / 7, 3.0 / 8 } },
        { "combo strings", organ::Farfisa, 384 + 48, 48000.0,
          { 0.21, 0.6 / std::sqrt (2.0), 0.6 / std::sqrt (3.0), 0.3, 0.6 / std::sqrt (5.0) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto core = std::make_unique<OrganCore>();
        core->prepare (c.sampleRate);
        // The models' banks lie end to end in one array, each kBankSize long.
        const auto& osc = core->oscillators[(size_t) (c.model * OrganCore::kBankSize + c.index)];
        ASSERT_TRUE (osc.exists);
        ASSERT_NE (osc.table, nullptr);
        const float* t = osc.table;
        // The increment is in cycles per sample, so the rate turns it into Hz.
        const double hz = osc.increment * c.sampleRate;

        // The tables are scaled to the RMS of a unit sine whatever their partials, so a voiced
        // amplitude can be compared only as a ratio.
        EXPECT_NEAR (organtest::rms (t, OrganCore::kTableSize), std::sqrt (0.5), 1e-5);
        EXPECT_EQ (t[OrganCore::kTableSize], t[0]);

        double s1, c1;
        harmonic (t, 1, s1, c1);
        // Undoes that scaling. In the oboe case harmonic 1 is voiced at 0.6, so dividing it by 0.6
        // gives the unit in which harmonic 2 must read 0.9. The first partial of a case must
        // therefore not be zero.
        const double reference = s1 / c.partials[0];
        for (int n = 1; n <= 40; ++n)
        {
            double s, co;
            harmonic (t, n, s, co);
            EXPECT_NEAR (co, 0.0, 1e-5) << "harmonic " << n << " is a sine partial";
            // The limit is tested before the list, so a partial that is voiced but lies too high
            // must be absent from the table.
            if (n * hz >= 0.45 * c.sampleRate)
            {
                EXPECT_NEAR (s, 0.0, 1e-5) << "harmonic " << n << " at " << n * hz << " Hz is above the limit";
            }
            else if (n <= (int) c.partials.size())
            {
                EXPECT_NEAR (s / reference, c.partials[(size_t) n - 1], 1e-4) << "harmonic " << n;
            }
        }
    }
}

TEST (OrganTables, HigherRateKeepsMoreHarmonics)
{
    auto low = std::make_unique<OrganCore>();
    auto high = std::make_unique<OrganCore>();
    low->prepare (44100.0);
    high->prepare (96000.0);
    // Reed key 110 (about 4.7 kHz): 4 partials under 19.8 kHz, 9 under 43.2 kHz.
    const size_t i = (size_t) (organ::Vox * OrganCore::kBankSize + 128 + 110);
    // Harmonic 5 falls near 23.5 kHz, between the two limits, so it must be missing at the low
    // rate and present at the high one.
    double sLow, sHigh, c;
    harmonic (low->oscillators[i].table, 5, sLow, c);
    harmonic (high->oscillators[i].table, 5, sHigh, c);
    EXPECT_NEAR (sLow, 0.0, 1e-5);
    // With nine partials of 1 / n scaled to unit-sine RMS, harmonic 5 comes to about 0.2 / 1.24 =
    // 0.16, well clear of this bound.
    EXPECT_GT (sHigh, 0.05);
}

TEST (OrganTables, TonewheelFrequenciesFollowTheGearing)
{
    struct Case
    {
        const char* what;
        int wheel;
        double hz;
    };
    const Case cases[] = {
        { "wheel 1, C: 85 x 40 / 104", 1, 32.692307692 },
        { "wheel 10, A: 88 x 40 / 64", 10, 55.0 },
        { "wheel 46, A three octaves up", 46, 440.0 },
        { "wheel 84, B: 108 x 40 x 64 / 70", 84, 3949.714285714 },
        { "wheel 85, on the 3840 Hz drive with gear 5 (84/77)", 85, 4189.090909091 },
        { "wheel 91, gear 11 (108/70)", 91, 5924.571428571 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (organ::tonewheelHz (c.wheel), c.hz, 1e-6) << c.what;

    // Neighbouring wheels stay within a few cents of an equal-tempered semitone.
    for (int w = 2; w <= 91; ++w)
    {
        // Starts from wheel 2 because each wheel is measured against the one below. The step from
        // 84 to 85, where the drive changes, is 1200 * log2 (4189.09 / 3949.71), about 101.9
        // cents.
        const double cents = 1200.0 * std::log2 (organ::tonewheelHz (w) / organ::tonewheelHz (w - 1));
        EXPECT_NEAR (cents, 100.0, 3.0) << "wheel " << w;
    }
}

TEST (OrganTables, VoicingOutsideTheModelsIsTheFirstModel)
{
    const auto& b3 = OrganCore::voicing (organ::B3);
    // Addresses are compared, so the fallback must return the very same voicing object, for a
    // value past the models as well as for a negative one.
    EXPECT_EQ (&OrganCore::voicing ((organ::Model) 7), &b3);
    EXPECT_EQ (&OrganCore::voicing ((organ::Model) -1), &b3);

    const auto& bass = OrganCore::voicing (organ::B3Bass);
    EXPECT_TRUE (b3.percussion);
    EXPECT_FALSE (bass.percussion);
    EXPECT_EQ (b3.lowestWheel, 13);
    EXPECT_EQ (bass.lowestWheel, 1);
    EXPECT_EQ (b3.buses, bass.buses);
    EXPECT_EQ (b3.contactSpreadMs, bass.contactSpreadMs);
    EXPECT_EQ (b3.outputGain, bass.outputGain);
    // That is -22 dB, a factor of about 0.0794, times 0.11: roughly 0.00874.
    EXPECT_NEAR (b3.outputGain, std::pow (10.0, -22.0 / 20.0) * 0.11, 1e-15);
}
