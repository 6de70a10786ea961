// The host parameters: order, ids, names, kinds, ranges, defaults, steps.
#include <gtest/gtest.h>

#include "processor/GoldenParameterTable.h"
#include "processor/ParameterTreeHost.h"
#include "processor/Parameters.h"

#include <set>

namespace
{
// One line of the golden table. Most cells stay text because their meaning depends on the kind: a
// float's range holds start, end, interval and skew, an int's is read for start and end, and a
// switch's default is "on" or something else where other kinds have a number. A parameter without
// choices has "-" in the last cell.
struct GoldenRow
{
    int index = -1;
    juce::String id, name, kind, range, defaultValue, defaultText, choices;
};

// Turns the table text into rows, in the order of its lines. A malformed line is reported and left
// out, so the row count checked by the caller comes up short as well.
std::vector<GoldenRow> goldenRows()
{
    std::vector<GoldenRow> rows;
    for (const auto& line : juce::StringArray::fromLines (goldenParameterTable))
    {
        // A blank line holds no row and would otherwise fail the check for eight cells.
        if (line.trim().isEmpty())
            continue;

        juce::StringArray cells;
        // The bar is the one separator and no quote characters are recognised, so quotes in a cell
        // are plain text. Empty cells are kept, which holds the later ones in their places.
        cells.addTokens (line, "|", "");
        // Lets the columns be padded for reading; the cells are later compared exactly, where a
        // stray blank would count as a difference.
        cells.trim();
        if (cells.size() != 8)
        {
            // A non-fatal report, as the fatal assertions of the test framework need a function
            // that returns void.
            ADD_FAILURE() << "malformed golden row: " << line;
            continue;
        }

        GoldenRow row;
        row.index = cells[0].getIntValue();
        row.id = cells[1];
        row.name = cells[2];
        row.kind = cells[3];
        row.range = cells[4];
        row.defaultValue = cells[5];
        row.defaultText = cells[6];
        row.choices = cells[7];
        rows.push_back (row);
    }
    return rows;
}

// Names the kind in the words of the golden table. Casting the address gives null on a mismatch
// instead of throwing, so the tests can be tried one after another; "other" catches a parameter
// class the table does not know.
juce::String kindOf (juce::RangedAudioParameter& p)
{
    if (dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr)   return "switch";
    if (dynamic_cast<juce::AudioParameterFloat*> (&p) != nullptr)  return "float";
    if (dynamic_cast<juce::AudioParameterChoice*> (&p) != nullptr) return "choice";
    if (dynamic_cast<juce::AudioParameterInt*> (&p) != nullptr)    return "int";
    return "other";
}

// Compares a float of the range with a double from the table, relative to the expected size but
// not finer than 1e-6: an end of 20000 may differ by 0.02, a start of 0.0005 by 0.000001.
void expectNear (float actual, double expected, const juce::String& what)
{
    EXPECT_NEAR (actual, expected, 1e-6 * std::max (1.0, std::abs (expected))) << what;
}
}

// The whole host order: every index, id, display name, kind, range, default, the
// default's text and every choice list in stored order.
TEST (Parameters, TreeMatchesGoldenTable)
{
    ParameterTreeHost host;
    const auto golden = goldenRows();
    // Both counts must hold before the loop, which uses the rows to index the tree. A row dropped
    // as malformed also stops the test here.
    ASSERT_EQ (golden.size(), 378u);
    ASSERT_EQ (host.getParameters().size(), 378);

    for (size_t i = 0; i < golden.size(); ++i)
    {
        const auto& g = golden[i];
        const auto where = "index " + juce::String (g.index) + " " + g.id;
        // The index written in the row must equal the row's position, so the loop visits the tree
        // from 0 to 377 without gaps or repeats.
        ASSERT_EQ (g.index, (int) i) << "golden table out of order at " << where;

        auto* p = host.at (g.index);
        ASSERT_NE (p, nullptr) << where;
        EXPECT_EQ (p->getParameterID(), g.id) << where;
        // The argument is a maximum length, set far above the names so that none is cut.
        EXPECT_EQ (p->getName (1024), g.name) << where;
        EXPECT_EQ (kindOf (*p), g.kind) << where;
        // Looking the parameter up by id must give the very object found by index.
        EXPECT_EQ (host.byId (g.id), p) << where;

        const auto& range = p->getNormalisableRange();
        // Switches and choices are left out: their values are covered by the default, the texts
        // and the choice list.
        if (g.kind == "float" || g.kind == "int")
        {
            auto numbers = juce::StringArray::fromTokens (g.range, " ", "");
            expectNear (range.start, numbers[0].getDoubleValue(), where + " start");
            expectNear (range.end, numbers[1].getDoubleValue(), where + " end");
            if (g.kind == "float")
            {
                expectNear (range.interval, numbers[2].getDoubleValue(), where + " interval");
                expectNear (range.skew, numbers[3].getDoubleValue(), where + " skew");
                // The skew must bend the whole range from its start, not mirror itself around the
                // middle; the same skew number would give different values otherwise.
                EXPECT_FALSE (range.symmetricSkew) << where;
            }
        }

        // The default is kept as a 0..1 position, so it is converted to real units before it meets
        // the table. The tolerance below is ten times that of the range, to absorb the float error
        // of a skewed conversion.
        const auto defaultReal = p->convertFrom0to1 (p->getDefaultValue());
        if (g.kind == "switch")
            EXPECT_EQ (defaultReal, g.defaultValue == "on" ? 1.0f : 0.0f) << where;
        else
            EXPECT_NEAR (defaultReal, g.defaultValue.getDoubleValue(), 1e-5 * std::max (1.0, std::abs (g.defaultValue.getDoubleValue()))) << where;

        // A fresh tree stands at its defaults.
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << where;
        EXPECT_EQ (p->getText (p->getDefaultValue(), 0), g.defaultText) << where;

        // A choice stores its position in the list, so swapping two entries changes what a saved
        // value means. Joining the list checks order and spelling at once.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
            EXPECT_EQ (choice->choices.joinIntoString (";"), g.choices) << where;
        else
            EXPECT_EQ (g.choices, "-") << where;

        // Only the decibel parameters carry a label.
        EXPECT_EQ (p->getLabel(), g.defaultText.endsWith (" dB") ? "dB" : "") << where;

        // Only the two pedal-noise switches were added later.
        EXPECT_EQ (p->getVersionHint(), g.id.startsWith ("pedalNoise") ? 2 : 1) << where;

        // A host is told the steps of every whole-number kind (the split point's 61 keys).
        EXPECT_EQ (p->isDiscrete(), g.kind != "float") << where;
        if (g.kind == "int")
        {
            // The added one counts both ends: keys 36 to 96 give 96 - 36 + 1 = 61 steps.
            EXPECT_EQ (p->getNumSteps(), juce::roundToInt (range.end - range.start) + 1) << where;
        }

        EXPECT_TRUE (p->isAutomatable()) << where;
        // A meta parameter is one that changes others when it moves; hosts treat those
        // differently.
        EXPECT_FALSE (p->isMetaParameter()) << where;
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter) << where;
    }
}

TEST (Parameters, IdsAreDistinctAndKindsCounted)
{
    ParameterTreeHost host;
    std::set<juce::String> ids;
    // A kind not seen yet starts at 0 when it is first indexed, which is also why asking for
    // "other" below is valid when none was counted.
    std::map<juce::String, int> kinds;

    for (int i = 0; i < host.getParameters().size(); ++i)
    {
        auto* p = host.at (i);
        ASSERT_NE (p, nullptr);
        // The second part of the insert result is false when the id was already in the set, so the
        // message names the duplicate itself.
        EXPECT_TRUE (ids.insert (p->getParameterID()).second) << "duplicate id " << p->getParameterID();
        ++kinds[kindOf (*p)];
    }

    EXPECT_EQ (ids.size(), 378u);
    // The counts add up to the whole tree: 94 + 193 + 90 + 1 = 378. A parameter that changes kind
    // therefore upsets two of them.
    EXPECT_EQ (kinds["switch"], 94);
    EXPECT_EQ (kinds["float"], 193);
    EXPECT_EQ (kinds["choice"], 90);
    EXPECT_EQ (kinds["int"], 1);
    EXPECT_EQ (kinds["other"], 0);
}

// The skews are stated by where mid-travel lands.
TEST (Parameters, SkewsPutMidTravelWherePromised)
{
    struct Case { const char* id; double midTravel; double tolerance; };
    // Unskewed parameters serve as a cross-check: dlyFb runs to 0.9 and must have 0.45 in the
    // middle, and tune must have 0 there. Tolerances follow the size of the value, from 0.05 Hz at
    // 800 Hz to a ten-thousandth of a second for times.
    const Case cases[] = {
        { "pianoVol", -7.473, 0.001 },   { "organVol_B", -7.473, 0.001 }, { "volume", -7.473, 0.001 },
        { "glide", 0.08, 0.0001 },       { "fA", 0.4005, 0.0001 },        { "aR_C", 0.8048, 0.0001 },
        { "cutoff", 800.0, 0.05 },       { "lfoRate", 3.0, 0.0005 },      { "lfoPitch", 25.0, 0.0001 },
        { "atFilter_B", 1.26, 0.0005 },  { "mod1Rate", 4.0, 0.0005 },     { "mod2Rate_sB", 0.6, 0.0001 },
        { "dlyTime", 0.35, 0.0001 },     { "dlyTime_pA", 0.35, 0.0001 },  { "tune", 0.0, 1e-6 },
        { "dlyFb", 0.45, 1e-6 },         { "arpTempo", 140.0, 1e-6 },
    };

    ParameterTreeHost host;
    for (const auto& c : cases)
    {
        auto* p = host.byId (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        EXPECT_NEAR (p->convertFrom0to1 (0.5f), c.midTravel, c.tolerance) << c.id;
    }
}

// Landmarks of the host order that MIDI-learn maps and morph targets store.
TEST (Parameters, HostOrderLandmarks)
{
    struct Case { int index; const char* id; };
    // The landmarks sit at block edges, so a parameter inserted anywhere before one shifts it.
    // Synth layers start at 80, 118 and 156, 38 apart. The effect sets with a suffix start at 227,
    // 252, 277, 302, 327 and 352, 25 apart; dlyTime_sA is 302 + 11 = 313 and ampDrive_sC is 352 +
    // 24 = 376, the last of its set, just before volume.
    const Case cases[] = {
        { 0, "pianoOn" },      { 1, "pianoLayer" },    { 16, "pianoLayer_B" }, { 30, "pedalNoise_B" },
        { 31, "organOn" },     { 37, "db1" },          { 45, "db9" },          { 51, "vibType" },
        { 59, "db1_B" },       { 76, "rotOn" },        { 78, "rotDrive" },     { 79, "synthOn" },
        { 80, "synthLayer" },  { 84, "wave" },         { 118, "synthLayer_B" }, { 156, "synthLayer_C" },
        { 193, "arpRate_C" },  { 194, "arpTempo" },    { 196, "split" },       { 197, "bass" },
        { 199, "treble" },     { 205, "mod1On" },      { 224, "compFast" },    { 225, "ampType" },
        { 226, "ampDrive" },   { 227, "mod1On_org" },  { 247, "bass_org" },    { 252, "mod1On_pA" },
        { 277, "mod1On_pB" },  { 302, "mod1On_sA" },   { 313, "dlyTime_sA" },  { 327, "mod1On_sB" },
        { 352, "mod1On_sC" },  { 376, "ampDrive_sC" }, { 377, "volume" },
    };

    ParameterTreeHost host;
    for (const auto& c : cases)
    {
        auto* p = host.at (c.index);
        ASSERT_NE (p, nullptr) << c.index;
        EXPECT_EQ (p->getParameterID(), juce::String (c.id)) << c.index;
    }
}

TEST (Parameters, NamingHelpers)
{
    struct NameCase { const char* what; juce::String actual; const char* expected; };
    // Layers are numbered 0 to 2 and effect sets 0 to 6; a set number outside that range is pulled
    // to the nearest end, so 12 acts as 6 and -1 as 0. Number 0 adds nothing to a name or an id,
    // although asking for the set's own name gives "Global". The suffixes complete parameter ids:
    // "mod1On" with "_pA" is the id at index 252.
    const NameCase names[] = {
        { "layer A keeps the name", params::layerName ("Touch", 0), "Touch" },
        { "layer B", params::layerName ("Touch", 1), "Touch (B)" },
        { "layer C", params::layerName ("Oscillator", 2), "Oscillator (C)" },
        { "global set keeps the name", params::fxParamName ("Delay Time", 0), "Delay Time" },
        { "synth A set", params::fxParamName ("Delay Time", 4), "Delay Time (Synth A)" },
        { "organ set", params::fxParamName ("Delay Mix", 1), "Delay Mix (Organ)" },
        { "set above range clamps", params::fxParamName ("Delay Mix", 12), "Delay Mix (Synth C)" },
        { "set below range clamps", params::fxParamName ("Delay Mix", -1), "Delay Mix" },
        { "fxSetName 9", CorradoProcessor::fxSetName (9), "Synth C" },
        { "fxSetName -3", CorradoProcessor::fxSetName (-3), "Global" },
        { "fxSetName 3", CorradoProcessor::fxSetName (3), "Piano B" },
        { "fxSuffix 0", CorradoProcessor::fxSuffix (0), "" },
        { "fxSuffix 1", CorradoProcessor::fxSuffix (1), "_org" },
        { "fxSuffix 2", CorradoProcessor::fxSuffix (2), "_pA" },
        { "fxSuffix 3", CorradoProcessor::fxSuffix (3), "_pB" },
        { "fxSuffix 4", CorradoProcessor::fxSuffix (4), "_sA" },
        { "fxSuffix 5", CorradoProcessor::fxSuffix (5), "_sB" },
        { "fxSuffix 6", CorradoProcessor::fxSuffix (6), "_sC" },
        { "fxSuffix 7 clamps", CorradoProcessor::fxSuffix (7), "_sC" },
        { "fxSuffix -1 clamps", CorradoProcessor::fxSuffix (-1), "" },
        { "layerSuffix 0", params::layerSuffix (0), "" },
        { "layerSuffix 1", params::layerSuffix (1), "_B" },
        { "layerSuffix 2", params::layerSuffix (2), "_C" },
    };

    for (const auto& c : names)
        EXPECT_EQ (c.actual, juce::String (c.expected)) << c.what;
}
