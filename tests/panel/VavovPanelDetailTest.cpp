// The front panel's pure rules: display texts, cache policy, grain, paging, split steps and LED states.
#include "panel/stage/VavovPanelDetail.h"

#include <gtest/gtest.h>

using namespace vavovpanel::detail;

// The tables stream the row's input or expected text into the failure message, so a broken case
// can be told from its neighbours.
TEST (VavovPanelDetail, DisplayTexts)
{
    struct Note
    {
        int key;
        const char* name;
    };
    // Key 60 is C4, so the octave is key / 12 - 1: 59 gives 4 - 1 and reads B3, while 96 gives 8 -
    // 1 and reads C7.
    for (const auto& n : { Note { 60, "C4" }, Note { 61, "C#4" }, Note { 36, "C2" }, Note { 96, "C7" }, Note { 59, "B3" } })
        EXPECT_EQ (noteName (n.key), n.name) << n.key;

    struct Tempo
    {
        double bpm;
        const char* text;
    };
    // Halves round to the even neighbour: 119.5 and 120.5 both read 120, and 121.5 reads 122.
    // Rounding halves upwards would turn 120.5 into 121.
    for (const auto& t : { Tempo { 119.5, "120" }, Tempo { 120.5, "120" }, Tempo { 121.5, "122" }, Tempo { 119.49, "119" },
                           Tempo { 40.0, "40" } })
        EXPECT_EQ (tempoNumber (t.bpm), t.text) << t.bpm;

    struct Editing
    {
        int fx, piano, synth;
        const char* text;
    };
    // The fx number picks the section and only then does that section's own layer count, so { 3,
    // 0, 2 } reads SYNTH C. The organ carries no layer letter, an fx of 9 falls back to GLOBAL,
    // and a synth layer of 7 is held at C.
    for (const auto& e : { Editing { 3, 0, 2, "EDITING SYNTH C" }, Editing { 0, 1, 2, "EDITING GLOBAL" },
                           Editing { 2, 1, 0, "EDITING PIANO B" }, Editing { 1, 1, 1, "EDITING ORGAN" },
                           Editing { 9, 0, 0, "EDITING GLOBAL" }, Editing { 3, 0, 7, "EDITING SYNTH C" } })
        EXPECT_EQ (editingText (editedSet (e.fx, e.piano, e.synth)), e.text) << e.fx;

    // Songs are stored from zero and shown from one, padded to two digits; 119 simply grows to
    // three.
    EXPECT_EQ (songTag (0), "S01");
    EXPECT_EQ (songTag (2), "S03");
    EXPECT_EQ (songTag (119), "S120");

    struct Header
    {
        bool song;
        const char *songName, *program;
        bool stored, edited;
        const char* text;
    };
    // An unnamed slot reads "(empty)" only when nothing is stored there; a stored program with a
    // blank name stays blank. In the last row the song name is ignored because song mode is off.
    for (const auto& h : { Header { false, "", "", false, false, "(empty)" }, Header { false, "", "", true, false, "" },
                           Header { false, "", "Init", false, true, "Init*" },
                           Header { true, "Opener", "Grand", true, true, "Opener*" },
                           Header { false, "Opener", "Grand", true, false, "Grand" } })
        EXPECT_EQ (headerName (h.song, h.songName, h.program, h.stored, h.edited), h.text) << h.text;

    // The second argument is the song page, which the program caption ignores. In song mode page 1
    // covers songs 1 * 8 + 1 to 16.
    EXPECT_EQ (pageCaptionText (false, 3, 0, 0), "PAGE A:1");
    EXPECT_EQ (pageCaptionText (false, 0, 7, 7), "PAGE H:8");
    EXPECT_EQ (pageCaptionText (true, 1, 0, 0), "SONG 9-16");
}

TEST (VavovPanelDetail, CacheScalePolicy)
{
    EXPECT_FLOAT_EQ (cacheScaleFor (0.2f), 0.25f);
    EXPECT_FLOAT_EQ (cacheScaleFor (5.0f), 4.0f);
    EXPECT_FLOAT_EQ (cacheScaleFor (1.5f), 1.5f);
    const juce::Image cache (juce::Image::ARGB, 8, 8, true);
    // A null image is stale even though the two scales agree; without this the first paint would
    // have nothing to draw from.
    EXPECT_TRUE (cacheIsStale ({}, 2.0f, 2.0f));
    // A drift of 0.005 either way keeps the cache and one of 0.02 does not, so tiny scale changes
    // cost no redraw.
    EXPECT_FALSE (cacheIsStale (cache, 2.0f, 2.005f));
    EXPECT_FALSE (cacheIsStale (cache, 2.0f, 1.995f));
    EXPECT_TRUE (cacheIsStale (cache, 2.0f, 2.02f));
}

TEST (VavovPanelDetail, GrainTileIsFaintEvenAndTheSameEveryTime)
{
    // Two tiles are made separately, so a generator that kept its state between calls would show
    // up in the pixel comparison.
    const auto a = makeGrainTile();
    const auto b = makeGrainTile();
    ASSERT_EQ (a.getWidth(), 256);
    ASSERT_EQ (a.getHeight(), 256);
    int white = 0, visible = 0, strongest = 0;
    double alphaSum = 0.0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            const auto p = a.getPixelAt (x, y);
            ASSERT_EQ (p.getARGB(), b.getPixelAt (x, y).getARGB());
            visible += p.getAlpha() > 0 ? 1 : 0;
            // Only visible specks are sorted into white and black, since a fully transparent pixel
            // has no colour to judge.
            white += p.getAlpha() > 0 && p.getRed() > 128 ? 1 : 0;
            strongest = std::max (strongest, (int) p.getAlpha());
            alphaSum += p.getAlpha();
        }
    // At most 5 % of full alpha, white and black specks in about equal number, and
    // neighbouring rows not repeating each other.
    EXPECT_LE (strongest, 13);
    // 5 % of 255 is 12.75, so the strongest speck must come close to the limit as well as stay
    // under it.
    EXPECT_GE (strongest, 12);
    EXPECT_NEAR (white / (double) visible, 0.5, 0.02);
    // The mean is taken over all 256 * 256 pixels, transparent ones included. Alphas spread evenly
    // from 0 to 12.75 average about 6.4.
    EXPECT_NEAR (alphaSum / 65536.0, 6.4, 0.5);
    int sameAsAbove = 0;
    for (int x = 0; x < 256; ++x)
        sameAsAbove += a.getPixelAt (x, 10) == a.getPixelAt (x, 11) ? 1 : 0;
    // With some 25 possible values, chance makes about 10 of the 256 pixels match the row above. A
    // repeated row would match in all 256.
    EXPECT_LT (sameAsAbove, 40);
}

TEST (VavovPanelDetail, GrainTileHoldsTheGeneratorsSpecks)
{
    // Worked out by hand from the generator: state 11, x 0x5DEECE66D + 11 modulo 2^48,
    // two steps before each row and one per pixel; bits 16..47 give the speck's value.
    struct Case
    {
        int x, y;
        int alpha;
        bool white;
    };
    // The samples include the first and last pixel of a row and the tile's last corner. By the
    // recurrence above, (0, 1) lies 2 + 256 = 258 steps after (0, 0), so leaving out the extra
    // steps shifts every later row.
    const Case cases[] = {
        { 0, 0, 8, false }, { 1, 0, 3, false },   { 255, 0, 13, false },  { 0, 1, 4, true },
        { 17, 42, 1, true }, { 200, 128, 5, false }, { 255, 255, 13, true },
    };
    const auto tile = makeGrainTile();
    for (const auto& c : cases)
    {
        const auto p = tile.getPixelAt (c.x, c.y);
        EXPECT_EQ ((int) p.getAlpha(), c.alpha) << c.x << ", " << c.y;
        EXPECT_EQ (p.getRed() > 128, c.white) << c.x << ", " << c.y;
        EXPECT_EQ (p.getRed(), p.getBlue()) << c.x << ", " << c.y;
    }
}

TEST (VavovPanelDetail, PagingWrapsPagesBanksAndSongPages)
{
    struct Case
    {
        const char* what;
        Paging from;
        int direction;
        bool secondary;
        int songs;
        Paging to;
    };
    // A Paging value lists bank, page and song page in that order. Twenty songs fill three pages,
    // so song page 2 steps on to 0, and the bank and page stay as they were. A song count of 0
    // means that programs are paged.
    const Case cases[] = {
        { "A:8 forward", { 0, 7, 0 }, 1, false, 0, { 1, 0, 0 } },
        { "A:1 back", { 0, 0, 0 }, -1, false, 0, { 7, 7, 0 } },
        { "H:8 forward", { 7, 7, 0 }, 1, false, 0, { 0, 0, 0 } },
        { "bank forward at H", { 7, 4, 0 }, 1, true, 0, { 0, 4, 0 } },
        { "bank back at A", { 0, 4, 0 }, -1, true, 0, { 7, 4, 0 } },
        { "song page 3 of 3 forward", { 2, 2, 2 }, 1, false, 20, { 2, 2, 0 } },
        { "song page 1 back, right-click", { 2, 2, 0 }, -1, true, 20, { 2, 2, 2 } },
        { "eight songs: one page", { 0, 0, 0 }, 1, false, 8, { 0, 0, 0 } },
        { "nine songs: two pages", { 0, 0, 0 }, 1, false, 9, { 0, 0, 1 } },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (steppedPage (c.from, c.direction, c.secondary, c.songs) == c.to) << c.what;

    // Nine songs make two pages, so the last index is 1. An empty list still gives page 0 and not
    // -1.
    EXPECT_EQ (clampedSongPage (2, 9), 1);
    EXPECT_EQ (clampedSongPage (2, 17), 2);
    EXPECT_EQ (clampedSongPage (-1, 30), 0);
    EXPECT_EQ (clampedSongPage (3, 0), 0);
}

TEST (VavovPanelDetail, SplitStepsFromTheNearestKey)
{
    struct Case
    {
        float from;
        int direction;
        bool secondary;
        int to;
    };
    // The start is rounded to a key first, then moved by 1 or 12, then held within 36 to 96: 90 +
    // 12 = 102 becomes 96. Cutting off the fraction instead would take 59.9999 to 59 + 1 = 60, and
    // the arrow would seem stuck.
    const Case cases[] = {
        { 90.0f, 1, true, 96 },   { 40.0f, -1, true, 36 }, { 96.0f, 1, false, 96 }, { 60.0f, 1, false, 61 },
        { 59.9999f, 1, false, 61 }, // a stored value a hair under a key moves from that key
        { 60.4f, -1, false, 59 },   { 36.0f, -1, false, 36 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (steppedSplit (c.from, c.direction, c.secondary), c.to) << c.from << " " << c.direction;
}

TEST (VavovPanelDetail, SlotAndMorphLeds)
{
    const ProgramLocation at { 2, 4, 7 };
    EXPECT_EQ (slotLed (false, 0, -1, at, 2, 4, 7), 1);
    EXPECT_EQ (slotLed (false, 0, -1, at, 2, 4, 6), 0);
    EXPECT_EQ (slotLed (false, 0, -1, at, 2, 5, 7), 0);
    // Page 1 and slot 3 make 1 * 8 + 3 = 11, the current song's index.
    EXPECT_EQ (slotLed (true, 1, 11, at, 2, 4, 3), 1);  // song 12 on the second page of songs
    EXPECT_EQ (slotLed (true, 1, 11, at, 2, 4, 7), 0);  // the program's slot means nothing in song mode
    EXPECT_EQ (slotLed (true, 0, 11, at, 2, 4, 3), 0);
    // Index -1 means no current song, so nothing lights although the program's slot matches.
    EXPECT_EQ (slotLed (true, 0, -1, at, 2, 4, 7), 0);

    // The source being recorded gives 2 whether or not it has targets yet; any other source gives
    // 1 with targets and 0 without.
    EXPECT_EQ (morphLed (1, 0, 1), 2);
    EXPECT_EQ (morphLed (1, 5, 1), 2);
    EXPECT_EQ (morphLed (-1, 5, 1), 1);
    EXPECT_EQ (morphLed (0, 0, 1), 0);
}
