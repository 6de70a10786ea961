// The structure of the generated NS4 tables: widths, shared bits, morph records, counts.
#include <gtest/gtest.h>

#include "ns4/Ns4Tables.h"
#include "support/Ns4ImageWriter.h"

#include <set>
#include <string>
#include <vector>

namespace
{
// Bit ranges are inclusive at both ends, hence the added one: bits 1394 to 1400 are 7 bits. Only
// instance 0 is measured, so this stands for the whole field only while its other instances have
// the same width, which the first test checks.
int width (const ns4gen::FieldSpec& f)
{
    return f.lastBit[0] - f.firstBit[0] + 1;
}

// Section 'm' exists once and 'y' three times; any other section letter falls through to two.
int expectedInstances (char section)
{
    return section == 'm' ? 1 : section == 'y' ? 3 : 2;
}
} // namespace

TEST (Ns4Tables, FieldsHaveConsistentWidthsInstancesAndTables)
{
    int withTexts = 0;
    size_t entries = 0;
    std::set<std::string> keys;
    for (int i = 0; i < ns4gen::fieldCount; ++i)
    {
        const auto& f = ns4gen::fields[i];
        SCOPED_TRACE (std::string (1, f.section) + ":" + f.name);
        // The section letter is part of the key because one name may occur in several sections, as
        // "layer on/off" does.
        EXPECT_TRUE (keys.insert (std::string (1, f.section) + ":" + f.name).second) << "duplicate key";
        EXPECT_EQ (f.instances, expectedInstances (f.section));
        const int w = width (f);
        EXPECT_GE (w, 1);
        EXPECT_LE (w, 32);
        // The bit arrays have three slots whatever the section. Slots past the instance count must
        // hold -1 at both ends, so an 'm' field uses slot 0 and leaves slots 1 and 2 at -1.
        for (int k = 0; k < 3; ++k)
        {
            if (k < f.instances)
                EXPECT_EQ (f.lastBit[k] - f.firstBit[k] + 1, w);
            else
                EXPECT_TRUE (f.firstBit[k] == -1 && f.lastBit[k] == -1);
        }
        int qualifierBits = 0;
        bool unusedSeen = false;
        // Qualifiers are indices into the field list, and a negative one marks an unused slot.
        // Used slots must come first, so a reader may stop at the first negative one.
        for (const int q : f.qualifiers)
        {
            if (q < 0)
            {
                unusedSeen = true;
                continue;
            }
            EXPECT_FALSE (unusedSeen) << "used qualifier after an unused slot";
            // An assertion, not an expectation, because the next line indexes the field list with
            // this number.
            ASSERT_LT (q, ns4gen::fieldCount);
            qualifierBits += width (ns4gen::fields[q]);
        }
        // A negative table index means the field has no texts; such fields make up the 23 counted
        // at the end.
        if (f.table < 0)
            continue;
        ++withTexts;
        ASSERT_LT (f.table, ns4gen::tableCount);
        const auto& table = ns4gen::tables[f.table];
        // A table has one entry for each combination of the field's own value and its qualifiers'
        // values, so the widths add up in the exponent. A 7-bit field with one 1-bit qualifier
        // needs 2^8 = 256 entries.
        EXPECT_EQ (table.size(), size_t { 1 } << (w + qualifierBits));
        entries += table.size();
        for (const auto s : table)
        {
            // The last string is a null end mark, checked below, so an entry must stay one short
            // of the count.
            ASSERT_LT ((int) s, ns4gen::stringCount - 1);
            ASSERT_NE (ns4gen::strings[s], nullptr);
        }
    }
    // Exact totals catch a field or table that was lost or added even when each remaining record
    // is consistent: 255 with texts and 23 without make 278 fields.
    EXPECT_EQ (withTexts, 255);
    EXPECT_EQ (ns4gen::fieldCount - withTexts, 23);
    EXPECT_EQ (entries, 21560u);
    EXPECT_EQ (ns4gen::strings[ns4gen::stringCount - 1], nullptr);

    std::set<int> tablesUsed;
    for (const auto& f : ns4gen::fields)
        if (f.table >= 0)
            EXPECT_TRUE (tablesUsed.insert (f.table).second) << "table shared by two fields";
}

TEST (Ns4Tables, NoTwoFieldsOrMorphAmountsShareABit)
{
    // One owner name per bit for 1024 bytes, 8192 bits; an empty name means the bit is still free.
    std::vector<std::string> owner (8 * 1024);
    const auto claim = [&] (int first, int last, const std::string& who)
    {
        for (int b = first; b <= last; ++b)
        {
            // Inside the lambda a failed assertion ends only this claim; the loops below go on
            // with the next range.
            ASSERT_TRUE (b >= 0 && b < (int) owner.size());
            EXPECT_TRUE (owner[(size_t) b].empty()) << "bit " << b << " of " << who << " also belongs to " << owner[(size_t) b];
            owner[(size_t) b] = who;
        }
    };
    for (const auto& f : ns4gen::fields)
        for (int k = 0; k < f.instances; ++k)
            claim (f.firstBit[k], f.lastBit[k], std::string (1, f.section) + ":" + f.name + "#" + std::to_string (k));
    for (const auto& m : ns4gen::morphs)
    {
        const auto& f = ns4gen::fields[m.field];
        for (int k = 0; k < m.instances; ++k)
        {
            const auto who = std::string ("morph ") + std::to_string (m.source) + " of " + f.name + "#" + std::to_string (k);
            claim (m.morphFirst[k], m.morphLast[k], who);
            // A morphed value that runs past the field's own bits owns the extra bits.
            if (m.source == 0 && m.valueLast[k] > f.lastBit[k])
                claim (f.lastBit[k] + 1, m.valueLast[k], who + " value");
        }
    }
}

TEST (Ns4Tables, MorphRecordsFollowTheirValues)
{
    std::set<int> morphed;
    int previousField = -1;
    for (int r = 0; r < ns4gen::morphCount; ++r)
    {
        const auto& m = ns4gen::morphs[r];
        const auto& f = ns4gen::fields[m.field];
        SCOPED_TRACE (f.name);
        // Records cycle through sources 0, 1 and 2, so the order check below looks only at the
        // first record of each group. Starting from -1 lets field 0 pass.
        EXPECT_EQ (m.source, r % 3);
        if (m.source == 0)
        {
            EXPECT_GT (m.field, previousField) << "records in field order";
            previousField = m.field;
        }
        morphed.insert (m.field);
        EXPECT_EQ (m.instances, f.instances);
        EXPECT_EQ (m.minVersion, 0);
        EXPECT_TRUE (testsupport::Ns4ImageWriter::morphable (f.section, f.name));
        for (int k = 0; k < m.instances; ++k)
        {
            // This is the width of the morphed value, which can be larger than the field's own
            // width.
            const int w = m.valueLast[k] - m.valueFirst[k] + 1;
            EXPECT_EQ (m.valueFirst[k], f.firstBit[k]);
            // Each amount is one bit wider than the value, and the three follow it without gaps.
            // For a 7-bit value at 1394 to 1400 they take 1401 to 1408, 1409 to 1416 and 1417 to
            // 1424.
            EXPECT_EQ (m.morphFirst[k], m.valueLast[k] + 1 + m.source * (w + 1));
            EXPECT_EQ (m.morphLast[k] - m.morphFirst[k], w);
        }
    }
    EXPECT_EQ (morphed.size(), 53u);

    // The example of the layout: mod 1 rate's value and its three amounts.
    const auto& wheel = ns4gen::morphs[0];
    EXPECT_STREQ (ns4gen::fields[wheel.field].name, "organ FX mod 1 rate");
    EXPECT_EQ (wheel.valueFirst[0], 1394);
    EXPECT_EQ (wheel.valueLast[0], 1400);
    EXPECT_EQ (wheel.morphFirst[0], 1401);
    EXPECT_EQ (ns4gen::morphs[1].morphFirst[0], 1409);
    EXPECT_EQ (ns4gen::morphs[2].morphLast[0], 1424);
}

TEST (Ns4Tables, LayoutAgreesWithTheTestWritersCopy)
{
    const auto all = testsupport::Ns4ImageWriter::allFields();
    // The loop indexes both lists with the same number, so they must agree in length and also in
    // order.
    ASSERT_EQ ((int) all.size(), ns4gen::fieldCount);
    for (int i = 0; i < ns4gen::fieldCount; ++i)
    {
        const auto& f = ns4gen::fields[i];
        ASSERT_EQ (all[(size_t) i].first, f.section) << i;
        ASSERT_EQ (all[(size_t) i].second, f.name) << i;
        ASSERT_EQ (testsupport::Ns4ImageWriter::instances (f.section, f.name), f.instances) << f.name;
        for (int k = 0; k < f.instances; ++k)
        {
            // Ranges are asked for only after the instance counts have been found equal, so no
            // instance is requested that the writer doesn't have.
            const auto r = testsupport::Ns4ImageWriter::range (f.section, f.name, k);
            EXPECT_EQ (r.first, f.firstBit[k]) << f.name;
            EXPECT_EQ (r.last, f.lastBit[k]) << f.name;
        }
    }
}

TEST (Ns4Tables, SoundNameTablesAreSortedAndComplete)
{
    // Equal neighbours fail too, so passing means the ids are unique as well as sorted.
    const auto ascending = [] (const ns4gen::SoundName* names, int count)
    {
        for (int i = 1; i < count; ++i)
            if (names[i - 1].id >= names[i].id)
                return false;
        return true;
    };
    EXPECT_TRUE (ascending (ns4gen::pianoNames, ns4gen::pianoNameCount));
    EXPECT_TRUE (ascending (ns4gen::sampleNames, ns4gen::sampleNameCount));
    EXPECT_EQ (ns4gen::pianoNames[0].id, 17138523u);
    EXPECT_STREQ (ns4gen::pianoNames[ns4gen::pianoNameCount - 1].name, "Soft Grand XL");
    EXPECT_STREQ (ns4gen::sampleNames[0].name, "Harjedalspipa_ST 4.1");
    // This id is above 2147483647, so ids need an unsigned 32-bit type to sort last here.
    EXPECT_EQ (ns4gen::sampleNames[ns4gen::sampleNameCount - 1].id, 4288907252u);
    EXPECT_STREQ (ns4gen::sampleCategories[0], "Accordion/Harm");
    EXPECT_STREQ (ns4gen::sampleCategories[25], "Undefined");
}
