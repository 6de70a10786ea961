// Tests of the EQ section against the framework's IIR filter it stands in for.
#include "processor/EqSection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
using Array = juce::dsp::IIR::ArrayCoefficients<float>;

std::vector<float> noise (int n, int seed)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = random.nextFloat() * 1.6f - 0.8f;
    return x;
}

bool same (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

struct Design
{
    const char* what;
    std::function<void (juce::dsp::IIR::Coefficients<float>&)> make;
};

const Design designs[] = {
    { "low shelf +6", [] (auto& c) { c = Array::makeLowShelf (48000.0, 180.0f, 0.7f, 2.0f); } },
    { "peak at 0 dB", [] (auto& c) { c = Array::makePeakFilter (48000.0, 1000.0f, 0.8f, 1.0f); } },
    { "high shelf -12", [] (auto& c) { c = Array::makeHighShelf (48000.0, 4500.0f, 0.7f, 0.25f); } },
    { "peak +7 at 3.2 kHz", [] (auto& c) { c = Array::makePeakFilter (44100.0, 3200.0f, 1.4f, 2.24f); } },
};
} // namespace

TEST (EqSection, RunsAsTheFrameworksFilterBitForBit)
{
    // Each design, sample by sample and a block at a time, with the coefficients
    // rewritten in place half-way as the push does: every output bit the same as the
    // framework's filter, whose state is never rounded to zero between blocks.
    for (const auto& d : designs)
    {
        for (const bool blocks : { false, true })
        {
            juce::dsp::IIR::Filter<float> reference;
            EqSection section;
            reference.coefficients = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
            section.coefficients = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
            d.make (*reference.coefficients);
            d.make (*section.coefficients);
            reference.reset();
            section.reset();

            auto x = noise (4096, 7);
            // A tail fading to nothing, where a rounding of small states would show.
            for (int i = 3000; i < 4096; ++i)
                x[(size_t) i] = 0.0f;
            std::vector<float> got (x), expected (x);
            for (int start = 0; start < 4096; start += 100)
            {
                const int n = std::min (100, 4096 - start);
                if (start == 1500)
                {
                    (*reference.coefficients) = Array::makeLowShelf (48000.0, 300.0f, 0.7f, 0.5f);
                    (*section.coefficients) = Array::makeLowShelf (48000.0, 300.0f, 0.7f, 0.5f);
                }
                for (int i = start; i < start + n; ++i)
                    expected[(size_t) i] = reference.processSample (x[(size_t) i]);
                if (blocks)
                    section.process (got.data() + start, n);
                else
                    for (int i = start; i < start + n; ++i)
                        got[(size_t) i] = section.processSample (got[(size_t) i]);
            }
            int differing = 0;
            for (size_t i = 0; i < x.size(); ++i)
                differing += same (got[i], expected[i]) ? 0 : 1;
            EXPECT_EQ (differing, 0) << d.what << (blocks ? ", blocks" : ", samples");
        }
    }
}

TEST (EqSection, ThreeBandsSkippingThoseThatPassAreTheSameAsEverySampleThroughAll)
{
    // Bands of a chain in every mix of shaping and passing through: a band at a time
    // with the passing ones skipped gives what each sample through all three does.
    for (int mask = 0; mask < 8; ++mask)
    {
        EqSection bands[2][6];
        for (auto& chain : bands)
            for (int b = 0; b < 3; ++b)
            {
                auto shared = juce::dsp::IIR::Coefficients<float>::Ptr (
                    new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f));
                if ((mask >> b) & 1)
                    designs[b == 1 ? 3 : b].make (*shared);
                for (int c = 0; c < 2; ++c)
                {
                    chain[b * 2 + c].coefficients = shared;
                    chain[b * 2 + c].reset();
                }
            }
        auto left = noise (512, 3), right = noise (512, 4);
        auto left2 = left, right2 = right;
        for (int start = 0; start < 512; start += 128)
        {
            EqSection::runBands (bands[0], left.data() + start, right.data() + start, 128, true);
            EqSection::runBands (bands[1], left2.data() + start, right2.data() + start, 128, false);
        }
        int differing = 0;
        for (size_t i = 0; i < left.size(); ++i)
            differing += (same (left[i], left2[i]) ? 0 : 1) + (same (right[i], right2[i]) ? 0 : 1);
        EXPECT_EQ (differing, 0) << "bands shaping " << mask;
    }
}
