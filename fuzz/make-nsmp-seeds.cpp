// Writes the sample-library fuzz seeds (fuzz/seeds/Nsmp) with the test-side writer:
//   g++ -std=c++20 -Itests fuzz/make-nsmp-seeds.cpp tests/support/NsmpWriter.cpp -o /tmp/seeds
//   (cd fuzz/seeds/Nsmp && /tmp/seeds)
#include "support/NsmpWriter.h"
#include <cmath>
#include <cstdio>
#include <string>
using namespace testsupport::nsmpw;
// Samples swing between -8000 and 8000 and start at 0; f is the phase step in radians per sample,
// so 0.05 gives a cycle of about 126 samples.
static std::vector<int32_t> tone (size_t n, double f) { std::vector<int32_t> v (n); for (size_t i = 0; i < n; ++i) v[i] = int32_t (8000 * std::sin (i * f)); return v; }
static void save (const char* name, const Bytes& b) { FILE* f = fopen (name, "wb"); fwrite (b.data(), 1, b.size(), f); fclose (f); }
int main()
{
    // Builds one stroke of n frames per channel; the second channel gets another pitch, so the two
    // channels differ. The last loop block is the index of the final 64-frame block, counted with
    // rounding up: 300 frames make 5 blocks and give 4, 200 make 4 and give 3. With n above 128 it
    // stays at or past the 2 before it.
    auto st = [] (uint32_t id, int root, int ch, size_t n) { InstrumentStroke s; s.fields.id = id; s.fields.rootKey = root; s.channels = ch; s.fields.hint = ch; s.pcm[0] = tone (n, 0.05); if (ch == 2) s.pcm[1] = tone (n, 0.07); s.framesPerBlock = 64; s.loopBlocks[0]=0; s.loopBlocks[1]=1; s.loopBlocks[2]=2; s.loopBlocks[3]=int((n+63)/64)-1; return s; };
    { Instrument in; in.version = 305; auto m = mapHead(); m.resize (774, 0); m.push_back (2); append (m, record16 (48, 0, 59, 1, 0, 127)); append (m, record16 (72, 60, 127, 2, 0, 127)); in.mapData = m;
      // Ids 1 and 2 and roots 48 and 72 repeat the values in the two map records, so change both
      // together.
      in.strokes = { st (1, 48, 1, 300), st (2, 72, 1, 200) }; save ("gen3.nsmp3", instrument (in)); }
    { Instrument in; in.version = 405; in.mapVersion = 21; auto m = mapHead(); m.resize (1317, 0); m.push_back (1); append (m, groupHeader (60, 70, 50, 2)); append (m, groupEntry (1, 0, 63)); append (m, groupEntry (2, 64, 127)); in.mapData = m;
      // Both strokes share root 60, as in the one group header; its entries split 0 to 127 between
      // them at 64.
      in.strokes = { st (1, 60, 2, 300), st (2, 60, 2, 200) }; save ("gen4.nsmp4", instrument (in)); }
    { Instrument in; in.version = 405; in.mapVersion = 12; auto m = mapHead(); append (m, codec3Record (40, 1)); append (m, codec3Record (80, 2)); in.mapData = m;
      in.strokes = { st (1, 40, 1, 200), st (2, 80, 1, 200) }; save ("gen4v12.nsmp4", instrument (in)); }
    { Instrument in; in.version = 120; in.mapVersion = 10; auto m = mapHead(); m.resize (783, 0); put24 (m, 783, 2); append (m, legacy15Record (1, 50)); append (m, legacy15Record (2, 70)); in.mapData = m;
      // The 2 put at offset 783 matches the two records appended after it.
      in.strokes = { st (1, 50, 1, 300), st (2, 70, 1, 200) }; save ("legacy10.nsmp", instrument (in)); }
    { Instrument in; in.version = 200; in.mapVersion = 11; auto m = mapHead(); m.resize (20, 0); put16 (m, 20, 2); append (m, legacy12Record (1, 50)); append (m, legacy12Record (2, 70)); in.mapData = m;
      in.strokes = { st (1, 50, 2, 300), st (2, 70, 2, 200) }; save ("legacy12.nsmp", instrument (in)); }
}
