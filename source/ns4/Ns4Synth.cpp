// The three NS4 synth layers onto this instrument's synth layers: oscillator, filter,
// envelopes, LFO and vibrato, arpeggiator and its tempo, and the sample each plays.
#include "ns4/Ns4Builder.h"
#include "ns4/Ns4Tables.h"

#include <algorithm>
#include <cmath>

namespace ns4
{
namespace
{
double clamp (double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Beat lengths of the "lfoDiv" and of the "arpRate" choices, by index.
const double lfoDivisions[] = { 16.0, 8.0, 4.0, 2.0, 1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125 };
// The longest step is one beat and the shortest an eighth of a beat; longer or shorter steps end
// up at the nearest end of the table.
const double arpDivisions[] = { 1.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125 };

// An unknown id gives an empty string, not null, so the result can go straight into a string
// conversion.
const char* sampleName (std::uint32_t id)
{
    for (const auto& s : ns4gen::sampleNames)
        if (s.id == id)
            return s.name;
    return "";
}
} // namespace

// Layers are handled in the order A, B, C, and that order matters: tempo and clockInUse are read
// and changed along the way, so an arpeggiator that claims the tempo decides how the later ones
// are fitted to it. A layer that is off still gets its parameters written.
void buildSynth (const Program& program, Builder& builder, Translated& result, const juce::String& layerField,
                 bool synthOn, double& tempo, bool& clockInUse)
{
    for (int i = 0; i < 3; ++i)
    {
        const juce::String sfx = layerSuffix (i);
        const juce::String label = juce::String ("Synth ") + (char) ('A' + i);
        const auto set = [&] (const char* id, double v) { builder.set (juce::String (id) + sfx, v); };
        const auto text = [&] (const char* name) { return program.text ('y', name, i); };
        const auto number = [&] (const char* name) { return program.number ('y', name, i); };
        const auto is = [&] (const char* name) { return isOn (text (name)); };
        const bool on = isOn (program.text ('y', layerField.toRawUTF8(), i));
        // The layer's own switch alone decides synthLayer, but notes, sample use and the claim on
        // the tempo also need the whole synth section to be on. This keeps a silent layer from
        // raising warnings or changing the tempo.
        const bool sounding = on && synthOn;
        const auto note = [&] (const juce::String& what)
        {
            if (sounding)
                builder.note (label + ": " + what);
        };

        set ("synthLayer", on ? 1 : 0);
        set ("synthVol", level (text ("volume")));

        // Octave, with coarse tuning in whole octaves folded in.
        const int coarse = atoiOf (text ("pitch coarse").removeCharacters (" "));
        int o = atoiOf (text ("octave shift"));
        // Whole octaves, up or down, join the octave shift: coarse -12 with shift 1 gives 0. Any
        // other coarse value is dropped entirely, not rounded.
        if (coarse % 12 == 0)
            o += coarse / 12;
        else
            note ("coarse tuning of " + juce::String (coarse) + " semitones is not carried over");
        // Moves -2..2 to the choice indexes 0..4; anything beyond stops at the ends, so 3 gives 4.
        set ("synthOct", o < -2 ? 0 : (o < 2 ? o + 2 : 4));

        // The sample slot.
        const bool isSample = text ("samples/analog") == "samples";
        auto& sound = result.samples[(size_t) i];
        // A silent sample layer is still named, but counts as used only when it sounds.
        sound.named = isSample;
        sound.used = isSample && sounding;
        // A missing field reads as -1 and is raised to 0 before the unsigned cast, which would
        // otherwise turn it into a huge id.
        sound.id = (std::uint32_t) std::max<std::int64_t> (program.raw ('y', "sample ID/name", i), 0);
        sound.name = juce::String::fromUTF8 (sampleName (sound.id));
        // The hundreds of the slot number pick the category, so slot 312 belongs to category 3. A
        // slash within the category name becomes "_" so that it does not add another path level.
        const auto slot = program.raw ('y', "sample slot", i);
        if (slot >= 0 && slot / 100 < ns4gen::sampleCategoryCount)
            sound.category = "Samp Lib/" + juce::String::fromUTF8 (ns4gen::sampleCategories[slot / 100]).replaceCharacter ('/', '_');

        // Oscillator: Saw 0, Square 1, Pulse 2, Triangle 3, Sine 4, Noise 5, Sample 6.
        if (isSample)
        {
            set ("wave", 6);
        }
        else
        {
            const double shape = clamp (number ("osc ctrl") / 10.0, 0.0, 1.0);
            const auto type = text ("analog type (knob 1)");
            const auto cat = text ("analog cat (knob 2)");
            const auto name = text ("analog wave/partial (knob 3)");
            int w = 0;
            double s = shape;
            if (type.contains ("ANALOG"))
            {
                // Tested in this order, first match wins; a name that matches none becomes a saw.
                w = name.containsIgnoreCase ("Noise") ? 5 : name.containsIgnoreCase ("Sine") ? 4
                    : name.containsIgnoreCase ("Tri") ? 3 : name.containsIgnoreCase ("Square") ? 1
                    : name.containsIgnoreCase ("Pulse") ? 2 : 0;
                // The control moves the shape only in the SHAPE, MULTI and SUPER categories; in
                // the others it is ignored and the shape is 0.
                s = cat.contains ("SHAPE") || cat.contains ("MULTI") || cat.contains ("SUPER") ? shape : 0.0;
                if (cat.contains ("SUPER") || cat.contains ("MULTI"))
                {
                    // Super and multi waves keep a shape of at least 0.35, so a control at 2 (0.2)
                    // is raised to it, and they are reduced to square or saw whatever was chosen
                    // above.
                    s = std::max (shape, 0.35);
                    w = name.containsIgnoreCase ("Square") ? 1 : 0;
                }
                if (cat.contains ("SYNC"))
                    note (juce::String ("oscillator sync is played as a plain ") + (w == 1 ? "square" : "saw"));
            }
            else if (type.contains ("FM"))
            {
                w = 4;
                // The floor leaves some FM on the sine even with the control at 0.
                s = shape > 0.15 ? shape : 0.15;
                note ("the FM oscillator is approximated (sine with FM)");
            }
            else
            {
                w = 3;
                note ("the digital waveform is approximated (triangle)");
            }
            set ("wave", w);
            set ("shape", s);
        }

        // A missing field (-1) becomes 0 through the clamp.
        set ("unison", clamp ((double) program.raw ('y', "unison level", i), 0, 3));
        // Legato wins when both switches are on.
        set ("voiceMode", is ("legato on/off") ? 2 : is ("mono on/off") ? 1 : 0);
        const double g = clamp (number ("glide") / 10.0, 0.0, 1.0);
        // The square gives finer steps at the short end: 5 gives 0.5 and 10 gives 2.
        set ("glide", 2.0 * g * g);

        // Filter: LP12 0, LP24 1, Ladder 2, Band 3, HP 4, Off 5.
        const auto ft = text ("filter type");
        const bool filterOn = is ("filter on/off");
        // A filter that is switched off overrides its type. Types without a counterpart, LPHP
        // among them, fall back to LP12.
        set ("filtType", ! filterOn ? 5 : ft == "LP12" ? 0 : ft == "LP24" ? 1 : ft == "LPM" ? 2 : ft == "BP" ? 3 : ft == "HP" ? 4 : 0);
        set ("cutoff", clamp (hertz (text ("filter freq")), 20.0, 20000.0));
        if (ft != "LPHP")
        {
            // With LPHP this field is not taken as resonance, hence the zero in the other branch.
            set ("reso", clamp (number ("filter resonance / freq HP") / 10.0, 0.0, 1.0));
        }
        else
        {
            set ("reso", 0);
            if (filterOn)
                note ("the LP+HP filter is played as LP12 (no high-pass)");
        }
        set ("fEnv", clamp (number ("filter env amt") / 10.0, -1.0, 1.0));
        const auto track = text ("filter track");
        set ("fTrack", track == "1/3" ? 1.0 / 3.0 : track == "2/3" ? 2.0 / 3.0 : track == "3/3" ? 1.0 : 0.0);
        set ("fVel", is ("filter velocity on/off") ? 0.5 : 0.0);

        // Envelopes; an NS4 decay of "inf" holds the level.
        const char* const prefixes[] = { "filter", "amp" };
        // The rows must stay in the order of the prefixes above, and the columns in the order
        // attack, decay, sustain, release.
        const char* const ids[2][4] = { { "fA", "fD", "fS", "fR" }, { "aA", "aD", "aS", "aR" } };
        for (int e = 0; e < 2; ++e)
        {
            const juce::String p = prefixes[e];
            const double a = seconds (text ((p + " env attack").toRawUTF8()));
            const double d = seconds (text ((p + " env decay").toRawUTF8()));
            const double r = seconds (text ((p + " env release").toRawUTF8()));
            set (ids[e][0], clamp (a, 0.0005, 10.0));
            // A decay of "inf" arrives as -1 and becomes the longest decay with full sustain. A
            // finite one gets sustain 0, so "300 ms" gives a decay of 0.3 that falls to silence or
            // to the filter's base.
            set (ids[e][1], d < 0.0 ? 20.0 : clamp (d, 0.005, 20.0));
            set (ids[e][2], d < 0.0 ? 1.0 : 0.0);
            // An endless release is played as the longest one, 20 seconds.
            set (ids[e][3], r < 0.0 ? 20.0 : clamp (r, 0.005, 20.0));
        }
        // Raw 0 to 3 become 0, 1/3, 2/3 and 1; a missing field (-1) becomes 0.
        set ("aVel", clamp ((double) program.raw ('y', "amp env velocity", i) / 3.0, 0.0, 1.0));
        if (std::abs (number ("osc env amt")) > 0.05)
            note ("the oscillator envelope is not carried over");

        // LFO: Triangle 0, Saw 1, Square 2, Random 3.
        const auto lfoShape = text ("LFO shape");
        set ("lfoWave", lfoShape == "square" ? 2 : lfoShape == "S/H" ? 3 : lfoShape.contains ("saw") ? 1 : 0);
        const auto lfoRateText = text ("LFO rate/time");
        const double lfoBeats = divisionBeats (lfoRateText);
        if (is ("LFO mst clk on/off") && lfoBeats > 0.0)
        {
            set ("lfoSync", 1);
            set ("lfoDiv", nearestDivision (lfoBeats, lfoDivisions, 11));
        }
        else
        {
            set ("lfoRate", clamp (hertz (lfoRateText), 0.05, 20.0));
        }
        const auto target = text ("LFO target");
        const auto amount = text ("LFO mod amt");
        const double x = leadingNumber (amount);
        // Tells the vibrato below whether it may take over the LFO. It stays true when the LFO has
        // no target, an amount near zero, or a target that is not carried over.
        bool lfoFree = true;
        if (target == "PITCH")
        {
            // Semitones are turned into cents, so "1 semi" gives 100, which is also the limit;
            // other texts are taken as they are.
            const double p = amount.containsIgnoreCase ("semi") ? x * 100.0 : x;
            set ("lfoPitch", clamp (p, 0.0, 100.0));
            lfoFree = p < 0.5;
        }
        else if (target == "FILTER")
        {
            // The full amount of 10 maps to 4.
            set ("lfoFilter", clamp (x / 10.0 * 4.0, 0.0, 4.0));
            lfoFree = x < 0.05;
        }
        else if (target == "OSC CTRL" && x > 0.05)
        {
            note ("the LFO on the oscillator control is not carried over");
        }

        // Vibrato.
        const auto mode = text ("vibrato mode");
        // An amount of 10 gives a depth of 50.
        const double depth = clamp (number ("vibrato amount") * 5.0, 0.0, 100.0);
        const double rate = clamp (hertz (text ("vibrato rate")), 0.05, 20.0);
        if (mode == "WHL")
        {
            set ("wheelVib", depth);
        }
        else if (mode == "A.T.")
        {
            set ("atVib", depth);
        }
        else if (mode == "ON" || mode == "DLY")
        {
            // Constant vibrato borrows the layer's LFO as an unsynced triangle on pitch. This has
            // to come after the LFO section, because it relies on lfoFree and sets the same
            // parameters anew.
            if (lfoFree)
            {
                set ("lfoWave", 0);
                set ("lfoSync", 0);
                set ("lfoRate", rate);
                set ("lfoPitch", depth);
                if (mode == "DLY")
                    note ("delayed vibrato starts at once");
            }
            else
            {
                note ("vibrato is left out (the LFO is in use)");
            }
        }
        // Wheel and aftertouch vibrato run at the LFO's rate, so their own rate is used only if
        // the LFO has no other job; otherwise the LFO keeps its rate.
        if ((mode == "WHL" || mode == "A.T.") && lfoFree)
            set ("lfoRate", rate);

        // Arpeggiator: only the plain "Arp" mode exists here.
        const bool run = is ("arpeggiator run on/off");
        const auto arpMode = text ("arpeggiator mode");
        set ("arpOn", run && arpMode == "Arp" ? 1 : 0);
        if (run)
        {
            if (arpMode != "Arp")
                note ("the arpeggiator's " + arpMode + " mode is not available, so it is off");
            if (is ("arp pattern on/off"))
                note ("arpeggiator patterns are not carried over");
        }
        const auto direction = text ("arp direction");
        set ("arpMode", direction == "DOWN" ? 1 : direction == "UP/DOWN" ? 2 : direction == "RANDOM" ? 3 : 0);
        // Spreads 0..10 over four choices: 4 gives 1.2, which rounds to 1, and 10 gives 3.
        set ("arpRange", clamp (std::nearbyint (number ("arp range/env") / 10.0 * 3.0), 0.0, 3.0));

        const auto arpRateText = text ("arp rate/time");
        const double b = divisionBeats (arpRateText);
        // A quarter of a beat is used when the rate text gives neither a division nor a positive
        // number.
        double beats = 0.25;
        if (is ("arp MST CLK on/off") && b > 0.0)
        {
            beats = b;
        }
        else if (const double bpm = leadingNumber (arpRateText); bpm > 0.0)
        {
            // Only an arpeggiator that is running and audible may claim the tempo, and only while
            // nothing else has.
            if (run && sounding && ! clockInUse)
            {
                // The first free-running arpeggiator sets the tempo.
                double t = bpm, f = 1.0;
                // Halves a fast rate until it is at most 200, three times at most, and keeps the
                // factor so that the steps stay as fast: 300 gives tempo 150 with steps of half a
                // beat, 500 gives 125 with a quarter.
                for (int k = 0; k < 3 && t > 200.0; ++k)
                    t /= 2.0, f *= 2.0;
                tempo = clamp (t, 40.0, 240.0);
                beats = 1.0 / f;
                // From here on the later layers must adapt to this tempo and cannot replace it.
                clockInUse = true;
            }
            else
            {
                // Fits the free rate to the existing tempo: at tempo 120, a rate of 240 gives half
                // a beat.
                beats = tempo / bpm;
            }
        }
        // The floor keeps the logarithm in the search finite should the beats come out as 0.
        set ("arpRate", nearestDivision (std::max (beats, 0.01), arpDivisions, 6));

        // A missing pan (-1) and a raw 0 both stay without a note.
        if (sounding && program.raw ('y', "pan", i) > 0)
            note ("pan is not carried over");
    }
}
} // namespace ns4
