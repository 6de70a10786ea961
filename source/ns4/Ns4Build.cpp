// One translation pass: layer scene and sections, split and zones, organ, pianos, the
// synth step, the effect chains and the single reverb.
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

// Key number of a note text: "C4" -> 60; anything that is no note -> 60.
int noteNumber (const juce::String& text)
{
    const auto u = text.trim().toUpperCase();
    if (u.length() < 2 || u[0] < 'A' || u[0] > 'G')
        return 60;
    // The table is indexed from A while octaves start at C, hence 9 and 11 come first: "A4" gives
    // 9 + 48 + 12 = 69.
    static const int semis[] = { 9, 11, 0, 2, 4, 5, 7 };
    return semis[u[0] - 'A'] + 12 * atoiOf (u.substring (1)) + 12;
}

// One layer's keyboard range, as zones 0 to 3 with both ends included. The defaults cover the
// whole keyboard and stay in force when the split is off or the zone text is unusable.
struct LayerRecord
{
    char section;
    int instance;
    // The parameter id without its layer suffix; layerSuffix adds that when the zone is written.
    const char* zoneId;
    bool layerOn = false;
    int first = 0, last = 3;
};

// Reduces up to three split points to one. The layers that are on vote with their edges for the
// split to keep, then each layer is placed below it, above it or on both sides. The layerOn flags
// must be filled in before the call.
void splitAndZones (const Program& program, Builder& builder, std::vector<LayerRecord>& layers)
{
    if (isOn (program.text ('m', "split on/off", 0)))
        for (auto& r : layers)
        {
            const auto t = program.text (r.section, "KB zones", r.instance);
            // One character per zone, '1' where the layer plays: "0110" gives first 1 and last 2.
            // Only the outer ones count, so "1001" becomes the full range. A text without any '1'
            // would give -1 for both ends, so it is passed over.
            if (t.length() == 4 && t.containsChar ('1'))
            {
                r.first = t.indexOfChar ('1');
                r.last = t.lastIndexOfChar ('1');
            }
        }

    // counts[k]: layer edges at the split between keyboard zones k and k + 1.
    int counts[3] {};
    for (const auto& r : layers)
    {
        // Silent layers and those over the full keyboard have no edge that matters, so they do not
        // vote.
        if (! r.layerOn || (r.first == 0 && r.last == 3))
            continue;
        // A layer over zones 1 to 2 has two inner edges and adds one to counts[0] and one to
        // counts[2].
        if (r.first > 0)
            ++counts[r.first - 1];
        if (r.last <= 2)
            ++counts[r.last];
    }
    // The top split wins only with more votes than both others; otherwise the middle one wins ties
    // with the lowest. No votes at all gives 1, {1, 0, 1} gives 0 and {0, 0, 1} gives 2.
    const int s = counts[2] > std::max (counts[0], counts[1]) ? 2 : (counts[0] <= counts[1] ? 1 : 0);
    static const char* const splitNames[] = { "KB zones 1-2 split point", "KB zones 2-3 split point",
                                              "KB zones 3-4 split point" };
    builder.set ("split", clamp (noteNumber (program.text ('m', splitNames[s], 0)), 36, 96));

    bool several = false;
    for (const auto& r : layers)
    {
        // Zone 0 is both sides of the split, 1 below it and 2 above it. With s = 1, a layer over
        // zones 0 to 1 gets 1, one over 2 to 3 gets 2, and one over 1 to 2 gets 0.
        int zone = 0;
        if (! (r.first == 0 && r.last == 3))
        {
            if (r.last > s)
            {
                if (r.first > s)
                {
                    zone = 2;
                    // The layer ends below the top of the keyboard, and that upper edge cannot be
                    // kept beside the split.
                    several |= r.layerOn && r.last < 3;
                }
                else
                {
                    // The layer crosses the kept split without filling the keyboard, so zone 0
                    // widens it to all keys.
                    several |= r.layerOn;
                }
            }
            else
            {
                zone = 1;
                several |= r.layerOn && r.first > 0 && r.first - 1 != s;
            }
        }
        builder.set (juce::String (r.zoneId) + layerSuffix (r.instance), zone);
    }
    if (several)
        builder.note ("More than one split point: only one is kept, so some layers cover more keys");
}

void buildOrgan (const Program& program, Builder& builder, const char* layerField, bool organOn)
{
    builder.set ("organOn", organOn ? 1 : 0);
    // One text serves both organ layers; each layer looks up the part that belongs to its own
    // model.
    const auto vibrato = program.text ('m', "organ vib/chorus type", 0);
    for (int i = 0; i < 2; ++i)
    {
        const juce::String sfx = layerSuffix (i);
        const auto set = [&] (const juce::String& id, double v) { builder.set (id + sfx, v); };
        const auto on = [&] (const char* name) { return isOn (program.text ('o', name, i)) ? 1.0 : 0.0; };
        set ("organLayer", on (layerField));
        set ("organVol", level (program.text ('o', "volume", i)));
        set ("organOct", octaveIndex (program.text ('o', "octave shift", i)));
        const auto m = program.text ('o', "organ model", i);
        // Any other text, including the plain B3, falls to model 0.
        const int model = m == "B3 BASS" ? 1 : m == "VOX" ? 2 : m == "FARF" ? 3 : m == "PIPE1" ? 4 : m == "PIPE2" ? 5 : 0;
        set ("organModel", model);
        for (int n = 1; n <= 9; ++n)
        {
            const auto t = program.text ('o', ("drawbar " + juce::String (n)).toRawUTF8(), i);
            // A text with '+' is judged by its first character alone: '5' gives 8, '4' gives 4,
            // anything else 0. Other texts are read as a number, and the clamp below holds the
            // result within 0 to 8.
            const int v = t.containsChar ('+') ? (t.startsWith ("5") ? 8 : t.startsWith ("4") ? 4 : 0) : atoiOf (t);
            set ("db" + juce::String (n), clamp (v, 0, 8));
        }
        set ("percOn", on ("percussion on/off"));
        set ("perc3rd", on ("perc harm 3rd on/off"));
        set ("percFast", on ("perc decay fast on/off"));
        set ("percSoft", on ("perc vol soft on/off"));
        set ("vibOn", on ("vib/chorus on/off"));

        // Models 4 and 5 share one prefix, as do 0 and 1.
        const char* prefix = model == 2 ? "VOX->" : model == 3 ? "FARF->" : model >= 4 ? "PIPE->" : "B3->";
        const int at = vibrato.indexOf (prefix);
        // The two characters after the prefix are the type: "VOX->V3" gives "V3" for model 2. A
        // missing prefix gives an empty code, which matches no type.
        const auto code = at < 0 ? juce::String() : vibrato.substring (at + (int) std::strlen (prefix)).substring (0, 2);
        static const char* const types[] = { "V1", "V2", "V3", "C1", "C2", "C3" };
        // When no type matches, vibType is not written for this layer, so this step leaves no
        // entry for it in the builder.
        for (int k = 0; k < 6; ++k)
            if (code == types[k])
                set ("vibType", k);
        set ("organSus", on ("organ susped on/off"));
    }
    builder.set ("rotOn", isOn (program.text ('m', "organ rotary spkr on/off", 0)) ? 1 : 0);
    builder.set ("rotFast", program.text ('m', "rotary spkr slow/fast", 0) == "fast" ? 1 : 0);
    builder.set ("rotDrive", clamp (program.number ('m', "rotary spkr drive", 0) / 10.0, 0.0, 1.0));
}

const char* pianoName (std::uint32_t id)
{
    for (const auto& p : ns4gen::pianoNames)
        if (p.id == id)
            return p.name;
    // An empty name is a valid answer: the bundle resolution then skips matching by name and
    // relies on the dependency lists.
    return "";
}

// Writes the piano parameters and also fills result.pianos, from which the bundle code finds the
// sound files and build decides whether each piano's reverb counts.
void buildPianos (const Program& program, Builder& builder, Translated& result, const char* layerField, bool pianoOn)
{
    builder.set ("pianoOn", pianoOn ? 1 : 0);
    for (int i = 0; i < 2; ++i)
    {
        const juce::String sfx = layerSuffix (i);
        const auto set = [&] (const char* id, double v) { builder.set (juce::String (id) + sfx, v); };
        const auto on = [&] (const char* name) { return isOn (program.text ('p', name, i)) ? 1.0 : 0.0; };
        const bool layer = isOn (program.text ('p', layerField, i));
        set ("pianoLayer", layer ? 1 : 0);
        set ("pianoVol", level (program.text ('p', "volume", i)));
        set ("pianoOct", octaveIndex (program.text ('p', "octave shift", i)));
        const auto touch = program.text ('p', "touch", i);
        set ("touch", touch == "light" ? 0 : touch == "heavy" ? 2 : 1);
        set ("softrel", on ("soft rel on/off"));
        set ("stringRes", on ("string res on/off"));
        set ("pedalNoise", on ("pedal noise on/off"));
        set ("dynComp", clamp ((double) program.raw ('p', "dyn comp", i), 0, 3));
        set ("pianoUnison", clamp ((double) program.raw ('p', "unison level", i), 0, 3));
        const auto t = program.text ('p', "timbre", i);
        // The tests run from the highest index down, so a text containing several of these words
        // takes the first one listed here.
        set ("pianoTimbre", t.contains ("DYNO2") ? 5 : t.contains ("DYNO1") ? 4 : t.contains ("BRIGHT") ? 3
                            : t.contains ("MID") ? 2 : t.contains ("SOFT") ? 1 : 0);

        auto& sound = result.pianos[(size_t) i];
        // The layer switch alone is not enough: with the piano section off, no sound file is
        // sought for this layer.
        sound.used = layer && pianoOn;
        sound.named = true;
        // A negative raw value becomes 0 before the cast, which would otherwise wrap it into a
        // huge id.
        sound.id = (std::uint32_t) std::max<std::int64_t> (program.raw ('p', "piano model ID/name", i), 0);
        sound.name = juce::String::fromUTF8 (pianoName (sound.id));
        const auto type = program.text ('p', "piano type", i);
        // The category is compared with the folder part of bundle entry names, so "Clav" is
        // spelled out to give "Piano/Clavinet".
        sound.category = "Piano/" + (type == "Clav" ? juce::String ("Clavinet") : type);
    }
}

// Picks one of the six effect sets' reverbs for the whole program. Sets that are not sounding are
// ignored, and among the lit ones the largest amount wins.
void singleReverb (Builder& builder, const Rv (&records)[6])
{
    int lit = 0, dark = 0, best = -1;
    for (int i = 0; i < 6; ++i)
    {
        if (! records[i].sounding)
            continue;
        if (! records[i].on)
        {
            // A sounding layer without reverb is counted because it will be heard through the
            // shared one, which makes the note below necessary.
            ++dark;
            continue;
        }
        ++lit;
        // The strict comparison keeps the earlier set when amounts are equal.
        if (best < 0 || records[i].amount > records[best].amount)
            best = i;
    }
    const bool several = dark > 0 || lit > 1;
    int chosen = -1;
    // A pick of 0 to 5 already in the builder is obeyed and -2 keeps the reverb off. Any other
    // value takes the best set and stores the outcome, so a further call with this builder makes
    // the same choice.
    if (builder.reverbPick >= 0 && builder.reverbPick <= 5)
        chosen = builder.reverbPick;
    else if (builder.reverbPick != -2)
        chosen = best, builder.reverbPick = best >= 0 ? best : -2;

    builder.set ("revOn", chosen >= 0 ? 1 : 0);
    // With no reverb chosen only revOn is written; the mix, type, tone and note are left out.
    if (chosen < 0)
        return;
    const auto& r = records[chosen];
    builder.set ("revmix", clamp (r.amount / 10.0, 0.0, 1.0));
    const auto& t = r.type;
    builder.set ("revType", t.startsWith ("SPRING") ? 0 : t.startsWith ("ROOM") ? 1 : t.startsWith ("BOOTH") ? 1
                            : t.startsWith ("HALL") ? 3 : t.startsWith ("CATH") ? 4 : 2);
    builder.set ("revTone", r.tone == "DARK" ? 0 : r.tone == "BRIGHT" ? 2 : 1);
    if (several)
        builder.note ("One reverb for all layers: the strongest layer's reverb is used for everything");
}
} // namespace

// Reads digits by hand so that long runs stay defined: "9999999999" gives 2147483647, and with a
// minus sign -2147483647.
int atoiOf (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = p.getAndAdvance() == '-';
    long long v = 0;
    // Stopping once v reaches 100000000000 keeps the multiplication far inside long long, yet well
    // above the int limit applied next.
    while (*p >= '0' && *p <= '9' && v < 100000000000LL)
        v = v * 10 + (p.getAndAdvance() - '0');
    v = std::min<long long> (v, 2147483647LL);
    return (int) (negative ? -v : v);
}

double level (const juce::String& text)
{
    // "off" is tested first because it stands for the bottom of the range, not for a number.
    if (text.containsIgnoreCase ("off"))
        return -40.0;
    return clamp (leadingNumber (text), -40.0, 6.0);
}

int octaveIndex (const juce::String& text)
{
    const int v = atoiOf (text);
    // Shifts of -2 to 2 map to 0 to 4 and anything beyond sticks to the nearer end: "-3" gives 0
    // and "+5" gives 4.
    return v < -2 ? 0 : (v < 2 ? v + 2 : 4);
}

// The order matters: section and layer switches come first because the split vote needs them,
// buildPianos must run before its used flags are read for the reverb, and singleReverb needs all
// six records.
void build (const Program& program, Builder& builder, Translated& result)
{
    // The active scene selects which set of switches is read; from here on layerField and
    // sectionOn hide the difference from the other steps.
    const bool sceneII = program.text ('m', "which layer scene is active", 0) == "II";
    const char* layerField = sceneII ? "layer on/off (scene II)" : "layer on/off";
    const auto sectionOn = [&] (const char* section)
    {
        const auto name = juce::String (section) + " section on/off" + (sceneII ? " (layer scene II)" : "");
        return isOn (program.text ('m', name.toRawUTF8(), 0));
    };
    const bool organOn = sectionOn ("organ"), pianoOn = sectionOn ("piano"), synthOn = sectionOn ("synth");
    const auto layerOn = [&] (char section, int instance)
    {
        const bool on = section == 'o' ? organOn : section == 'p' ? pianoOn : synthOn;
        return on && isOn (program.text (section, layerField, instance));
    };

    std::vector<LayerRecord> layers = { { 'o', 0, "organZone" }, { 'o', 1, "organZone" }, { 'p', 0, "pianoZone" },
                                        { 'p', 1, "pianoZone" }, { 'y', 0, "synthZone" }, { 'y', 1, "synthZone" },
                                        { 'y', 2, "synthZone" } };
    for (auto& r : layers)
        r.layerOn = layerOn (r.section, r.instance);
    splitAndZones (program, builder, layers);

    buildOrgan (program, builder, layerField, organOn);
    buildPianos (program, builder, result, layerField, pianoOn);

    builder.set ("synthOn", synthOn ? 1 : 0);
    // The raw value counts up from 30, so 90 means a tempo of 120; negative values are treated as
    // 0.
    double tempo = (double) std::max<std::int64_t> (program.raw ('m', "master clock tempo", 0), 0) + 30.0;
    bool clockInUse = false;
    // One sounding synth layer whose arpeggiator or LFO follows the master clock is enough, so the
    // loop stops at the first.
    if (synthOn)
        for (int i = 0; i < 3 && ! clockInUse; ++i)
            clockInUse = isOn (program.text ('y', layerField, i))
                         && (isOn (program.text ('y', "arp MST CLK on/off", i)) || isOn (program.text ('y', "LFO mst clk on/off", i)));
    buildSynth (program, builder, result, layerField, synthOn, tempo, clockInUse);
    // Written after buildSynth, which receives tempo by reference and may change it; rounding and
    // the 40 to 240 limit apply to the final value.
    builder.set ("arpTempo", clamp (std::round (tempo), 40.0, 240.0));

    Rv records[6];
    records[0] = effects (program, builder, 'm', 0, "_org", "Organ");
    // Both organ layers share one effect set, so either of them makes it sound.
    records[0].sounding = organOn && (isOn (program.text ('o', layerField, 0)) || isOn (program.text ('o', layerField, 1)));
    records[1] = effects (program, builder, 'p', 0, "_pA", "Piano A");
    records[1].sounding = result.pianos[0].used;
    records[2] = effects (program, builder, 'p', 1, "_pB", "Piano B");
    records[2].sounding = result.pianos[1].used;
    static const char* const synthSuffixes[] = { "_sA", "_sB", "_sC" };
    static const char* const synthNames[] = { "Synth A", "Synth B", "Synth C" };
    for (int i = 0; i < 3; ++i)
    {
        // The chain is translated even for a silent layer; only its reverb is kept out of the
        // choice, through sounding.
        records[3 + i] = effects (program, builder, 'y', i, synthSuffixes[i], synthNames[i]);
        records[3 + i].sounding = synthOn && isOn (program.text ('y', layerField, i));
    }
    singleReverb (builder, records);
}
} // namespace ns4
