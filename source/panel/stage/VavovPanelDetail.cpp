// The panel's pure pieces: cache policy, grain tile, display texts, paging, split and LED rules.
#include "panel/stage/VavovPanelDetail.h"

#include "panel/hw/Fonts.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramStore.h"

#include <cmath>
#include <cstdint>

namespace vavovpanel::detail
{
float cacheScaleFor (float physicalScale)
{
    // The lower test runs first and std::min caps the rest, so 0.1 gives 0.25, 2 stays 2 and 6
    // gives 4. At the floor the cached image is still 400 pixels wide.
    return physicalScale < 0.25f ? 0.25f : std::min (physicalScale, 4.0f);
}

bool cacheIsStale (const juce::Image& cache, float cachedScale, float scale)
{
    // An invalid image is tested first, so the first paint draws whatever cachedScale holds. The
    // tolerance lets tiny differences reuse the image: 1.0 to 1.005 keeps it, 1.0 to 1.25 does
    // not.
    return ! cache.isValid() || std::abs (scale - cachedScale) > 0.01f;
}

juce::Image makeGrainTile()
{
    juce::Image tile (juce::Image::ARGB, 256, 256, true, juce::SoftwareImageType());
    // A 48-bit linear congruential generator, so the grain never changes between builds.
    constexpr std::uint64_t mask = (std::uint64_t (1) << 48) - 1;
    // The state is local and starts from the same seed, so each call replays the same sequence.
    std::uint64_t state = 11;
    auto next = [&state]
    {
        // The product may wrap at 64 bits without harm, because the mask keeps only the low 48
        // bits.
        state = (state * 0x5DEECE66Dull + 11) & mask;
        // Drops the low 16 bits and divides the remaining 32 by 2^32, giving a value from 0 up to
        // but not including 1.
        return (double) (state >> 16) / 4294967296.0;
    };
    juce::Image::BitmapData pixels (tile, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < 256; ++y)
    {
        // Two values are discarded before each row, so a row uses 258 of them. Removing these
        // calls would change the pattern.
        next();
        next();
        for (int x = 0; x < 256; ++x)
        {
            const double v = 2.0 * std::min (next(), 0.99999988) - 1.0;
            // The distance from zero sets the opacity, at most 12.75 rounded to 13 of 255. A v of
            // 0.5 gives 6, and one within about 0.039 of zero gives a fully clear pixel.
            const int alpha = juce::jlimit (0, 255, (int) std::lround (std::abs (v) * 0.05 * 255.0));
            const auto base = v > 0.0 ? juce::Colours::white : juce::Colours::black;
            pixels.setPixelColour (x, y, base.withAlpha ((juce::uint8) alpha));
        }
    }
    return tile;
}

juce::Font oledFont (float size, bool bold)
{
    return fonts::mono (bold, juce::jlimit (0.1f, 10000.0f, size));
}

void drawGlass (juce::Graphics& g, juce::Rectangle<float> r)
{
    juce::Path glass;
    // A slanted four-sided shape: on a window 100 high its lower edge runs from 18 at the right
    // down to 48 at the left, where the gradient also ends.
    glass.startNewSubPath (r.getX(), r.getY());
    glass.lineTo (r.getRight(), r.getY());
    glass.lineTo (r.getRight(), r.getY() + 0.18f * r.getHeight());
    glass.lineTo (r.getX(), r.getY() + 0.48f * r.getHeight());
    glass.closeSubPath();
    g.setGradientFill ({ juce::Colours::white.withAlpha ((juce::uint8) 0x14), r.getX(), r.getY(),
                         juce::Colours::white.withAlpha ((juce::uint8) 0x04), r.getX(), r.getY() + 0.48f * r.getHeight(),
                         false });
    g.fillPath (glass);
}

juce::String noteName (int key)
{
    // The flags ask for sharps and an octave number, with middle C in octave 4. A key outside
    // 0..127 gives an empty string.
    return juce::MidiMessage::getMidiNoteName (key, true, true, 4);
}

juce::String tempoNumber (double bpm)
{
    // nearbyint rounds halves to the even neighbour under the default rounding mode.
    return juce::String ((long long) std::nearbyint (bpm));
}

int editedSet (int fxFocus, int pianoLayer, int synthLayer)
{
    // Focus 0, or a value not tested below, stays at the global set. Focus 2 with layer 1 gives 3,
    // focus 3 with layer 2 gives 6.
    int set = 0;
    if (fxFocus == 1)
        set = 1;
    else if (fxFocus == 2)
        set = 2 + pianoLayer;
    else if (fxFocus == 3)
        set = 4 + synthLayer;
    return juce::jlimit (0, 6, set);
}

juce::String editingText (int set)
{
    static const char* const names[] = { "Global", "Organ", "Piano A", "Piano B", "Synth A", "Synth B", "Synth C" };
    return "EDITING " + juce::String (names[juce::jlimit (0, 6, set)]).toUpperCase();
}

juce::String songTag (int songIndex)
{
    // Padding only adds digits, so index 99 gives "S100".
    return "S" + juce::String (songIndex + 1).paddedLeft ('0', 2);
}

juce::String headerName (bool hasSong, const juce::String& songName, const juce::String& programName, bool stored,
                         bool edited, bool unreadable)
{
    const auto name = hasSong ? songName : ProgramStore::shownName (programName, stored, unreadable);
    return edited ? name + "*" : name;
}

juce::String pageCaptionText (bool songList, int songPage, int bank, int page)
{
    if (songList)
        return "SONG " + juce::String (8 * songPage + 1) + "-" + juce::String (8 * songPage + 8);
    return "PAGE " + juce::String::charToString ((juce::juce_wchar) ('A' + bank)) + ":" + juce::String (page + 1);
}

namespace
{
int wrapped (int value, int count)
{
    // The remainder takes the sign of the value, so -1 % 8 is -1 and adding the count brings it to
    // 7. The count must not be zero.
    return ((value % count) + count) % count;
}
} // namespace

Paging steppedPage (Paging at, int direction, bool secondary, int songCount)
{
    if (songCount > 0)
    {
        // Rounds the page count up: 17 songs make 3 pages, and stepping back from page 0 lands on
        // page 2.
        at.songPage = wrapped (at.songPage + direction, (songCount + 7) / 8);
        return at;
    }
    if (secondary)
    {
        at.bank = wrapped (at.bank + direction, 8);
        return at;
    }
    // Leaving either end of a bank carries into the neighbour: forward from bank 0 page 7 gives
    // bank 1 page 0, back from bank 0 page 0 gives bank 7 page 7.
    at.page += direction;
    if (at.page > 7)
    {
        at.page = 0;
        at.bank = wrapped (at.bank + 1, 8);
    }
    else if (at.page < 0)
    {
        at.page = 7;
        at.bank = wrapped (at.bank - 1, 8);
    }
    return at;
}

int clampedSongPage (int songPage, int songCount)
{
    if (songPage < 0)
        return 0;
    // The last page is 1 for 16 songs and 2 for 17. With no songs the result is 0.
    return std::min (songPage, std::max (0, (songCount - 1) / 8));
}

int steppedSplit (float split, int direction, bool secondary)
{
    // From the nearest key: a stored value a hair under a key still moves by a whole key.
    const int from = juce::roundToInt (split);
    // A split of 59.6 counts as 60, so an octave up gives 72. From 90 an octave up stops at 96.
    return juce::jlimit (36, 96, from + direction * (secondary ? 12 : 1));
}

int slotLed (bool songList, int songPage, int songIndex, ProgramLocation current, int bank, int page, int slot)
{
    if (songList)
        return 8 * songPage + slot == songIndex ? 1 : 0;
    return current == ProgramLocation { bank, page, slot } ? 1 : 0;
}

int morphLed (int editSource, int targetCount, int source)
{
    if (editSource == source)
        return 2;
    return targetCount > 0 ? 1 : 0;
}

juce::PopupMenu morphMenu (int source, const int (&counts)[3])
{
    juce::PopupMenu menu;
    menu.addItem (1, "Clear " + CorradoProcessor::morphSourceName (source) + " morphs", counts[source] > 0);
    menu.addItem (2, "Clear all morphs", counts[0] > 0 || counts[1] > 0 || counts[2] > 0);
    return menu;
}

void handleMorphMenuResult (CorradoProcessor& processor, int source, int result)
{
    // Any other result, such as the 0 of a dismissed menu, does nothing. Passing -1 clears every
    // source.
    if (result == 1)
        processor.clearMorphs (source);
    else if (result == 2)
        processor.clearMorphs (-1);
}
FocusedValue::FocusedValue (const CorradoProcessor& p, const juce::String& id) : processor (p), baseId (id) {}

float FocusedValue::get()
{
    const std::array<int, 4> now { processor.focusedLayer[0].load(), processor.focusedLayer[1].load(),
                                   processor.focusedLayer[2].load(), processor.fxFocus.load() };
    if (now != focus)
    {
        focus = now;
        // The id is built only here. The pointer is kept until one of the four focus numbers
        // changes, and the initial -1 entries make the first read look it up.
        value = processor.apvts.getRawParameterValue (processor.focusedId (baseId));
    }
    return value != nullptr ? value->load() : 0.0f;
}
} // namespace vavovpanel::detail
