// The rows of every block of host parameters.
#include "processor/ParameterTable.h"

// Rows in creation order inside each block. Skews are stored as the float the range
// uses; the comment beside each gives the value at mid-travel (normalised 0.5),
// start + (end - start) * 0.5^(1 / skew).
namespace params
{
namespace
{
    // The default is stored as 1 or 0 because every row keeps its default as a float. The version
    // hint is 1 unless a row passes its own.
    constexpr Row toggle (const char* id, const char* name, bool on, int versionHint = 1)
    {
        return { .id = id, .name = name, .kind = Kind::toggle, .defaultValue = on ? 1.0f : 0.0f, .versionHint = versionHint };
    }

    // The default is given in the parameter's own unit, not as a 0..1 position. A skew below 1
    // gives the low end of the range more of the travel, a skew above 1 the high end, and 1 is
    // linear.
    constexpr Row continuous (const char* id, const char* name, float start, float end, float interval, float skew,
                              float defaultValue, Text text)
    {
        return { .id = id, .name = name, .kind = Kind::continuous, .start = start, .end = end, .interval = interval,
                 .skew = skew, .defaultValue = defaultValue, .text = text };
    }

    // 0..1, linear.
    constexpr Row amount (const char* id, const char* name, float defaultValue)
    {
        return continuous (id, name, 0.0f, 1.0f, 0.0f, 1.0f, defaultValue, Text::percent);
    }

    // Layer and master volumes: -40..6 dB, mid-travel -7.473 dB.
    constexpr Row volume (const char* id, const char* name)
    {
        // With a skew of 2 the 0 dB default sits at (40/46)^2, about 76% of the travel, which
        // leaves the last quarter for the 6 dB of boost.
        return continuous (id, name, -40.0f, 6.0f, 0.0f, 2.0f, 0.0f, Text::decibel);
    }

    // EQ gains: -12..12 dB, linear.
    constexpr Row eqGain (const char* id, const char* name)
    {
        // The range is symmetric and linear, so the flat default of 0 dB lies exactly at
        // mid-travel.
        return continuous (id, name, -12.0f, 12.0f, 0.0f, 1.0f, 0.0f, Text::decibel);
    }

    // The default is a position in the list, counted from 0, and must lie inside it. The row only
    // views the list, so the array has to outlive it; the lists below are at namespace scope and
    // do.
    constexpr Row choice (const char* id, const char* name, std::span<const char* const> choices, int defaultIndex)
    {
        return { .id = id, .name = name, .kind = Kind::choice, .defaultValue = (float) defaultIndex, .choices = choices };
    }

    // Skews shared by several rows.
    constexpr float timeSkew = 0.21533827f;   // glide 0..2 s: 0.08 s; attack 0.0005..10 s: 0.4005 s; 0.005..20 s: 0.8048 s
    // The 3000 Hz default of the cutoff row lands at about 67% of the travel.
    constexpr float cutoffSkew = 0.21372369f; // 20..20000 Hz: 800 Hz
    // The LFO's default of 5 Hz lies at about 60% of the travel.
    constexpr float lfoRateSkew = 0.36263394f; // 0.05..20 Hz: 3 Hz
    constexpr float centsSkew = 0.5f;         // 0..100 ct: 25 ct
    constexpr float octavesSkew = 0.6f;       // 0..4 oct: 1.26 oct
    // For this skew and the two below it, the mid-travel value is also the default of the row that
    // uses it, so those three controls start in the centre. Changing a range means working out its
    // skew again.
    constexpr float mod1RateSkew = 0.62134355f; // 0.1..12 Hz: 4 Hz
    constexpr float mod2RateSkew = 0.2910881f;  // 0.05..6 Hz: 0.6 Hz
    constexpr float delayTimeSkew = 0.4618811f; // 0.02..1.5 s: 0.35 s

    // Choice lists, index 0 first. Their order is stored in programs.
    constexpr const char* zones[] = { "Whole", "Lower", "Upper" };
    // Index 2 is "0", so the octave rows use 2 as their default for no shift.
    constexpr const char* octaves[] = { "-2", "-1", "0", "+1", "+2" };
    constexpr const char* touches[] = { "Light", "Normal", "Heavy" };
    constexpr const char* timbres[] = { "Off", "Soft", "Mid", "Bright", "Dyno 1", "Dyno 2" };
    // Shared by dynComp, pianoUnison and unison, so an edit here changes all three. Index and
    // label agree: index 2 is "2".
    constexpr const char* offToThree[] = { "Off", "1", "2", "3" };
    constexpr const char* organModels[] = { "B3", "B3 Bass", "Vox", "Farfisa", "Pipe 1", "Pipe 2" };
    constexpr const char* vibratoTypes[] = { "V1", "V2", "V3", "C1", "C2", "C3" };
    constexpr const char* waves[] = { "Saw", "Square", "Pulse", "Triangle", "Sine", "Noise", "Sample" };
    constexpr const char* voiceModes[] = { "Poly", "Mono", "Legato" };
    // "Off" is the last entry here, while the timbre and amp lists have it first, so index 0 does
    // not mean off in every list.
    constexpr const char* filterTypes[] = { "LP12", "LP24", "Ladder", "Band", "HP", "Off" };
    constexpr const char* lfoWaves[] = { "Triangle", "Saw", "Square", "Random" };
    // Clock divisions of the synced LFO and of the first modulation effect.
    constexpr const char* cycleDivisions[] = { "4 Bars", "2 Bars", "1 Bar", "1/2", "1/4", "1/4T",
                                               "1/8", "1/8T", "1/16", "1/16T", "1/32" };
    constexpr const char* arpModes[] = { "Up", "Down", "Up/Down", "Random", "As Played" };
    constexpr const char* arpRanges[] = { "1 Oct", "2 Oct", "3 Oct", "4 Oct" };
    // The arpeggiator has its own rate list, so an index does not carry over from the clock
    // divisions: 3 is "1/16" here but "1/2" in cycleDivisions.
    constexpr const char* arpRates[] = { "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32" };
    constexpr const char* reverbTypes[] = { "Spring", "Room", "Vavov", "Hall", "Cathedral" };
    constexpr const char* reverbTones[] = { "Dark", "Normal", "Bright" };
    constexpr const char* mod1Types[] = { "Tremolo", "Pan", "Ring Mod", "Wah", "Auto-Wah", "Pump" };
    constexpr const char* mod2Types[] = { "Chorus", "Flanger", "Phaser", "Vibe", "Ensemble", "Spin" };
    // Delay divisions: D dotted, T triplet.
    constexpr const char* delayDivisions[] = { "1/2", "1/4D", "1/4", "1/4T", "1/8D", "1/8",
                                               "1/8T", "1/16D", "1/16", "1/16T", "1/32" };
    constexpr const char* ampTypes[] = { "Off", "Twin", "JC", "Small" };

    // These three switches stand outside the blocks and each has its own accessor. Piano starts on
    // and the other two off, whereas the layer switches inside the blocks all start on.
    constexpr Row pianoOn = toggle ("pianoOn", "Piano On", true);
    constexpr Row organOn = toggle ("organOn", "Organ On", false);
    constexpr Row synthOn = toggle ("synthOn", "Synth On", false);

    // New rows go at the end, as pedalNoise does, because the order here is the creation order.
    // Dynamics runs to 1.5 and so cannot use the amount helper. Tune covers 100 cents, one
    // semitone, each way.
    constexpr Row piano[] = {
        toggle ("pianoLayer", "Piano Layer On", true),
        volume ("pianoVol", "Piano Volume"),
        choice ("pianoZone", "Piano Zone", zones, 0),
        choice ("pianoOct", "Piano Octave", octaves, 2),
        choice ("touch", "Touch", touches, 1),
        continuous ("dynamics", "Dynamics", 0.0f, 1.5f, 0.0f, 1.0f, 1.0f, Text::percent),
        amount ("keyoff", "Key-off Noise", 0.5f),
        toggle ("softrel", "Soft Release", false),
        continuous ("tune", "Tune", -100.0f, 100.0f, 0.0f, 1.0f, 0.0f, Text::cents),
        choice ("pianoTimbre", "Piano Timbre", timbres, 0),
        choice ("dynComp", "Dyn Comp", offToThree, 0),
        choice ("pianoUnison", "Piano Unison", offToThree, 0),
        toggle ("stringRes", "String Resonance", false),
        amount ("stringResLvl", "String Res Level", 0.5f),
        // Added after the first release; the hint tells hosts it is newer.
        toggle ("pedalNoise", "Pedal Noise", false, 2),
    };

    // The organ is split into a head and a tail because its drawbars are a different type and
    // cannot sit in an array of rows. A caller has to fetch all three parts to get the whole
    // organ.
    constexpr Row organHead[] = {
        toggle ("organLayer", "Organ Layer On", true),
        volume ("organVol", "Organ Volume"),
        choice ("organZone", "Organ Zone", zones, 0),
        choice ("organOct", "Organ Octave", octaves, 2),
        choice ("organModel", "Organ Model", organModels, 0),
    };

    // Nine drawbars from the lowest pitch to the highest. Each entry sets only a footage and a
    // value, with no id or range. The first three start at 8 and the other six at 0.
    constexpr Drawbar drawbarRows[] = {
        { "16'", 8.0f }, { "5 1/3'", 8.0f }, { "8'", 8.0f }, { "4'", 0.0f }, { "2 2/3'", 0.0f },
        { "2'", 0.0f }, { "1 3/5'", 0.0f }, { "1 1/3'", 0.0f }, { "1'", 0.0f },
    };

    // Percussion and vibrato start off but already have a setting waiting: fast percussion, and
    // index 5 of the vibrato list, "C3".
    constexpr Row organTail[] = {
        toggle ("percOn", "Percussion", false),
        toggle ("perc3rd", "Percussion Third", false),
        toggle ("percFast", "Percussion Fast", true),
        toggle ("percSoft", "Percussion Soft", false),
        toggle ("vibOn", "Vibrato/Chorus", false),
        choice ("vibType", "Vibrato Type", vibratoTypes, 5),
        toggle ("organSus", "Organ Sustain", false),
        amount ("click", "Key Click", 0.5f),
    };

    constexpr Row rotary[] = {
        toggle ("rotOn", "Rotary On", true),
        toggle ("rotFast", "Rotary Fast", false),
        amount ("rotDrive", "Rotary Drive", 0.2f),
    };

    // The filter envelope (fA, fD, fS, fR) and the amp envelope (aA, aD, aS, aR) use the same
    // ranges and differ only in defaults. Attack may go down to 0.0005 s, decay and release only
    // to 0.005 s. They share one skew, so mid-travel is 0.4005 s for attack but 0.8048 s for the
    // others. Both attacks start at their minimum. The filter envelope amount has a sign and is
    // linear, so zero is at mid-travel. The LFO, wheel and aftertouch depths all start at 0.
    constexpr Row synth[] = {
        toggle ("synthLayer", "Synth Layer On", true),
        volume ("synthVol", "Synth Volume"),
        choice ("synthZone", "Synth Zone", zones, 0),
        choice ("synthOct", "Synth Octave", octaves, 2),
        choice ("wave", "Oscillator", waves, 0),
        amount ("shape", "Shape", 0.0f),
        choice ("unison", "Unison", offToThree, 0),
        choice ("voiceMode", "Voice Mode", voiceModes, 0),
        continuous ("glide", "Glide", 0.0f, 2.0f, 0.0f, timeSkew, 0.0f, Text::time),
        choice ("filtType", "Filter Type", filterTypes, 1),
        continuous ("cutoff", "Cutoff", 20.0f, 20000.0f, 0.0f, cutoffSkew, 3000.0f, Text::frequency),
        amount ("reso", "Resonance", 0.15f),
        continuous ("fEnv", "Filter Env Amount", -1.0f, 1.0f, 0.0f, 1.0f, 0.3f, Text::signedPercent),
        amount ("fTrack", "Key Track", 0.5f),
        amount ("fVel", "Filter Velocity", 0.3f),
        continuous ("fA", "Filter Attack", 0.0005f, 10.0f, 0.0f, timeSkew, 0.0005f, Text::time),
        continuous ("fD", "Filter Decay", 0.005f, 20.0f, 0.0f, timeSkew, 0.6f, Text::time),
        amount ("fS", "Filter Sustain", 0.2f),
        continuous ("fR", "Filter Release", 0.005f, 20.0f, 0.0f, timeSkew, 0.4f, Text::time),
        continuous ("aA", "Amp Attack", 0.0005f, 10.0f, 0.0f, timeSkew, 0.0005f, Text::time),
        continuous ("aD", "Amp Decay", 0.005f, 20.0f, 0.0f, timeSkew, 1.0f, Text::time),
        amount ("aS", "Amp Sustain", 0.8f),
        continuous ("aR", "Amp Release", 0.005f, 20.0f, 0.0f, timeSkew, 0.3f, Text::time),
        amount ("aVel", "Amp Velocity", 0.5f),
        choice ("lfoWave", "LFO Wave", lfoWaves, 0),
        continuous ("lfoRate", "LFO Rate", 0.05f, 20.0f, 0.0f, lfoRateSkew, 5.0f, Text::hertz),
        continuous ("lfoPitch", "LFO to Pitch", 0.0f, 100.0f, 0.0f, centsSkew, 0.0f, Text::cents),
        continuous ("lfoFilter", "LFO to Filter", 0.0f, 4.0f, 0.0f, octavesSkew, 0.0f, Text::octave),
        continuous ("wheelVib", "Wheel to Vibrato", 0.0f, 100.0f, 0.0f, centsSkew, 0.0f, Text::cents),
        continuous ("wheelFilter", "Wheel to Filter", 0.0f, 4.0f, 0.0f, octavesSkew, 0.0f, Text::octave),
        continuous ("atVib", "Aftertouch to Vibrato", 0.0f, 100.0f, 0.0f, centsSkew, 0.0f, Text::cents),
        continuous ("atFilter", "Aftertouch to Filter", 0.0f, 4.0f, 0.0f, octavesSkew, 0.0f, Text::octave),
        toggle ("lfoSync", "LFO Master Clock", false),
        choice ("lfoDiv", "LFO Clock Rate", cycleDivisions, 4),
        toggle ("arpOn", "Arpeggiator", false),
        choice ("arpMode", "Arp Mode", arpModes, 0),
        choice ("arpRange", "Arp Range", arpRanges, 0),
        choice ("arpRate", "Arp Rate", arpRates, 3),
    };

    // Tempo has an interval of 1, so it moves in whole beats per minute. The split point is
    // written out in full because no helper makes integer rows; its values are MIDI note numbers,
    // with 60, middle C, as default. The ids bass, mid and treble appear again in the effect
    // block, so an id alone does not tell which block a row belongs to.
    constexpr Row global[] = {
        continuous ("arpTempo", "Master Tempo", 40.0f, 240.0f, 1.0f, 1.0f, 120.0f, Text::bpm),
        toggle ("followHost", "Follow DAW Tempo", true),
        { .id = "split", .name = "Split Point", .kind = Kind::integer, .start = 36.0f, .end = 96.0f, .interval = 1.0f,
          .defaultValue = 60.0f, .text = Text::noteName },
        eqGain ("bass", "EQ Bass"),
        eqGain ("mid", "EQ Mid"),
        eqGain ("treble", "EQ Treble"),
        toggle ("revOn", "Reverb On", true),
        amount ("revmix", "Reverb Amount", 0.2f),
        amount ("revsize", "Reverb Size", 0.5f),
        choice ("revType", "Reverb Type", reverbTypes, 2),
        choice ("revTone", "Reverb Tone", reverbTones, 1),
    };

    // Delay time is held in seconds although its text is in milliseconds: the default 0.35 is 350
    // ms. Feedback ends at 0.9, short of full feedback. Each clocked effect keeps its free rate or
    // time beside a sync switch and a division, and all three switches start off or free: Mod 1
    // would begin at "1/8" and the delay at "1/8D". Mod 2 has no division.
    constexpr Row effect[] = {
        toggle ("mod1On", "Mod 1 On", false),
        choice ("mod1Type", "Mod 1 Type", mod1Types, 0),
        continuous ("mod1Rate", "Mod 1 Rate", 0.1f, 12.0f, 0.0f, mod1RateSkew, 4.0f, Text::hertz),
        amount ("mod1Amt", "Mod 1 Amount", 0.5f),
        toggle ("mod1Sync", "Mod 1 Master Clock", false),
        choice ("mod1Div", "Mod 1 Clock Rate", cycleDivisions, 6),
        toggle ("mod2On", "Mod 2 On", false),
        choice ("mod2Type", "Mod 2 Type", mod2Types, 0),
        continuous ("mod2Rate", "Mod 2 Rate", 0.05f, 6.0f, 0.0f, mod2RateSkew, 0.6f, Text::hertz),
        amount ("mod2Amt", "Mod 2 Amount", 0.5f),
        toggle ("dlyOn", "Delay On", false),
        continuous ("dlyTime", "Delay Time", 0.02f, 1.5f, 0.0f, delayTimeSkew, 0.35f, Text::milliseconds),
        continuous ("dlyFb", "Delay Feedback", 0.0f, 0.9f, 0.0f, 1.0f, 0.35f, Text::percent),
        amount ("dlyMix", "Delay Mix", 0.3f),
        toggle ("dlyPing", "Delay Ping-Pong", false),
        toggle ("dlySync", "Delay Master Clock", false),
        choice ("dlyDiv", "Delay Clock Time", delayDivisions, 4),
        toggle ("compOn", "Comp On", false),
        amount ("compAmt", "Comp Amount", 0.5f),
        toggle ("compFast", "Comp Fast", false),
        eqGain ("bass", "EQ Bass"),
        eqGain ("mid", "EQ Mid"),
        eqGain ("treble", "EQ Treble"),
        choice ("ampType", "Amp Sim", ampTypes, 0),
        amount ("ampDrive", "Amp Drive", 0.3f),
    };

    // Uses the same range and 0 dB default as the layer volumes, but under an id of its own and
    // outside the global rows.
    constexpr Row masterVolume = volume ("volume", "Volume");
}

// These accessors hand out views and references to constant tables that live as long as the
// program, so callers own nothing and may keep them. The tables are built at compile time, which
// makes them usable even from static initialisers elsewhere. A span takes its length from its
// array, so a row added above reaches callers with no count to update.
std::span<const Row> pianoBlock()        { return piano; }
std::span<const Row> organBlockHead()    { return organHead; }
std::span<const Row> organBlockTail()    { return organTail; }
std::span<const Drawbar> drawbars()      { return drawbarRows; }
std::span<const Row> rotaryRows()        { return rotary; }
std::span<const Row> synthBlock()        { return synth; }
std::span<const Row> globalRows()        { return global; }
std::span<const Row> effectBlock()       { return effect; }
const Row& volumeRow()                   { return masterVolume; }
const Row& pianoOnRow()                  { return pianoOn; }
const Row& organOnRow()                  { return organOn; }
const Row& synthOnRow()                  { return synthOn; }
}
