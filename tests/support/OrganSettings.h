// Organ registrations shared by the organ tests and benchmarks.
#pragma once

#include "engines/organ/OrganCore.h"

#include <algorithm>
#include <iterator>

namespace testsupport
{
// The heaviest everyday registration: every drawbar out, percussion and the chorus on.
inline organ::Params fullOrgan (int model)
{
    organ::Params p;
    p.model = model;
    std::fill (std::begin (p.drawbars), std::end (p.drawbars), 8.0f);
    p.percOn = true;
    p.vibOn = true;
    p.vibType = organ::C3;
    return p;
}
} // namespace testsupport
