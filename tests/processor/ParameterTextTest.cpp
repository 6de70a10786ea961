// Value texts of the parameters and their parsing back.
#include <gtest/gtest.h>

#include "processor/ParameterText.h"
#include "processor/ParameterTreeHost.h"

#include <cmath>

namespace
{
using ToText = juce::String (*) (float, int);
using ToValue = float (*) (const juce::String&);

// The resolution a shown text promises, read from the text itself: half of its
// last digit, in real units.
double resolutionOf (const juce::String& text)
{
    // Counts the digits after the first point and stops at the blank or unit behind them: "12.35
    // s" gives 2, "3.0 kHz" gives 1, and "350 ms", which has no point, gives 0.
    const auto decimals = text.containsChar ('.')
                              ? text.fromFirstOccurrenceOf (".", false, false).initialSectionContainingOnly ("0123456789").length()
                              : 0;
    // One unit of the last digit, still in the unit shown: 0.01 for "12.35 s", 1 for "350 ms".
    auto step = std::pow (10.0, -decimals);

    // Brings the step into the unit the parameter holds: percent is held as a fraction, time in
    // seconds, frequency in hertz. "50%" then steps by 0.01, "350 ms" by 0.001 s and "3.0 kHz" by
    // 100 Hz. Texts in s, Hz, dB and the like already show the held unit and pass through
    // unchanged.
    if (text.endsWith ("%"))        step *= 0.01;
    else if (text.endsWith (" ms")) step *= 0.001;
    else if (text.endsWith (" kHz")) step *= 1000.0;

    // Rounding to the nearest digit moves a value by half a step at most, so "3.0 kHz" stands for
    // 3000 Hz give or take 50 Hz.
    return step / 2.0;
}
}

// Calls the text functions directly, without a parameter around them, and compares whole strings,
// so rounding, sign, unit and number of decimals are all fixed by the table.
TEST (ParameterText, ValueTexts)
{
    struct Case { const char* what; ToText function; float value; const char* expected; };
    // The half-to-even rows use values whose halves are exact in binary: 0.125 is exactly 12.5%,
    // which goes to the even 12, and 2.5 goes to 2. The sign follows the rounded number, not the
    // input: 0.005 rounds to 0 and loses its plus, -0.04 dB becomes "0.0 dB". The unit, however,
    // follows the unrounded value: 0.9996 s is below one second, so it stays in milliseconds and
    // reads "1000 ms" rather than "1.00 s".
    const Case cases[] = {
        { "percent", params::percentText, 0.5f, "50%" },
        { "percent half to even", params::percentText, 0.125f, "12%" },
        { "percent tiny negative has no minus", params::percentText, -0.004f, "0%" },
        { "percent above 1", params::percentText, 1.5f, "150%" },
        { "signed positive", params::signedPercentText, 0.3f, "+30%" },
        { "signed negative", params::signedPercentText, -0.3f, "-30%" },
        { "signed at 0.005 has no sign", params::signedPercentText, 0.005f, "0%" },
        { "signed just above 0.005", params::signedPercentText, 0.0051f, "+1%" },
        { "decibel tiny negative", params::decibelText, -0.04f, "0.0 dB" },
        { "decibel -0.06", params::decibelText, -0.06f, "-0.1 dB" },
        { "decibel floor", params::decibelText, -40.0f, "-40.0 dB" },
        { "decibel top", params::decibelText, 6.0f, "6.0 dB" },
        { "cents", params::centsText, -12.4f, "-12 ct" },
        { "cents half to even", params::centsText, 12.5f, "12 ct" },
        { "integer", params::integerText, 8.0f, "8" },
        { "integer half to even", params::integerText, 2.5f, "2" },
        { "time in ms", params::timeText, 0.35f, "350 ms" },
        { "time rounding to 1000 ms", params::timeText, 0.9996f, "1000 ms" },
        { "time one second", params::timeText, 1.0f, "1.00 s" },
        { "time long", params::timeText, 12.345f, "12.35 s" },
        { "time shortest attack", params::timeText, 0.0005f, "0 ms" },
        { "milliseconds", params::millisecondsText, 0.35f, "350 ms" },
        { "milliseconds above a second", params::millisecondsText, 1.5f, "1500 ms" },
        { "frequency below 1 kHz", params::frequencyText, 999.4f, "999 Hz" },
        { "frequency 1 kHz", params::frequencyText, 1000.0f, "1.0 kHz" },
        { "frequency default cutoff", params::frequencyText, 3000.0f, "3.0 kHz" },
        { "frequency top", params::frequencyText, 20000.0f, "20.0 kHz" },
        { "frequency bottom", params::frequencyText, 20.0f, "20 Hz" },
        { "hertz", params::hertzText, 5.0f, "5.00 Hz" },
        { "hertz slow", params::hertzText, 0.05f, "0.05 Hz" },
        { "octaves", params::octaveText, 4.0f, "4.00 oct" },
        { "octaves mid-travel", params::octaveText, 1.26f, "1.26 oct" },
        { "tempo", params::bpmText, 120.0f, "120 BPM" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.function (c.value, 0), juce::String (c.expected)) << c.what;

    // The host's maximum length is not applied by the text functions.
    EXPECT_EQ (params::timeText (12.345f, 2), "12.35 s");
}

TEST (ParameterText, NoteNames)
{
    struct TextCase { int key; const char* expected; };
    // The octave is the key divided by 12, less one: 61 / 12 is 5 with 1 left over, hence "C#4",
    // while 59 is the last key of the octave below and reads "B3". Black keys are spelled as
    // sharps.
    const TextCase texts[] = { { 60, "C4" }, { 36, "C2" }, { 96, "C7" }, { 61, "C#4" }, { 70, "A#4" }, { 59, "B3" } };
    for (const auto& c : texts)
        EXPECT_EQ (params::noteNameText (c.key, 0), juce::String (c.expected)) << c.key;

    struct ValueCase { const char* text; int expected; };
    // A note name inside the key range wins; otherwise the leading number is taken, and 0 stands
    // for neither. "C8" would be key 108 and "B1" key 35, one below the lowest, so both end at 0.
    const ValueCase values[] = {
        { " c#4 ", 61 }, { "C4", 60 }, { "c2", 36 }, { "C7", 96 }, { "a#4", 70 },
        { "72", 72 },                    // a key number
        { "C8", 0 },                     // a note name outside 36..96 and no leading number
        { "B1", 0 },
        { "", 0 },
        { "  -5 keys", -5 },             // leading blanks and a sign, not limited here
        { "+7", 7 },
        { "99999999999999999999", 2147483647 }, // saturates instead of overflowing
    };
    // The quotes in the message make leading and trailing blanks visible when a row fails.
    for (const auto& c : values)
        EXPECT_EQ (params::noteNameValue (c.text), c.expected) << "\"" << c.text << "\"";
}

// Every text a parameter shows, typed back, gives the value it shows. The
// framework's own parsing reads only the leading number, which would turn "50%"
// into 100%, "350 ms" into 1.5 s and "3.0 kHz" into 20 Hz.
TEST (ParameterText, TextsParseBackToTheirValues)
{
    struct Case { const char* what; ToValue function; const char* text; float expected; };
    // A bare number takes the unit its parser is made for, so "20" is 0.2 as a percentage, "500"
    // is 0.5 s for the milliseconds parser and "2" is 2 s for the time parser. A typed unit
    // overrides that: "1.2 s" is 1.2 even where milliseconds are the rule. Units match in either
    // case, the blank before them is optional, and a text without a number gives 0.
    const Case cases[] = {
        { "percent", params::percentValue, "50%", 0.5f },
        { "percent with blank", params::percentValue, " 35 % ", 0.35f },
        { "percent bare number", params::percentValue, "20", 0.2f },
        { "signed percent", params::percentValue, "+30%", 0.3f },
        { "negative percent", params::percentValue, "-30%", -0.3f },
        { "decibel", params::decibelValue, "-40.0 dB", -40.0f },
        { "decibel without unit", params::decibelValue, "-7.5", -7.5f },
        { "decibel upper case", params::decibelValue, "6.0 DB", 6.0f },
        { "cents", params::centsValue, "-12 ct", -12.0f },
        { "integer", params::integerValue, "5", 5.0f },
        { "time in ms", params::timeValue, "350 ms", 0.35f },
        { "time in s", params::timeValue, "1.50 s", 1.5f },
        { "time bare number is seconds", params::timeValue, "2", 2.0f },
        { "time without blank", params::timeValue, "80ms", 0.08f },
        { "milliseconds", params::millisecondsValue, "350 ms", 0.35f },
        { "milliseconds bare number", params::millisecondsValue, "500", 0.5f },
        { "milliseconds typed in seconds", params::millisecondsValue, "1.2 s", 1.2f },
        { "frequency in kHz", params::frequencyValue, "3.0 kHz", 3000.0f },
        { "frequency in Hz", params::frequencyValue, "999 Hz", 999.0f },
        { "frequency bare number", params::frequencyValue, "800", 800.0f },
        { "frequency short kilo", params::frequencyValue, "2.5k", 2500.0f },
        { "frequency upper case", params::frequencyValue, "20.0 KHZ", 20000.0f },
        { "hertz", params::hertzValue, "5.00 Hz", 5.0f },
        { "octaves", params::octaveValue, "1.26 oct", 1.26f },
        { "tempo", params::bpmValue, "120 BPM", 120.0f },
        { "exponent", params::hertzValue, "5e-1 Hz", 0.5f },
        { "no number", params::percentValue, "loud", 0.0f },
    };

    // The tolerance is relative but does not shrink below 1e-6: 20000 Hz may be off by 0.02, while
    // 0.08 s must agree to a millionth.
    for (const auto& c : cases)
        EXPECT_NEAR (c.function (c.text), c.expected, 1e-6f * std::max (1.0f, std::abs (c.expected))) << c.what;
}

// The same through the parameters a host talks to: its typed texts land where they say.
TEST (ParameterText, ParametersReadTypedTexts)
{
    struct Case { const char* id; const char* text; float expectedReal; };
    // The expected number is the real value after the parameter's range has had its say. "C8"
    // parses to 0 and lands on 36, the lowest split key; "100%" is cut to 0.9, the most that dlyFb
    // takes. For a choice it is the position in the list, so "V2" is 1, and for a switch it is 1
    // or 0.
    const Case cases[] = {
        { "revmix", "50%", 0.5f },           { "dlyTime_sA", "350 ms", 0.35f },   { "cutoff_B", "3.0 kHz", 3000.0f },
        { "fEnv", "-30%", -0.3f },           { "aD", "1.50 s", 1.5f },            { "glide_C", "80 ms", 0.08f },
        { "pianoVol", "-12.0 dB", -12.0f },  { "tune_B", "-12 ct", -12.0f },      { "db4_B", "6", 6.0f },
        { "lfoRate", "3.00 Hz", 3.0f },      { "lfoFilter", "2.00 oct", 2.0f },   { "arpTempo", "96 BPM", 96.0f },
        { "split", "C#4", 61.0f },           { "split", "C8", 36.0f },            { "dlyFb", "100%", 0.9f },
        { "rotFast", "On", 1.0f },           { "followHost", "off", 0.0f },       { "vibType", "V2", 1.0f },
        { "wave_C", "Sample", 6.0f },        { "dlyDiv_org", "1/16D", 7.0f },
    };

    // One host serves all rows, because reading a text through a parameter does not change the
    // parameter's value.
    ParameterTreeHost host;
    for (const auto& c : cases)
    {
        auto* p = host.byId (c.id);
        // Stops the test on an unknown id, since the next statement dereferences the pointer.
        ASSERT_NE (p, nullptr) << c.id;
        // The parsed value comes back as a 0..1 position and is turned into real units again. That
        // trip through a skewed range costs float digits, so the tolerance is a hundred times
        // wider than for the bare parsers: 0.3 Hz at 3000 Hz.
        EXPECT_NEAR (p->convertFrom0to1 (p->getValueForText (c.text)), c.expectedReal,
                     1e-4f * std::max (1.0f, std::abs (c.expectedReal)))
            << c.id << " \"" << c.text << "\"";
    }
}

// Texts of (parameter, value) pairs, as a host shows them.
TEST (ParameterText, ParametersShowTheirValues)
{
    struct Case { const char* id; float value; const char* expected; };
    // Two parameters held in seconds can show them differently: 1.5 is "1500 ms" for dlyTime but
    // "1.50 s" for aD. For choices the value is a list position, so pianoOct at 0 shows its first
    // entry, "-2", and the "C3" of vibType is an entry's name, whereas the "C#4" of split is
    // computed from the key.
    const Case cases[] = {
        { "cutoff", 800.0f, "800 Hz" },        { "cutoff_C", 3000.0f, "3.0 kHz" },   { "cutoff", 20000.0f, "20.0 kHz" },
        { "dlyTime_sA", 0.35f, "350 ms" },     { "dlyTime", 1.5f, "1500 ms" },       { "fEnv_B", -0.3f, "-30%" },
        { "fEnv", 1.0f, "+100%" },             { "db3_B", 5.0f, "5" },               { "split", 61.0f, "C#4" },
        { "split", 96.0f, "C7" },              { "vibType", 5.0f, "C3" },            { "wave", 6.0f, "Sample" },
        { "arpTempo", 120.0f, "120 BPM" },     { "volume", -40.0f, "-40.0 dB" },     { "bass_pB", 12.0f, "12.0 dB" },
        { "tune", -12.4f, "-12 ct" },          { "lfoRate_C", 20.0f, "20.00 Hz" },   { "lfoFilter", 4.0f, "4.00 oct" },
        { "aD", 1.5f, "1.50 s" },              { "fA", 0.0005f, "0 ms" },            { "mod2Rate_org", 0.6f, "0.60 Hz" },
        { "dynamics", 1.5f, "150%" },          { "dlyFb_sC", 0.9f, "90%" },          { "rotFast", 1.0f, "On" },
        { "softrel_B", 0.0f, "Off" },          { "revType", 4.0f, "Cathedral" },     { "pianoOct", 0.0f, "-2" },
        { "lfoDiv_B", 10.0f, "1/32" },         { "atVib_C", 100.0f, "100 ct" },      { "click", 1.0f, "100%" },
    };

    ParameterTreeHost host;
    for (const auto& c : cases)
    {
        auto* p = host.byId (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        // getText expects a 0..1 position, so the real value is converted first.
        EXPECT_EQ (p->getText (p->convertTo0to1 (c.value), 0), juce::String (c.expected)) << c.id << " at " << c.value;
    }
}

// Every parameter, all along its travel: the text it shows parses back to the value
// it shows, within the text's last digit. Switches, choices and the split point come
// back exactly.
TEST (ParameterText, EveryParameterRoundTripsItsText)
{
    ParameterTreeHost host;

    for (int i = 0; i < host.getParameters().size(); ++i)
    {
        auto* p = host.at (i);
        ASSERT_NE (p, nullptr);
        const auto id = p->getParameterID();
        // Float parameters lose digits when shown; the other kinds have one text per value and get
        // no tolerance below.
        const bool continuous = dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr;

        // 201 positions, with both ends of the travel among them.
        for (int step = 0; step <= 200; ++step)
        {
            // Going to real units and back snaps the position to one the parameter can hold: 0.3
            // on a switch becomes 0. Text and value are then taken from the same legal position.
            const auto normalised = p->convertTo0to1 (p->convertFrom0to1 ((float) step / 200.0f));
            const auto real = p->convertFrom0to1 (normalised);
            const auto text = p->getText (normalised, 0);
            const auto back = p->convertFrom0to1 (p->getValueForText (text));

            // The factor 1.0001 admits values that lie right on the rounding boundary, and the
            // second term covers float error, which grows with the value. Near 20 kHz that allows
            // about 50.03 Hz; near 350 ms, about half a millisecond.
            const auto tolerance = continuous ? resolutionOf (text) * 1.0001 + 1e-6 * std::abs (real) : 0.0;
            if (std::abs (back - real) > tolerance)
            {
                // One report per parameter is enough to name the fault.
                ADD_FAILURE() << id << " shows " << real << " as \"" << text << "\", which reads back as " << back;
                // Leaves the loop over positions; the parameters that follow are still checked.
                break;
            }
        }
    }
}
