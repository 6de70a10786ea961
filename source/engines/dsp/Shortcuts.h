// The switch between the sound code's shortcuts and the straightforward paths they replace.
#pragma once

namespace shortcuts
{
namespace detail
{
inline bool on = true;
} // namespace detail

// True (the default): the sound code takes its shortcuts, which give the same sound
// within float rounding (or below -120 dBFS) for less work: stages skip what they know
// to be silence, and hot loops run in wider or reordered forms. False runs the
// straightforward paths they replace, for tests and benchmarks that compare the two.
// Change it only while no audio thread renders.
inline bool enabled() noexcept { return detail::on; }
inline void setEnabled (bool on) noexcept { detail::on = on; }
} // namespace shortcuts
