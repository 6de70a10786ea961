// Decoding NS4 program images: header checks, bit addressing, versions, qualifiers, texts.
#include <gtest/gtest.h>

#include "ns4/Ns4Program.h"
#include "ns4/Ns4Tables.h"
#include "support/Ns4ImageWriter.h"

#include <cstring>
#include <string>
#include <vector>

using testsupport::Ns4ImageWriter;

namespace
{
// Reads the image as the writer holds it at this moment, so tests that change the writer
// afterwards decode it again.
ns4::Program decode (const Ns4ImageWriter& w)
{
    return ns4::Program (w.bytes.data(), w.bytes.size());
}

std::string text (const ns4::Program& p, char s, const char* name, int i)
{
    return p.text (s, name, i).toStdString();
}

// A raw value for one field. The value tests use it for qualifiers, the fields that decide which
// row of texts another field is read from.
struct Setting
{
    char section;
    const char* name;
    int instance;
    std::uint64_t raw;
};
} // namespace

TEST (Ns4Program, HeaderChecks)
{
    struct Case
    {
        const char* what;
        std::size_t size;
        const char* magic;
        const char* type;
        bool valid;
    };
    const Case cases[] = {
        { "48 bytes", 48, "CBIN", "ns4p", true },
        { "47 bytes", 47, "CBIN", "ns4p", false },
        { "type ns4l", 64, "CBIN", "ns4l", true },
        { "other type", 64, "CBIN", "ns4x", false },
        { "upper-case type", 64, "CBIN", "NS4P", false },
        { "wrong magic", 64, "CBIM", "ns4p", false },
    };
    for (const auto& c : cases)
    {
        // Everything but the magic and the type stays zero, the version included, so validity
        // rests on size and those two words alone.
        std::vector<std::uint8_t> image (c.size, 0);
        std::memcpy (image.data(), c.magic, 4);
        // Keeps the copy to bytes 8 to 11 inside the image. Each size listed is large enough, so
        // the check matters only if a shorter case is added.
        if (c.size >= 12)
            std::memcpy (image.data() + 8, c.type, 4);
        const ns4::Program p (image.data(), image.size());
        EXPECT_EQ (p.valid, c.valid) << c.what;
        // "file type" covers bytes 8..11: readable exactly when the program is valid.
        EXPECT_EQ (p.raw ('m', "file type", 0) >= 0, c.valid) << c.what;
    }
    // A null pointer has to be refused whatever size is given, and a default-built program must
    // answer a text query with an empty string.
    EXPECT_FALSE (ns4::Program (nullptr, 100).valid);
    EXPECT_EQ (ns4::Program().text ('m', "bank", 0), juce::String());
}

TEST (Ns4Program, VersionIsTheBigEndianWordAt44)
{
    // 0x136 is 310 in decimal, which is also the lowest version with the aux keyboard fields.
    Ns4ImageWriter w (48, "ns4p", 0x00000136);
    EXPECT_EQ (decode (w).version, 310);
    // Four different bytes show any mix-up of their order: read little-endian, the word would be
    // 0x04030201.
    w.setVersion (0x01020304);
    EXPECT_EQ (decode (w).version, 0x01020304);
}

// Bit 0 is the top bit of byte 0, and both ends of a range are included. Bits 12 to 19 take the
// low half of 0x0F and the high half of 0xF0, giving 0xFF. Bits 11 to 20 add a zero on each side,
// giving 0x1FE.
TEST (Ns4Program, BitsAreReadMostSignificantFirstAcrossBytes)
{
    const std::uint8_t bytes[] = { 0x80, 0x0F, 0xF0, 0x5A };
    struct Case
    {
        int first, last;
        std::int64_t raw;
    };
    // The last row holds ranges that must give -1: an end past bit 31, a negative start, or a
    // start after the end. A range is refused as a whole, so 30 to 33 does not return the two bits
    // that exist.
    const Case cases[] = {
        { 0, 0, 1 }, { 1, 1, 0 }, { 12, 19, 0xFF }, { 11, 20, 0x1FE }, { 24, 31, 0x5A },
        { 0, 31, 0x800FF05A }, { 31, 31, 0 }, { 30, 30, 1 },
        { 32, 32, -1 }, { 30, 33, -1 }, { -1, 3, -1 }, { 5, 4, -1 }, { 0, 32, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ns4::readBits (bytes, sizeof (bytes), c.first, c.last), c.raw) << c.first << "-" << c.last;

    // A field across a byte boundary: organ A "volume" is bits 758-764 (bytes 94, 95).
    Ns4ImageWriter w;
    // Bit 758 is bit 6 of byte 94, since 94 times 8 is 752. The seven bits of 0x55, 1010101,
    // therefore put two at the end of byte 94 and five at the start of byte 95.
    w.set ('o', "volume", 0, 0x55);
    const auto p = decode (w);
    EXPECT_EQ (p.raw ('o', "volume", 0), 0x55);
    EXPECT_EQ (p.bytes[94] & 0x03, 0x02); // bits 758, 759: "10"
    EXPECT_EQ (p.bytes[95] & 0xF8, 0xA8); // bits 760-764: "10101"
}

TEST (Ns4Program, EveryFieldInstanceReadsBackAloneAtFullWidth)
{
    // Each field set to all ones in an image of zeros: it reads its maximum, and
    // every other field keeps reading 0, so no two instances overlap or misread.
    // The version's low byte is "file version again", so the version word keeps it 0.
    for (int i = 0; i < ns4gen::fieldCount; ++i)
    {
        const auto& f = ns4gen::fields[i];
        for (int k = 0; k < f.instances; ++k)
        {
            // The version's high byte makes it far greater than 310, so fields with a minimum
            // version can be read, while its low byte stays 0.
            Ns4ImageWriter w (Ns4ImageWriter::defaultSize, "ns4p", 0x7F000000, false);
            const auto wd = f.lastBit[k] - f.firstBit[k] + 1;
            // The 64-bit one keeps the shift defined for 32-bit fields. A field of 7 bits gives
            // 128 minus 1, or 127.
            const auto ones = (std::uint64_t { 1 } << wd) - 1;
            if (i == 0)
                continue; // "file type" is the header's type word
            w.set (f.section, f.name, k, ones);
            const auto p = decode (w);
            // Assertions end the test at the first mismatch. A single wrong bit range could
            // otherwise report once for each field it touches.
            ASSERT_EQ (p.rawAt (i, k), (std::int64_t) ones) << f.name << " #" << k;
            // Field 0 is left out here as well, since the type word is never zero in a valid
            // image.
            for (int j = 1; j < ns4gen::fieldCount; ++j)
                for (int l = 0; l < ns4gen::fields[j].instances; ++l)
                    if (j != i || l != k)
                        ASSERT_EQ (p.rawAt (j, l), 0) << ns4gen::fields[j].name << " #" << l << " after " << f.name;
        }
    }
}

TEST (Ns4Program, FullThirtyTwoBitValues)
{
    Ns4ImageWriter w;
    // The largest 32-bit value must stay positive through raw, text and number. In a signed 32-bit
    // result it would turn into -1, the value that marks a missing field.
    w.set ('p', "piano model ID/name", 1, 0xFFFFFFFFu);
    const auto p = decode (w);
    EXPECT_EQ (p.raw ('p', "piano model ID/name", 1), 4294967295LL);
    EXPECT_EQ (text (p, 'p', "piano model ID/name", 1), "4294967295");
    EXPECT_EQ (p.number ('p', "piano model ID/name", 1), 4294967295.0);
}

TEST (Ns4Program, ImageEndingEarlyReadsOnlyWhatItHolds)
{
    // 110 bytes hold bit 879 but not 880: "organ vib/chorus type" (874-880) is cut,
    // "rotary spkr slow/fast" (867) is whole.
    Ns4ImageWriter full;
    full.set ('m', "rotary spkr slow/fast", 0, 1).set ('m', "organ vib/chorus type", 0, 3);
    std::vector<std::uint8_t> cut (full.bytes.begin(), full.bytes.begin() + 110);
    const ns4::Program p (cut.data(), cut.size());
    ASSERT_TRUE (p.valid);
    EXPECT_EQ (text (p, 'm', "rotary spkr slow/fast", 0), "fast");
    // A field that is partly there counts as missing. Its six remaining bits are not returned as a
    // shorter number.
    EXPECT_EQ (p.raw ('m', "organ vib/chorus type", 0), -1);
    EXPECT_EQ (text (p, 'm', "organ vib/chorus type", 0), "");
    // The volume at bits 758 to 764 is inside the cut image. It gives 0.0 because raw 0 reads
    // volume off, a text without a leading number.
    EXPECT_EQ (p.number ('o', "volume", 0), 0.0);
    EXPECT_EQ (text (p, 'y', "FX reverb type", 2), "");

    // A header alone: every field past byte 47 is absent.
    const ns4::Program header (full.bytes.data(), 48);
    EXPECT_TRUE (header.valid);
    EXPECT_EQ (header.raw ('m', "split on/off", 0), -1);
    // The bank lies inside the first 48 bytes, so it reads 0 and not the -1 of a missing field.
    EXPECT_EQ (header.raw ('m', "bank", 0), 0);
}

// The pedal scene is readable from version 309 and the aux keyboard from 310. At 309 with raw 1
// the first gives on and the second gives an empty text, and at 308 both are empty.
TEST (Ns4Program, MinimumVersions)
{
    struct Case
    {
        std::uint32_t version;
        std::uint64_t raw;
        const char* aux;
        const char* pedalScene;
    };
    const Case cases[] = {
        { 309, 1, "", "on" },
        { 310, 0, "off", "off" },
        { 310, 1, "on", "on" },
        { 308, 1, "", "" },
        { 0, 1, "", "" },
    };
    for (const auto& c : cases)
    {
        Ns4ImageWriter w (Ns4ImageWriter::defaultSize, "ns4p", c.version);
        // The writer stores the values whatever the version is, so it is the reader that has to
        // hide them.
        w.set ('m', "aux keyboard", 0, c.raw).set ('m', "pedal layer scene", 0, c.raw);
        w.set ('m', "organ aux keyboard layers", 0, 3);
        const auto p = decode (w);
        EXPECT_EQ (text (p, 'm', "aux keyboard", 0), c.aux) << c.version;
        EXPECT_EQ (text (p, 'm', "pedal layer scene", 0), c.pedalScene) << c.version;
        // A field that is too new for the image's version looks just like a missing one: raw is -1
        // and the text empty.
        EXPECT_EQ (p.raw ('m', "organ aux keyboard layers", 0), c.version >= 310 ? 3 : -1) << c.version;
        // Fields without a minimum version read in every version.
        EXPECT_EQ (text (p, 'm', "split on/off", 0), "off") << c.version;
    }
}

TEST (Ns4Program, UnknownFieldsAndInstances)
{
    Ns4ImageWriter w;
    w.set ('o', "drawbar 1", 0, 5).set ('o', "drawbar 1", 1, 6).set ('m', "bank", 0, 2);
    const auto p = decode (w);
    EXPECT_EQ (text (p, 'o', "drawbar 1", 1), "6");
    EXPECT_EQ (text (p, 'm', "drawbar 1", 0), "");   // drawbars are organ fields
    EXPECT_EQ (text (p, 'o', "drawbar 1", 2), "");   // the organ has two layers
    EXPECT_EQ (text (p, 'o', "drawbar 1", -1), "");
    EXPECT_EQ (text (p, 'm', "bank", 1), "");        // program-wide fields have one instance
    EXPECT_EQ (text (p, 'm', "bank", 0), "C");
    EXPECT_EQ (p.raw ('x', "bank", 0), -1);
    EXPECT_EQ (p.raw ('m', "Bank", 0), -1);
    // A null or very long name must give -1 like any unknown one.
    EXPECT_EQ (ns4::fieldIndex ('m', nullptr), -1);
    EXPECT_EQ (ns4::fieldIndex ('m', std::string (400, 'a').c_str()), -1);
    // These pin positions in the field table. Adding, removing or moving a field before them
    // changes the numbers.
    EXPECT_EQ (ns4::fieldIndex ('y', "extern CC number 2"), 277);
    EXPECT_EQ (ns4::fieldIndex ('o', "layer on/off"), 70);
}

TEST (Ns4Program, QualifiersPickTheRow)
{
    // Piano layer B's "KB zones" takes the program-wide split switches (one instance).
    Ns4ImageWriter w;
    // Only the 2-3 switch is on, so the texts come from that switch's row, where raw 4 is 11oo and
    // raw 6 is oo11. Both piano layers read the same switch.
    w.set ('m', "KB zones 2-3 split point on/off", 0, 1);
    w.set ('p', "KB zones", 1, 4).set ('p', "KB zones", 0, 6);
    auto p = decode (w);
    EXPECT_EQ (text (p, 'p', "KB zones", 1), "11oo");
    EXPECT_EQ (text (p, 'p', "KB zones", 0), "oo11");

    // An organ layer's drawbars follow that layer's own model.
    w.set ('o', "organ model", 0, 2).set ('o', "organ model", 1, 0);
    // Both layers hold raw 6, so the different texts can come only from their models: 2 groups the
    // steps as 5+6+7+8, and 0 gives the plain number.
    w.set ('o', "drawbar 4", 0, 6).set ('o', "drawbar 4", 1, 6);
    p = decode (w);
    EXPECT_EQ (text (p, 'o', "drawbar 4", 0), "5+6+7+8");
    EXPECT_EQ (text (p, 'o', "drawbar 4", 1), "6");

    // A qualifier cut off by the end of the image counts as row 0.
    Ns4ImageWriter q;
    q.set ('y', "filter type", 2, 2).set ('y', "filter resonance / freq HP", 2, 64);
    EXPECT_EQ (text (decode (q), 'y', "filter resonance / freq HP", 2), "5.0");
}

// Checks single raw values against the text they must give, many of them at the edges of a range,
// at its turning points or at values with no text of their own. Such values can fall back to not
// decoded or to the number itself: a split point of 11 is not decoded, and a rotary output of 7
// reads 7.
TEST (Ns4Program, ValueTextAnchors)
{
    struct Case
    {
        char section;
        const char* name;
        int instance;
        // Signed fields wrap at half their range. Pitch coarse has 6 bits, so 31 is +31, 32 is -32
        // and 52 is 52 minus 64, or -12. Transpose has 4 bits, so 8 is -8 and 15 is -1.
        std::uint64_t raw;
        // Fields set beside the tested one, because the same raw value can read differently:
        // filter resonance 64 is 5.0 under filter type 5 and a bare 64 under type 6, while type 3
        // turns the field into a frequency, with 60 as 440 Hz. An empty list leaves the qualifiers
        // unset.
        std::vector<Setting> qualifiers;
        const char* text;
    };
    // Some anchors can be worked out. On the 0 to 10 scale, 2 times 10 over 127 is 0.157 but reads
    // 0.1, so the last digit is cut, not rounded. Location 10 is 1 times 8 plus 2, and counting
    // both from 1 gives the digits 2 and 3, or 23. The LFO amount changes unit between raw 91, 91
    // cent, and raw 92, 1.0 semi.
    const std::vector<Case> cases = {
        // levels
        { 'o', "volume", 0, 1, {}, "-84.2 dB" },
        { 'p', "volume", 1, 64, {}, "-11.9 dB" },
        { 'y', "volume", 2, 127, {}, "0.0 dB" },
        { 'y', "volume", 0, 126, {}, "-0.1 dB" },
        { 'o', "volume", 1, 0, {}, "volume off" },
        // the 0..10 scale
        { 'y', "glide", 0, 0, {}, "0.0" },
        { 'y', "glide", 0, 1, {}, "0.0" },
        { 'm', "rotary spkr drive", 0, 2, {}, "0.1" },
        { 'p', "FX reverb amount", 1, 64, {}, "5.0" },
        { 'm', "organ FX delay mix", 0, 127, {}, "10.0" },
        // switches and two-value fields
        { 'p', "FX comp on/off", 0, 1, {}, "on" },
        { 'y', "layer on/off (scene II)", 2, 0, {}, "off" },
        { 'm', "organ section on/off (layer scene II)", 0, 1, {}, "on" },
        { 'y', "extern swell pedal", 1, 1, {}, "on" },
        { 'm', "which layer scene is active", 0, 1, {}, "II" },
        { 'm', "rotary spkr slow/fast", 0, 0, {}, "slow" },
        { 'y', "FX comp response", 0, 1, {}, "fast" },
        { 'p', "FX delay normal/analog", 0, 1, {}, "analog" },
        { 'y', "samples/analog", 1, 0, {}, "samples" },
        { 'y', "KB hold", 0, 1, {}, "include" },
        { 'm', "organ rotary type", 0, 0, {}, "Ambient" },
        // counted texts
        { 'y', "pitch coarse", 0, 7, {}, "+ 7 semi" },
        { 'y', "pitch coarse", 0, 52, {}, "-12 semi" },
        { 'y', "pitch coarse", 0, 31, {}, "+31 semi" },
        { 'y', "pitch coarse", 0, 32, {}, "-32 semi" },
        { 'y', "pitch coarse", 0, 63, {}, "- 1 semi" },
        { 'y', "pitch fine", 1, 64, {}, "-64 cent" },
        { 'y', "pitch fine", 1, 63, {}, "+63 cent" },
        { 'm', "location in bank", 0, 0, {}, "11" },
        { 'm', "location in bank", 0, 63, {}, "88" },
        { 'm', "location in bank", 0, 10, {}, "23" },
        { 'm', "bank", 0, 7, {}, "H" },
        { 'p', "piano model slot", 0, 19, {}, "slot  20/20" },
        { 'p', "piano model slot", 0, 0, {}, "slot   1/20" },
        { 'p', "piano model slot", 0, 31, {}, "slot  32/20" },
        { 'y', "arp pattern length", 0, 15, {}, "17" },
        { 'y', "vibrato amount", 0, 63, {}, "12.6" },
        { 'y', "vibrato delay", 0, 0, {}, "0.1 sec" },
        { 'm', "program transpose amount", 0, 7, {}, "7 semitones" },
        { 'm', "program transpose amount", 0, 8, {}, "-8 semitones" },
        { 'm', "program transpose amount", 0, 15, {}, "-1 semitones" },
        { 'o', "octave shift", 0, 2, {}, "+2" },
        { 'p', "octave shift", 1, 3, {}, "not decoded" },
        { 'y', "octave shift", 2, 14, {}, "-2" },
        // enumerations
        { 'm', "KB zones 2-3 split point", 0, 10, {}, "C7" },
        { 'm', "KB zones 1-2 split point", 0, 11, {}, "not decoded" },
        { 'm', "KB zones 3-4 split point Xfade", 0, 2, {}, "+/- 12 semitones" },
        { 'm', "rotary spkr stop position", 0, 6, {}, "Back Center" },
        { 'o', "organ model", 1, 5, {}, "B3 BASS" },
        { 'p', "piano type", 0, 3, {}, "Clav" },
        { 'p', "touch", 0, 1, {}, "med" },
        { 'y', "sample options", 0, 2, {}, "NO DYN & FAST ATK" },
        { 'y', "pstick rng", 0, 9, {}, "+2 / -24" },
        { 'y', "vibrato mode", 0, 4, {}, "A.T." },
        { 'y', "voice priority", 0, 0, {}, "no priority" },
        { 'y', "arp direction", 0, 2, {}, "UP/DOWN" },
        { 'y', "analog type (knob 1)", 0, 3, {}, "4 (WAVE)" },
        { 'y', "LFO shape", 0, 4, {}, "S/H" },
        { 'y', "filter type", 0, 3, {}, "LPHP" },
        { 'y', "filter track", 0, 3, {}, "3/3" },
        { 'm', "master clock keyboard sync", 0, 3, {}, "3" },
        { 'y', "extern keyboard velocity", 0, 1, {}, "Medium" },
        { 'm', "rotary output (per-program routing)", 0, 5, {}, "Auto" },
        { 'm', "rotary output (per-program routing)", 0, 7, {}, "7" },
        { 'm', "piano B output (per-program routing)", 0, 4, {}, "same as piano A" },
        { 'm', "synth C output (per-program routing)", 0, 4, {}, "same as synth B" },
        { 'm', "synth aux keyboard layers", 0, 6, {}, "-BC" },
        { 'm', "piano aux keyboard layers", 0, 2, {}, "-B" },
        { 'm', "organ vib/chorus type", 0, 0x7F, {}, "B3->not decoded; VOX->not decoded; FARF->C3; PIPE->C1" },
        { 'm', "organ vib/chorus type", 0, 0, {}, "B3->V1; VOX->V1; FARF->V1; PIPE->C1" },
        { 'm', "organ vib/chorus type", 0, 0x56, {}, "B3->C3; VOX->V2; FARF->C2; PIPE->C1" },
        // rows
        { 'o', "KB zones", 0, 4, { { 'm', "KB zones 2-3 split point on/off", 0, 1 } }, "11oo" },
        { 'o', "KB zones", 0, 5, { { 'm', "KB zones 2-3 split point on/off", 0, 1 } }, "1111" },
        { 'o', "KB zones", 0, 6, { { 'm', "KB zones 2-3 split point on/off", 0, 1 } }, "oo11" },
        { 'o', "KB zones", 0, 13, { { 'm', "KB zones 2-3 split point on/off", 0, 1 } }, "13" },
        { 'y', "KB zones", 2, 9, { { 'm', "KB zones 1-2 split point on/off", 0, 1 }, { 'm', "KB zones 3-4 split point on/off", 0, 1 } }, "o11o" },
        { 'y', "KB zones", 1, 3, { { 'm', "KB zones 1-2 split point on/off", 0, 1 }, { 'm', "KB zones 2-3 split point on/off", 0, 1 }, { 'm', "KB zones 3-4 split point on/off", 0, 1 } }, "o11o" },
        { 'o', "drawbar 4", 0, 6, { { 'o', "organ model", 0, 2 } }, "5+6+7+8" },
        { 'o', "drawbar 4", 0, 3, { { 'o', "organ model", 0, 2 } }, "1+2+3+4" },
        { 'o', "drawbar 4", 0, 9, { { 'o', "organ model", 0, 2 } }, "9" },
        { 'o', "drawbar 4", 0, 6, {}, "6" },
        { 'o', "drawbar 9", 1, 4, { { 'o', "organ model", 1, 1 } }, "4+5" },
        { 'o', "drawbar 9", 1, 5, { { 'o', "organ model", 1, 1 } }, "5" },
        { 'o', "drawbar 8", 1, 4, { { 'o', "organ model", 1, 1 } }, "4" },
        { 'p', "timbre", 0, 5, { { 'p', "piano type", 0, 3 } }, "SOFT+BRIGHT" },
        { 'p', "timbre", 0, 7, { { 'p', "piano type", 0, 3 } }, "SOFT+MID+BRIGHT" },
        { 'p', "timbre", 1, 4, { { 'p', "piano type", 1, 2 } }, "DYNO1" },
        { 'p', "timbre", 1, 4, { { 'p', "piano type", 1, 0 } }, "off" },
        { 'p', "timbre", 1, 5, { { 'p', "piano type", 1, 7 } }, "5" },
        { 'y', "analog cat (knob 2)", 0, 5, {}, "6 (MULTI)" },
        { 'y', "analog cat (knob 2)", 0, 7, { { 'y', "analog type (knob 1)", 0, 1 } }, "H" },
        { 'y', "analog cat (knob 2)", 0, 5, { { 'y', "analog type (knob 1)", 0, 3 } }, "6 (not decoded)" },
        { 'y', "analog wave/partial (knob 3)", 0, 6, {}, "7 (Pure White Noise)" },
        { 'y', "analog wave/partial (knob 3)", 0, 7, {}, "8" },
        { 'y', "analog wave/partial (knob 3)", 1, 0, { { 'y', "analog cat (knob 2)", 1, 4 } }, "1 (Shape Sine Saw)" },
        { 'y', "analog wave/partial (knob 3)", 1, 1, { { 'y', "analog cat (knob 2)", 1, 6 } }, "2 (Super Square)" },
        { 'y', "analog wave/partial (knob 3)", 2, 2, { { 'y', "analog cat (knob 2)", 2, 7 } }, "3 (Bell)" },
        { 'y', "analog wave/partial (knob 3)", 2, 2, { { 'y', "analog cat (knob 2)", 2, 2 } }, "3 (Sync Saw)" },
        { 'y', "LFO mod amt", 0, 0, { { 'y', "LFO target", 0, 2 } }, "0 cent" },
        { 'y', "LFO mod amt", 0, 91, { { 'y', "LFO target", 0, 2 } }, "91 cent" },
        { 'y', "LFO mod amt", 0, 92, { { 'y', "LFO target", 0, 2 } }, "1.0 semi" },
        { 'y', "LFO mod amt", 0, 93, { { 'y', "LFO target", 0, 2 } }, "1.1 semi" },
        { 'y', "LFO mod amt", 0, 127, { { 'y', "LFO target", 0, 2 } }, "48.0 semi" },
        { 'y', "LFO mod amt", 0, 64, { { 'y', "LFO target", 0, 3 } }, "5.0" },
        { 'y', "filter resonance / freq HP", 1, 60, { { 'y', "filter type", 1, 3 } }, "440 Hz" },
        { 'y', "filter resonance / freq HP", 1, 64, { { 'y', "filter type", 1, 5 } }, "5.0" },
        { 'y', "filter resonance / freq HP", 1, 64, { { 'y', "filter type", 1, 6 } }, "64" },
        { 'y', "arp rate/time", 0, 0, {}, "16 bpm" },
        { 'y', "arp rate/time", 0, 1, {}, "N.A." },
        { 'y', "arp rate/time", 0, 2, {}, "18 bpm" },
        { 'y', "arp rate/time", 0, 3, {}, "20 bpm" },
        { 'y', "arp rate/time", 0, 4, {}, "24 bpm" },
        { 'y', "arp rate/time", 0, 122, {}, "990 bpm" },
        { 'y', "arp rate/time", 0, 123, {}, "Fast1" },
        { 'y', "arp rate/time", 0, 127, {}, "Fast5" },
        { 'y', "arp rate/time", 0, 0, { { 'y', "arp MST CLK on/off", 0, 1 } }, "1/2" },
        { 'y', "arp rate/time", 0, 127, { { 'y', "arp MST CLK on/off", 0, 1 } }, "1/32" },
        { 'y', "LFO rate/time", 0, 0, {}, "0.03 Hz" },
        { 'y', "LFO rate/time", 0, 127, {}, "523 Hz" },
        { 'y', "LFO rate/time", 0, 127, { { 'y', "LFO mst clk on/off", 0, 1 } }, "1/64" },
        { 'p', "FX mod 1 rate", 0, 0, { { 'p', "FX mod 1 MST CLK on/off", 0, 1 } }, "4/1" },
        { 'p', "FX mod 1 rate", 0, 127, { { 'p', "FX mod 1 MST CLK on/off", 0, 1 } }, "1/32" },
        { 'p', "FX mod 1 rate", 0, 127, {}, "10.0" },
        { 'm', "organ FX delay tempo", 0, 0, {}, "1.50 sec (40 bpm)" },
        { 'm', "organ FX delay tempo", 0, 0, { { 'm', "organ FX delay tempo MST CLK on/off", 0, 1 } }, "1/2" },
        { 'y', "FX delay tempo", 1, 127, { { 'y', "FX delay tempo MST CLK on/off", 1, 1 } }, "1/64" },
        // measured tables: the stated bounds and anchors
        { 'y', "filter freq", 0, 0, {}, "14 Hz" },
        { 'y', "filter freq", 0, 36, {}, "110 Hz" },
        { 'y', "filter freq", 0, 48, {}, "220 Hz" },
        { 'y', "filter freq", 0, 60, {}, "440 Hz" },
        { 'y', "filter freq", 0, 72, {}, "880 Hz" },
        { 'y', "filter freq", 0, 75, {}, "1 kHz" },
        { 'y', "filter freq", 0, 86, {}, "2.0 kHz" },
        { 'y', "filter freq", 0, 114, {}, "10 kHz" },
        { 'y', "filter freq", 0, 127, {}, "32 kHz" },
        { 'y', "vibrato rate", 0, 0, {}, "2.0 Hz" },
        { 'y', "vibrato rate", 0, 127, {}, "8.0 Hz" },
        { 'y', "amp env attack", 0, 0, {}, "0.5 ms" },
        { 'y', "amp env attack", 0, 127, {}, "45 s" },
        { 'y', "filter env decay", 1, 0, {}, "3.0 ms" },
        { 'y', "osc env decay", 2, 127, {}, "inf" },
        { 'y', "amp env release", 0, 127, {}, "45 s" },
        { 'y', "amp env release", 0, 0, {}, "3.0 ms" },
        { 'y', "osc env amt", 0, 0, {}, "0.0" },
        { 'y', "osc env amt", 0, 60, {}, "10.0" },
        { 'y', "osc env amt", 0, 64, {}, "-10.0" },
        { 'y', "osc env amt", 0, 127, {}, "-0.2" },
        { 'y', "pan", 0, 0, {}, "0.0" },
        { 'y', "pan", 0, 1, {}, "R  0.3" },
        { 'y', "pan", 0, 31, {}, "R 10.3" },
        { 'y', "pan", 0, 32, {}, "L 10.7" },
        { 'y', "pan", 0, 63, {}, "L  0.3" },
        // effects
        { 'y', "FX amp sim/EQ bass", 0, 63, {}, "+15.8 dB" },
        { 'y', "FX amp sim/EQ bass", 0, 64, {}, "-16.0 dB" },
        { 'p', "FX amp sim/EQ treb", 0, 127, {}, "-0.2 dB" },
        { 'p', "FX amp sim/EQ treb", 0, 0, {}, "+0.0 dB" },
        { 'm', "organ FX amp sim/EQ freq", 0, 0, {}, "200 Hz" },
        { 'm', "organ FX amp sim/EQ freq", 0, 127, {}, "8.0 kHz" },
        { 'm', "organ FX amp sim/EQ mid", 0, 20, {}, "+5.0 dB" },
        { 'm', "organ FX reverb dark/bright", 0, 2, {}, "BRIGHT" },
    };
    for (const auto& c : cases)
    {
        Ns4ImageWriter w;
        for (const auto& q : c.qualifiers)
            w.set (q.section, q.name, q.instance, q.raw);
        w.set (c.section, c.name, c.instance, c.raw);
        EXPECT_EQ (text (decode (w), c.section, c.name, c.instance), c.text)
            << c.section << ":" << c.name << " #" << c.instance << " raw " << c.raw;
    }
}

TEST (Ns4Program, EffectTextsTheImportReliesOn)
{
    // Every mode text appears, also with " variation", and the filter modes turn the
    // EQ mid into a resonance without "dB".
    const auto textsOf = [] (char s, const char* name, std::vector<Setting> q = {})
    {
        // Holds the text of each raw value at the index of that value, repeats included. The
        // lookups below depend on this, since indexOf gives back a raw value and delay[127] is the
        // text of raw 127.
        juce::StringArray all;
        const auto width = Ns4ImageWriter::range (s, name, 0).last - Ns4ImageWriter::range (s, name, 0).first + 1;
        for (std::uint64_t v = 0; v < (std::uint64_t { 1 } << width); ++v)
        {
            Ns4ImageWriter w;
            for (const auto& x : q)
                w.set (x.section, x.name, x.instance, x.raw);
            w.set (s, name, 0, v);
            all.add (decode (w).text (s, name, 0));
        }
        return all;
    };
    // contains compares whole strings, so TREM is not satisfied by TREM variation and each form
    // must exist on its own.
    const auto mod1 = textsOf ('p', "FX mod 1 mode");
    for (auto* t : { "A-PAN", "TREM", "RM", "A-WAH", "WAH", "PUMP", "TREM variation", "PUMP variation", "not decoded" })
        EXPECT_TRUE (mod1.contains (t)) << t;
    const auto mod2 = textsOf ('y', "FX mod 2 mode");
    for (auto* t : { "PHAS", "FLANG", "CHOR", "VIBE", "ENS", "SPIN", "ENS variation" })
        EXPECT_TRUE (mod2.contains (t)) << t;
    const auto amp = textsOf ('m', "organ FX amp sim/EQ mode");
    for (auto* t : { "off", "TWIN", "JC", "SMALL", "SMALL variation", "TO ROTARY", "LP FILTER", "HP FILTER" })
        EXPECT_TRUE (amp.contains (t)) << t;
    const auto reverb = textsOf ('y', "FX reverb type");
    for (auto* t : { "SPRING", "BOOTH", "ROOM", "VAVOV", "HALL", "CATH", "BOOTH variation" })
        EXPECT_TRUE (reverb.contains (t)) << t;

    // The index of the text is the raw mode, so it can be written back as the qualifier for the
    // mid field.
    const int lp = amp.indexOf ("LP FILTER");
    for (const auto& t : textsOf ('m', "organ FX amp sim/EQ mid", { { 'm', "organ FX amp sim/EQ mode", 0, (std::uint64_t) lp } }))
    {
        EXPECT_TRUE (t.endsWith ("flt res")) << t;
        EXPECT_FALSE (t.containsIgnoreCase ("dB")) << t;
    }

    // The delay's free row runs from 1.50 s through 1.00 s and 952 ms down to 20 ms.
    const auto delay = textsOf ('m', "organ FX delay tempo");
    EXPECT_EQ (delay[0], "1.50 sec (40 bpm)");
    EXPECT_TRUE (delay.contains ("1.00 sec (60 bpm)"));
    // Both lookups return the first match, so this also requires that 1.00 sec covers a single raw
    // value before the text changes. The beats fit the times: 60000 over 952 is about 63.
    EXPECT_EQ (delay.indexOf ("952 ms (63 bpm)"), delay.indexOf ("1.00 sec (60 bpm)") + 1);
    EXPECT_EQ (delay[127], "20 ms (750 x4 bpm)");

    // The divisions come in their listed order, each over a run of raw values.
    const auto runsOf = [] (const juce::StringArray& texts)
    {
        juce::StringArray out;
        // Only a text equal to the one before it is dropped, so 1/2 1/2 1/2T becomes 1/2 1/2T. A
        // division that came back later would appear twice and fail the comparison.
        for (const auto& t : texts)
            if (out.isEmpty() || out[out.size() - 1] != t)
                out.add (t);
        return out;
    };
    // The whole list is compared at once, so a missing, extra or swapped division fails. The
    // ranges differ: this rate starts at 4/1 and ends at 1/32, the arpeggio starts at 1/2, and the
    // LFO goes on to 1/64.
    EXPECT_EQ (runsOf (textsOf ('m', "organ FX mod 1 rate", { { 'm', "organ FX mod 1 MST CLK on/off", 0, 1 } })).joinIntoString (" "),
               "4/1 4/1T 2/1 2/1T 1/1 1/1T 1/2 1/2T 1/4 1/4T 1/8 1/8T 1/16 1/16T 1/32");
    EXPECT_EQ (runsOf (textsOf ('y', "arp rate/time", { { 'y', "arp MST CLK on/off", 0, 1 } })).joinIntoString (" "),
               "1/2 1/2T 1/4 1/4T 1/8 1/8T 1/16 1/16T 1/32");
    EXPECT_EQ (runsOf (textsOf ('y', "LFO rate/time", { { 'y', "LFO mst clk on/off", 0, 1 } })).joinIntoString (" "),
               "4/1 4/1T 2/1 2/1T 1/1 1/1T 1/2 1/2T 1/4 1/4T 1/8 1/8T 1/16 1/16T 1/32 1/32T 1/64");
    // The delay mixes in D and S divisions, so it has its own order. Only the first four and last
    // two are checked.
    const auto divisions = runsOf (textsOf ('p', "FX delay tempo", { { 'p', "FX delay tempo MST CLK on/off", 0, 1 } }));
    EXPECT_EQ (divisions[0], "1/2");
    EXPECT_EQ (divisions[1], "1/4D");
    EXPECT_EQ (divisions[2], "1/2T");
    EXPECT_EQ (divisions[3], "1/4S");
    EXPECT_EQ (divisions[divisions.size() - 2], "1/32T");
    EXPECT_EQ (divisions[divisions.size() - 1], "1/64");

    // Rising tables rise.
    const auto freq = textsOf ('y', "filter freq");
    for (int v = 1; v < 128; ++v)
    {
        // Brings both texts to Hz, since leadingNumber drops the unit: 1.1 kHz gives 1.1 and then
        // 1100. Equal neighbours pass, as does a drop of less than 60 Hz.
        const auto hz = [] (const juce::String& t) { return ns4::leadingNumber (t) * (t.containsIgnoreCase ("kHz") ? 1000 : 1); };
        EXPECT_GT (hz (freq[v]), hz (freq[v - 1]) - 60.0) << v; // whole kHz steps round
    }
    const auto arp = textsOf ('y', "arp rate/time");
    // One raw value is expected to read N.A without the final dot, while raw 1 reads N.A. with it.
    // Code that looks for these texts must allow for both.
    int withoutDot = 0;
    for (const auto& t : arp)
        withoutDot += t == "N.A" ? 1 : 0;
    EXPECT_EQ (withoutDot, 1);
    // The index is above 0 because raw 0 is 16 bpm. A missing text would give -1 and fail too.
    EXPECT_GT (arp.indexOf ("N.A."), 0);
}

// leadingNumber takes the longest number at the start of a text and gives 0 when there is none.
// Spaces before it are skipped, but a space after the sign ends the attempt, so - 1 semi gives 0.
// An exponent counts only with digits after it: 1e3 is 1000, while 2e is 2. Words such as inf are
// not numbers here.
TEST (Ns4Program, NumbersAtTheStartOfTexts)
{
    struct Case
    {
        const char* text;
        double number;
    };
    const Case cases[] = {
        { "-84.2 dB", -84.2 }, { "1.1 kHz", 1.1 }, { "16 bpm", 16.0 }, { "volume off", 0.0 },
        { "0.0 dB", 0.0 }, { "1.50 sec (40 bpm)", 1.5 }, { "inf", 0.0 }, { "+1", 1.0 },
        { "  7.5  ", 7.5 }, { ".5", 0.5 }, { "5.", 5.0 }, { "-", 0.0 }, { "+inf", 0.0 },
        { "1e3 Hz", 1000.0 }, { "2e", 2.0 }, { "3e+x", 3.0 }, { "R 10.3", 0.0 }, { "", 0.0 },
        { "- 1 semi", 0.0 }, { "1/8T", 1.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (ns4::leadingNumber (c.text), c.number) << c.text;

    Ns4ImageWriter w;
    w.set ('o', "volume", 0, 1).set ('y', "filter freq", 0, 76);
    const auto p = decode (w);
    EXPECT_DOUBLE_EQ (p.number ('o', "volume", 0), -84.2);
    // The unit is not part of the number: raw 76 reads 1.1 kHz and gives 1.1, not 1100.
    EXPECT_DOUBLE_EQ (p.number ('y', "filter freq", 0), 1.1);
    EXPECT_DOUBLE_EQ (p.number ('o', "volume", 1), 0.0); // raw 0 reads "volume off"
}
