// NS4 effect chains onto this instrument's layer effect sets, and the text parsers
// for tempo divisions and times.
#include "ns4/Ns4Builder.h"

#include <cmath>

namespace ns4
{
namespace
{
// Beat lengths of the "mod1Div" / "lfoDiv" and of the "dlyDiv" choices, by index.
const double rateDivisions[] = { 16.0, 8.0, 4.0, 2.0, 1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125 };
// Positions matter more than order here: 2/3 stands before 0.75 and 1/3 before 0.375, so sorting
// the list would change which choice an index selects.
const double delayDivisions[] = { 2.0, 1.5, 1.0, 2.0 / 3.0, 0.75, 0.5, 1.0 / 3.0, 0.375, 0.25, 1.0 / 6.0, 0.125 };

double clamp (double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace

// Distance is the logarithm of the ratio, so being twice as long counts the same as being half as
// long. For 0.7 beats against the delay table, 2/3 is off by about 0.049 and 0.75 by about 0.069,
// which gives index 3. Needs beats above zero and at least one table entry; on a tie the earlier
// index stays.
int nearestDivision (double beats, const double* table, int count)
{
    int best = 0;
    double bestDistance = std::min (1.0e9, std::abs (std::log (table[0] / beats)));
    for (int i = 1; i < count; ++i)
    {
        const double d = std::abs (std::log (table[i] / beats));
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Counts a whole note as 4 beats: "1/8" gives 0.5, "1/8T" two thirds of that (1/3) and "1/8D" one
// and a half times it (0.75). A text without a slash, or with a part that is not positive, gives
// 0, which callers take as "not a division".
double divisionBeats (const juce::String& text)
{
    const auto t = text.trim();
    const int slash = t.indexOfChar ('/');
    if (slash < 0)
        return 0.0;
    const auto after = t.substring (slash + 1);
    const double n = leadingNumber (t.substring (0, slash));
    const double m = leadingNumber (after);
    if (n <= 0.0 || m <= 0.0)
        return 0.0;
    double beats = 4.0 * n / m;
    if (after.endsWithIgnoreCase ("T"))
        beats *= 2.0 / 3.0;
    else if (after.endsWithIgnoreCase ("D"))
        beats *= 1.5;
    return beats;
}

// Returns -1 for "inf", so callers must test the sign before using the result as a time. The unit
// is whatever follows the first blank: "250 ms" gives 0.25, while a number without a blank is
// taken as seconds.
double seconds (const juce::String& text)
{
    const auto t = text.trim();
    if (t.startsWithIgnoreCase ("inf"))
        return -1.0;
    const double v = leadingNumber (t);
    const int blank = t.indexOfChar (' ');
    const auto unit = blank < 0 ? juce::String() : t.substring (blank + 1).trim();
    return unit.startsWithIgnoreCase ("ms") ? v / 1000.0 : v;
}

// "1.2 kHz" gives 1200; without "kHz" the number is taken as Hz, and a text that starts with no
// number gives 0.
double hertz (const juce::String& text)
{
    const auto t = text.trim();
    return leadingNumber (t) * (t.containsIgnoreCase ("kHz") ? 1000.0 : 1.0);
}

// Section 'm' spells its field names with "organ FX ", the others with "FX "; the rest of each
// name is shared, so one set of readers serves both. The reverb settings are only collected and
// returned, since they are not written to a layer parameter here.
Rv effects (const Program& program, Builder& builder, char section, int instance, const juce::String& fxSuffix,
            const juce::String& setName)
{
    const juce::String prefix = section == 'm' ? "organ FX " : "FX ";
    const auto text = [&] (const char* name) { return program.text (section, (prefix + name).toRawUTF8(), instance); };
    const auto number = [&] (const char* name) { return program.number (section, (prefix + name).toRawUTF8(), instance); };
    const auto set = [&] (const char* id, double v) { builder.set (juce::String (id) + fxSuffix, v); };
    const auto on = [&] (const char* name) { return isOn (text (name)) ? 1.0 : 0.0; };

    // Modulation 1.
    set ("mod1On", on ("mod 1 on/off"));
    const auto mode1 = text ("mod 1 mode");
    // An empty or unknown mode ends at 1, the same choice as A-PAN.
    set ("mod1Type", mode1.startsWith ("TREM") ? 0 : mode1.startsWith ("A-PAN") ? 1 : mode1.startsWith ("RM") ? 2
                     : mode1.startsWith ("WAH") ? 3 : mode1.startsWith ("A-WAH") ? 4 : mode1.startsWith ("PUMP") ? 5 : 1);
    const auto rate1 = text ("mod 1 rate");
    const double beats1 = divisionBeats (rate1);
    // Sync needs both the clock switch and a text that parses as a division; otherwise the text is
    // read as a knob position.
    if (isOn (text ("mod 1 MST CLK on/off")) && beats1 > 0.0)
    {
        set ("mod1Sync", 1);
        set ("mod1Div", nearestDivision (beats1, rateDivisions, 11));
    }
    else
    {
        // The knob maps exponentially: 0 gives 0.25, 5 about 1.58 and 10 gives 10.
        set ("mod1Rate", clamp (0.25 * std::pow (40.0, leadingNumber (rate1) / 10.0), 0.1, 12.0));
    }
    set ("mod1Amt", clamp (number ("mod 1 amount") / 10.0, 0.0, 1.0));

    // Modulation 2 (no master clock).
    set ("mod2On", on ("mod 2 on/off"));
    const auto mode2 = text ("mod 2 mode");
    set ("mod2Type", mode2.startsWith ("CHOR") ? 0 : mode2.startsWith ("FLANG") ? 1 : mode2.startsWith ("PHAS") ? 2
                     : mode2.startsWith ("VIBE") ? 3 : mode2.startsWith ("ENS") ? 4 : mode2.startsWith ("SPIN") ? 5 : 2);
    // Each half of the knob's travel multiplies the rate by ten: 0 gives 0.05, 5 gives 0.5 and 10
    // gives 5.
    set ("mod2Rate", clamp (0.05 * std::pow (100.0, number ("mod 2 rate") / 10.0), 0.05, 6.0));
    set ("mod2Amt", clamp (number ("mod 2 amount") / 10.0, 0.0, 1.0));

    // Amp simulator and EQ.
    if (isOn (text ("amp sim/EQ on/off")))
    {
        const auto mode = text ("amp sim/EQ mode");
        // Scaled by 0.8, so a setting of 15 reaches the limit of 12.
        double bass = clamp (0.8 * leadingNumber (text ("amp sim/EQ bass")), -12.0, 12.0);
        double treble = clamp (0.8 * leadingNumber (text ("amp sim/EQ treb")), -12.0, 12.0);
        const auto midText = text ("amp sim/EQ mid");
        // The mid text counts as a gain only when it carries "dB"; with any other content the mid
        // stays flat.
        double mid = midText.containsIgnoreCase ("dB") ? clamp (0.8 * leadingNumber (midText), -12.0, 12.0) : 0.0;
        if (mode.startsWith ("LP FILTER"))
        {
            const double f = hertz (text ("amp sim/EQ freq"));
            // Treble drops by 4 for each octave the cutoff lies below 8000 Hz: 2000 Hz gives -8,
            // and 1000 Hz or less gives -12. An unreadable frequency gives a middling -6.
            treble = f > 0.0 ? clamp (-4.0 * std::log2 (8000.0 / std::max (f, 200.0)), -12.0, 0.0) : -6.0;
            bass = mid = 0.0;
            builder.note (setName + ": the LP filter effect is approximated with the EQ");
        }
        else if (mode.startsWith ("HP FILTER"))
        {
            const double f = hertz (text ("amp sim/EQ freq"));
            // The mirror image for the bass, counted in octaves above 200 Hz: 800 Hz gives -8, and
            // 1600 Hz or more gives -12.
            bass = f > 0.0 ? clamp (-4.0 * std::log2 (std::max (f, 200.0) / 200.0), -12.0, 0.0) : -6.0;
            treble = mid = 0.0;
            builder.note (setName + ": the HP filter effect is approximated with the EQ");
        }
        else if (mode.startsWith ("TO ROTARY"))
        {
            builder.note (setName + ": routing into the rotary speaker is not available");
        }
        // Written after the mode branches, so that the filter modes can replace the knob values
        // first.
        set ("bass", bass);
        set ("mid", mid);
        set ("treble", treble);
        const int ampType = mode.startsWith ("TWIN") ? 1 : mode.startsWith ("JC") ? 2 : mode.startsWith ("SMALL") ? 3 : 0;
        set ("ampType", ampType);
        // Drive is written only with an amp model; the filter and plain EQ modes have type 0.
        if (ampType != 0)
            set ("ampDrive", clamp (number ("amp sim/EQ drive") / 10.0, 0.0, 1.0));
    }

    // Compressor.
    set ("compOn", on ("comp on/off"));
    set ("compAmt", clamp (number ("comp amount") / 10.0, 0.0, 1.0));
    set ("compFast", text ("comp response") == "fast" ? 1 : 0);

    // Delay.
    set ("dlyOn", on ("delay on/off"));
    const auto tempo = text ("delay tempo");
    const double beats = divisionBeats (tempo);
    if (isOn (text ("delay tempo MST CLK on/off")) && beats > 0.0)
    {
        set ("dlySync", 1);
        // The result indexes the delay's own table, whose order differs from the modulation table.
        set ("dlyDiv", nearestDivision (beats, delayDivisions, 11));
    }
    else if (const double s = seconds (tempo); s > 0.0)
    {
        // Reached only for a positive time; "inf" (-1) and an unreadable text (0) leave the delay
        // time unset.
        set ("dlyTime", clamp (s, 0.02, 1.5));
    }
    // The top of the knob maps to 0.9, which keeps the feedback below 1 so that repeats die away.
    set ("dlyFb", clamp (number ("delay feedback") / 10.0 * 0.9, 0.0, 0.9));
    set ("dlyMix", clamp (number ("delay mix") / 10.0, 0.0, 1.0));
    set ("dlyPing", on ("delay ping pong on/off"));

    Rv rv;
    rv.on = isOn (text ("reverb on/off"));
    rv.amount = number ("reverb amount");
    rv.type = text ("reverb type");
    rv.tone = text ("reverb dark/bright");
    return rv;
}
} // namespace ns4
