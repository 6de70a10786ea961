// The second-order filter section every engine, effect and the master chain build on.
#pragma once

namespace dsp
{
// A biquad in transposed direct form II:
//   y = b0 x + s1;  s1 := b1 x - a1 y + s2;  s2 := b2 x - a2 y,
// with coefficients already divided by a0. The default passes the signal unchanged.
// Coeff is the precision of the coefficients, Value that of the signal and state: a
// float section, a double one (the rotary's crossover, whose poles sit so close to
// the unit circle that float state would change its sound), or a float stereo pair
// sharing one set of coefficients. New coefficients can be written at any time; the
// state runs on.
template <typename Coeff, typename Value = Coeff>
struct BiquadOf
{
    Coeff b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    Value s1 {}, s2 {};

    Value process (Value x) noexcept
    {
        const Value y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void reset() noexcept
    {
        s1 = Value {};
        s2 = Value {};
    }
};

using Biquad = BiquadOf<float>;
} // namespace dsp
