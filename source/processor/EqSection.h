// The EQ sections of the layer chains and the piano timbres, sample by sample or a block at a time.
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cstddef>

// A filter with the framework's IIR filter's coefficients and arithmetic, sample for
// sample the same, that also runs a whole block with its state in registers (the
// framework's block form rounds small states to zero at the end of each block, this
// one does not). Like the framework's, it resets when its coefficients change order.
// Audio thread only, except coefficients, which the push rewrites in place.
class EqSection
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    EqSection() : coefficients (new Coefficients (1.0f, 0.0f, 1.0f, 0.0f)) { reset(); }

    Coefficients::Ptr coefficients;

    void reset() noexcept
    {
        jassert (coefficients->getFilterOrder() >= 1 && coefficients->getFilterOrder() <= kMaxOrder);
        order = juce::jlimit ((size_t) 1, kMaxOrder, coefficients->getFilterOrder());
        for (auto& s : state)
            s = 0.0f;
    }

    float processSample (float x) noexcept
    {
        check();
        const float* c = coefficients->getRawCoefficients();
        const float y = (c[0] * x) + state[0];
        for (size_t j = 0; j + 1 < order; ++j)
            state[j] = (c[j + 1] * x) - (c[order + j + 1] * y) + state[j + 1];
        state[order - 1] = (c[order] * x) - (c[order * 2] * y);
        return y;
    }

    // n samples in place, the same as n calls of processSample.
    void process (float* x, int n) noexcept
    {
        check();
        if (order != 2)
        {
            for (int i = 0; i < n; ++i)
                x[i] = processSample (x[i]);
            return;
        }
        const float* c = coefficients->getRawCoefficients();
        const float b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
        float s0 = state[0], s1 = state[1];
        for (int i = 0; i < n; ++i)
        {
            const float in = x[i];
            const float y = (b0 * in) + s0;
            s0 = (b1 * in) - (a1 * y) + s1;
            s1 = (b2 * in) - (a2 * y);
            x[i] = y;
        }
        state[0] = s0;
        state[1] = s1;
    }

    // Processing would give every sample back unchanged and leave the state zero: a
    // second-order section with b0 = 1, b1 = a1 and b2 = a2 and a zero state.
    bool passesThrough() const noexcept
    {
        const float* c = coefficients->getRawCoefficients();
        return order == 2 && coefficients->getFilterOrder() == 2 && state[0] == 0.0f && state[1] == 0.0f
               && c[0] == 1.0f && c[1] == c[3] && c[2] == c[4];
    }

    // Three bands in a row on a stereo pair (left, right, left, right, ...): with the
    // shortcuts, a band at a time over the block and bands that pass through skipped;
    // otherwise each sample through the three in turn.
    static void runBands (EqSection* bands, float* left, float* right, int n, bool shortcut) noexcept
    {
        if (! shortcut)
        {
            for (int i = 0; i < n; ++i)
            {
                left[i] = bands[4].processSample (bands[2].processSample (bands[0].processSample (left[i])));
                right[i] = bands[5].processSample (bands[3].processSample (bands[1].processSample (right[i])));
            }
            return;
        }
        for (int b = 0; b < 3; ++b)
        {
            if (! bands[b * 2].passesThrough())
                bands[b * 2].process (left, n);
            if (! bands[b * 2 + 1].passesThrough())
                bands[b * 2 + 1].process (right, n);
        }
    }

private:
    static constexpr size_t kMaxOrder = 3;

    void check() noexcept
    {
        if (order != juce::jlimit ((size_t) 1, kMaxOrder, coefficients->getFilterOrder()))
            reset();
    }

    size_t order = 0;
    float state[kMaxOrder + 1] {};
};
