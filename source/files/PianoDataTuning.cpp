// The tuning analysis of piano zones: spectrum, pitch and inharmonicity search.
#include "files/PianoDataTuning.h"

#include <algorithm>
#include <cmath>

namespace pianotune
{
namespace
{
// Measures how far each piano zone's recording lies from its nominal pitch and how far its
// partials are stretched. For each zone in turn, one stroke is windowed and transformed, and a
// grid of pitch and inharmonicity candidates is scored by summing the spectrum where their
// partials would fall. A winner that does not stand out is dropped for the defaults. Smoothing
// waits until the last zone is measured, since it needs the neighbours on both sides.
constexpr int kFftSize = 65536;
constexpr int kBins = kFftSize / 2;
constexpr double kSampleRate = 44100.0;
constexpr double kBinWidth = kSampleRate / kFftSize; // Hz
constexpr double kPi = 3.14159265358979323846;

// In-place radix-2 transform, kernel e^(-2 pi i jk / n), in double precision: the
// search compares sums of spectrum readings for a strict maximum, and float rounding
// in a 65536-point transform can move which of two close candidates wins.
void forwardFft (std::vector<double>& re, std::vector<double>& im)
{
    const std::size_t n = re.size();

    // Bit-reversed reordering, so the size must be a power of two. For n = 8, i = 1 pairs with j =
    // 4; the i < j test keeps a pair from being swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }

    // Twiddles from one table of n/2 angles, exact at every stage.
    std::vector<double> cosTable (n / 2), sinTable (n / 2);
    for (std::size_t k = 0; k < n / 2; ++k)
    {
        cosTable[k] = std::cos (2.0 * kPi * (double) k / (double) n);
        sinTable[k] = -std::sin (2.0 * kPi * (double) k / (double) n);
    }

    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const std::size_t half = len / 2, step = n / len;
        for (std::size_t start = 0; start < n; start += len)
            for (std::size_t k = 0; k < half; ++k)
            {
                const double wr = cosTable[k * step], wi = sinTable[k * step];
                const std::size_t a = start + k, b = a + half;
                const double tr = re[b] * wr - im[b] * wi;
                const double ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
    }
}

// Linear reading of the spectrum at a fractional bin; 0 outside it.
double reading (const std::vector<float>& s, double x)
{
    if (x < 0.0)
        return 0.0;

    const auto i = (std::int64_t) x;
    // Both neighbours must exist, so a partial beyond the last bin adds nothing to a score.
    if (i + 1 > kBins - 1)
        return 0.0;

    return (double) s[(size_t) i] + ((double) s[(size_t) i + 1] - (double) s[(size_t) i]) * (x - (double) i);
}

float median3 (float a, float b, float c) { return std::max (std::min (a, b), std::min (std::max (a, b), c)); }

Zone analyseZone (const npno::Header& header, const std::vector<PianoStroke>& strokes, int z)
{
    const int id = header.zones[(size_t) z].id;
    const double b0 = defaultInharmonicity (id + 4);
    Zone result { 0.0f, (float) b0, false };

    // The lowest attenuation wins, the first stroke on a tie. The group is matched against the
    // zone's index, not its id.
    const PianoStroke* loudest = nullptr;
    for (const auto& s : strokes)
        if (s.info.kind == 0 && s.info.group == z && (loudest == nullptr || s.info.attenuation < loudest->info.attenuation))
            loudest = &s;

    if (loudest == nullptr)
        return result;

    const std::size_t q = std::min<std::size_t> (loudest->pcm[0].size(), loudest->info.frames);
    const std::size_t skip = std::min<std::size_t> (q / 8, 4410); // the attack
    const std::size_t n = q - skip;
    // The shortest usable recording has 4681 frames: 585 are skipped and 4096 remain.
    if (n < 4096)
        return result;

    const std::size_t length = std::min<std::size_t> (n, kFftSize);
    std::vector<double> re (kFftSize, 0.0), im (kFftSize, 0.0);
    const auto* pcm = loudest->pcm[0].data() + skip;
    // The Hann window fades both ends to zero, which limits leakage between bins; a short
    // recording leaves the rest of the buffer zero.
    for (std::size_t j = 0; j < length; ++j)
        re[j] = pcm[j] * (0.5 - 0.5 * std::cos (2.0 * kPi * (double) j / (double) (length - 1)));

    forwardFft (re, im);

    std::vector<float> spectrum (kBins);
    // The square root of the magnitude makes one strong partial weigh less against the others.
    for (int k = 0; k < kBins; ++k)
        spectrum[(size_t) k] = (float) std::sqrt (std::hypot (re[(size_t) k], im[(size_t) k]));
    re = {};
    im = {};

    const double f0 = 440.0 * std::pow (2.0, (id - 65) / 12.0);
    // Counts partials nominally up to 12 kHz, at most 12: 440 Hz gives 27, so 12. With a single
    // partial B cancels out of the score, so only its default is tried.
    const auto w = (std::int64_t) (12000.0 / f0);
    const int partials = w < 2 ? 1 : (int) std::min<std::int64_t> (w, 12);
    const int kRange = w >= 2 ? 16 : 0;

    double best = -1.0, bestB = b0;
    int bestCents = 0;

    for (int k = -kRange; k <= kRange; ++k)
    {
        // Eighth-octave steps from a quarter of the default to four times it.
        const double b = b0 * std::pow (2.0, k / 8.0);

        for (int c = -40; c <= 40; ++c)
        {
            const double pitch = f0 * std::pow (2.0, c / 1200.0);
            double score = 0.0;
            // Dividing by 1 + b keeps partial 1 exactly on the candidate pitch. With b = 0.0004,
            // partial 10 falls at 10.196 times the pitch.
            for (int p = 1; p <= partials; ++p)
                score += reading (spectrum, p * pitch * std::sqrt ((1.0 + b * p * p) / (1.0 + b)) / kBinWidth);

            if (score > best)
            {
                best = score;
                bestB = b;
                bestCents = c;
            }
        }
    }

    // Readings halfway between the nominal partials show the level a false match would reach.
    double baseline = 0.0;
    for (int p = 1; p <= partials; ++p)
        baseline += reading (spectrum, (p + 0.5) * f0 / kBinWidth);

    // A best match on the edge of the search is no measurement.
    if (std::abs (bestCents) < 40 && best > 0.0 && best >= 1.5 * baseline)
        result = { (float) bestCents, (float) bestB, true };

    return result;
}
} // namespace

double defaultInharmonicity (int rootKey)
{
    // One term falls and the other rises with the key, so the sum is lowest near key 44; key 69
    // gives about 0.00072.
    return std::exp (-0.0847 * rootKey - 5.82) + std::exp (0.0926 * rootKey - 13.64);
}

std::vector<Zone> analyse (const npno::Header& header, const std::vector<PianoStroke>& strokes,
                           const std::function<bool()>& cancelled)
{
    std::vector<Zone> zones;
    zones.reserve (header.zones.size());

    for (int z = 0; z < (int) header.zones.size(); ++z)
    {
        if (cancelled && cancelled())
            return zones;
        zones.push_back (analyseZone (header, strokes, z));
    }

    // Medians read this unsmoothed copy, so no result feeds the next: cents of 3, 30, 5 give 5 in
    // the middle.
    const auto measured = zones;
    for (std::size_t z = 1; z + 1 < measured.size(); ++z)
    {
        const auto &a = measured[z - 1], &b = measured[z], &c = measured[z + 1];
        if (a.valid && b.valid && c.valid)
        {
            zones[z].cents = median3 (a.cents, b.cents, c.cents);
            zones[z].inharmonicity = median3 (a.inharmonicity, b.inharmonicity, c.inharmonicity);
        }
    }

    return zones;
}
} // namespace pianotune
