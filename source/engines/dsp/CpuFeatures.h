// The run-time check for the vector instructions the hot loops can use.
#pragma once

// What the processor offers beyond the baseline the code is compiled for, so that
// hot loops built for wider vectors are chosen at start-up. Any thread; no state.
namespace cpufeatures
{
// x86-64 with AVX2 and FMA; false on every other processor.
bool hasAvx2Fma();
} // namespace cpufeatures
