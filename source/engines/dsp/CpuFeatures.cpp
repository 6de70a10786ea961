// The run-time check for the vector instructions the hot loops can use.
#include "engines/dsp/CpuFeatures.h"

namespace cpufeatures
{
bool hasAvx2Fma()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}
} // namespace cpufeatures
