// Measured pitch offset and inharmonicity of each piano zone.
#pragma once

#include "files/PianoData.h"

namespace pianotune
{
// Measures each zone's pitch offset and inharmonicity from its loudest normal stroke
// (channel 0, taken as recorded at 44.1 kHz), then smooths each inner zone with the
// median of its valid neighbours. One result per zone of the header; a zone that
// cannot be measured keeps 0 cents and its root key's default inharmonicity.
// Loader thread only: allocates its working buffers per zone. `cancelled` is asked before
// each zone; once it says so, the zones measured so far are all that is given.
std::vector<Zone> analyse (const npno::Header& header, const std::vector<PianoStroke>& strokes,
                           const std::function<bool()>& cancelled = {});

// The inharmonicity assumed for a root key when none is measured.
double defaultInharmonicity (int rootKey);
} // namespace pianotune
