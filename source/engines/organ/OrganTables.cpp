// The organ's rule-made constant tables, filled when the module loads.
#include "engines/organ/OrganTables.h"
#include "engines/organ/OrganCore.h"

#include <cmath>

namespace organ
{
namespace
{
// Tables given by a rule rather than by a list of numbers.
std::vector<double> inverseHarmonics (int count)
{
    std::vector<double> v;
    for (int n = 1; n <= count; ++n)
        v.push_back (1.0 / n);
    return v;
}

// Even harmonics are pushed as zeros rather than skipped, because a value's position gives its
// harmonic number: element n-1 belongs to harmonic n.
std::vector<double> oddInverseSquares (int count)
{
    std::vector<double> v;
    // The cast makes the whole product a double, so the square can't overflow an int; n = 3 gives
    // 1/9.
    for (int n = 1; n <= count; ++n)
        v.push_back (n % 2 == 1 ? 1.0 / ((double) n * n) : 0.0);
    return v;
}

// Keeps head as harmonics 1 to head.size() and continues with numerator / n up to last. For oboe,
// four given values are followed by 1/5 = 0.2 down to 1/16 = 0.0625. A head already holding last
// or more values comes back unchanged.
std::vector<double> withInverseTail (std::vector<double> head, double numerator, int last)
{
    for (int n = (int) head.size() + 1; n <= last; ++n)
        head.push_back (numerator / n);
    return head;
}

std::vector<double> stringsHarmonics()
{
    // The fundamental is set apart from the rule and is weaker than harmonic 2, which gets 0.6 /
    // sqrt(2), about 0.424.
    std::vector<double> v { 0.21 };
    for (int n = 2; n <= 32; ++n)
        v.push_back (0.6 / std::sqrt ((double) n));
    return v;
}
} // namespace

const std::vector<double> complexWheel { 1.0, 0.15, 0.525, 0.061, 0.243, 0.009, 0.11, 0.013, 0.05, 0.014, 0.021 };
const std::vector<double> lowWheel { 1.0, 0.164, 0.027, 0.006 };
const std::vector<double> lowMidWheel { 1.0, 0.112, 0.014, 0.006 };
const std::vector<double> upperWheel { 1.0, 0.018, 0.0018 };
const std::vector<double> flute { 1.0, 0.12, 0.05, 0.02 };
const std::vector<double> stopped { 1.0, 0.0, 0.3, 0.0, 0.12, 0.0, 0.05 };
const std::vector<double> principal { 1.0, 0.55, 0.35, 0.22, 0.14, 0.09, 0.06, 0.04 };
const std::vector<double> reed = inverseHarmonics (24);
const std::vector<double> mellow = oddInverseSquares (12);
const std::vector<double> oboe = withInverseTail ({ 0.6, 0.9, 0.9, 0.9 }, 1.0, 16);
const std::vector<double> trumpet = withInverseTail ({ 0.85, 0.9, 0.95, 1.0, 1.05, 1.1 }, 3.0, 20);
const std::vector<double> strings = stringsHarmonics();

const std::vector<double>* const voxTimbres[2] = { &mellow, &reed };
// The order is fixed by FarfTab::timbre, which is an index into this array: 2 must stay the
// trumpet. The array holds addresses only, so the vectors must be constructed before anything
// reads through it.
const std::vector<double>* const farfTimbres[4] = { &flute, &oboe, &trumpet, &strings };
const std::vector<double>* const pipe1Ranks[9] = { &stopped, &flute, &principal, &principal, &flute,
                                                   &principal, &flute, &flute, &principal };
const std::vector<double>* const pipe2Ranks[9] = { &stopped, &stopped, &flute, &flute, &flute,
                                                   &flute, &flute, &flute, &flute };

const std::vector<std::vector<int>> voxFootages { { -12 }, { 0 }, { 12 }, { 19, 24, 28, 36 } };

// Valid for wheels 1 to 91 only: 0 would give a negative index, and 92 would index entry 12, past
// the end of gearTeeth.
double tonewheelHz (int wheel)
{
    const int u = wheel - 1;
    if (wheel <= 84)
    {
        const GearPair& g = gearTeeth[u % 12];
        // Wheel 46 has u = 45, so note 9 in octave 3: 88 * 40 * 8 / 64 = 440 Hz. The double factor
        // keeps the division from truncating.
        return g.driving * 40.0 * (double) (1 << (u / 12)) / g.driven;
    }
    // Wheel 85 has u = 84, remainder 0, hence entry 5: 84 * 3840 / 77, about 4189 Hz. Wheel 91
    // reaches entry 11, the last.
    const GearPair& g = gearTeeth[(u % 12) + 5];
    return g.driving * 3840.0 / g.driven;
}

const Voicing& OrganCore::voicing (Model model)
{
    // Each record under its own function-static guard, built on first use.
    switch (model)
    {
        case B3Bass:
        {
            // Values are matched to Voicing's fields by position, so a field inserted or moved
            // there must be changed in every record here. This one differs from B3 only in having
            // no percussion and in letting the folding reach wheel 1 instead of 13.
            static const Voicing v { 9, 0.15, 0.3, 500.0, 3.0, true, 0.0, false, 1, 6.9, true, headroom * 0.11 };
            return v;
        }
        case Vox:
        {
            static const Voicing v { 4, 2.0, 8.0, 500.0, 0.0, false, 0.0, false, 13, 6.1, true, headroom * 0.1 };
            return v;
        }
        case Farfisa:
        {
            static const Voicing v { 9, 1.5, 6.0, 500.0, 0.0, false, 0.0, false, 13, 6.2, false, headroom * 0.1 };
            return v;
        }
        case Pipe1:
        {
            static const Voicing v { 9, 35.0, 90.0, 900.0, 0.0, false, 0.05, false, 13, 5.2, false, headroom * 0.09 };
            return v;
        }
        case Pipe2:
        {
            static const Voicing v { 9, 55.0, 90.0, 900.0, 0.0, false, 0.03, false, 13, 5.2, false, headroom * 0.09 };
            return v;
        }
        case B3:
        // A value outside the listed models gets the B3 record, so the function returns a valid
        // reference on every path.
        default:
        {
            static const Voicing v { 9, 0.15, 0.3, 500.0, 3.0, true, 0.0, true, 13, 6.9, true, headroom * 0.11 };
            return v;
        }
    }
}
} // namespace organ
