// The builder of the host parameters from their table rows.
#include "processor/Parameters.h"

#include "processor/ParameterText.h"

#include <cstring>

namespace params
{
namespace
{
    // Expands the constant table rows into one flat list of host parameters and turns each entry
    // into a framework parameter. build() walks the blocks in a fixed order and gives every copy
    // its layer or effect set suffix; parameters() keeps the result for the life of the program.
    // createLayout() passes each entry to createParameter(), which picks the framework class by
    // kind and attaches the text functions. The order of the pushes in build() is the host order,
    // so moving one shifts the index of the parameters after it.
    constexpr const char* layerSuffixes[] = { "", "_B", "_C" };
    constexpr const char* layerLetters[] = { "", "B", "C" };
    // Indexed by effect set number, as is fxSetNames. Both need effectSetCount entries, because
    // the clamps below use that count and not the array sizes.
    constexpr const char* fxSuffixes[] = { "", "_org", "_pA", "_pB", "_sA", "_sB", "_sC" };
    constexpr const char* fxSetNames[] = { "Global", "Organ", "Piano A", "Piano B", "Synth A", "Synth B", "Synth C" };

    // Id and name come separately because they differ per copy, while the rest is shared by all
    // copies of a row. The choices are copied as a span only, so the arrays behind them must
    // outlive the list.
    Parameter fromRow (const Row& row, const juce::String& id, const juce::String& name)
    {
        Parameter p;
        p.id = id;
        p.name = name;
        p.kind = row.kind;
        p.start = row.start;
        p.end = row.end;
        p.interval = row.interval;
        p.skew = row.skew;
        p.defaultValue = row.defaultValue;
        p.choices = row.choices;
        p.text = row.text;
        p.versionHint = row.versionHint;
        return p;
    }

    void addRow (std::vector<Parameter>& out, const Row& row)
    {
        out.push_back (fromRow (row, row.id, row.name));
    }

    // For example, the row "cutoff" on layer 1 gets the id "cutoff_B", and its name gains " (B)".
    void addLayerRow (std::vector<Parameter>& out, const Row& row, int layer)
    {
        out.push_back (fromRow (row, juce::String (row.id) + layerSuffix (layer), layerName (row.name, layer)));
    }

    // Only the layer switch (first row of a layered block) differs in default: on for
    // layer A, off for layers B and C.
    void addLayerBlock (std::vector<Parameter>& out, std::span<const Row> block, int layer)
    {
        for (size_t i = 0; i < block.size(); ++i)
        {
            addLayerRow (out, block[i], layer);
            // Must follow addLayerRow, since out.back() is then the row just added. This overrides
            // whatever default the table row holds.
            if (i == 0)
                out.back().defaultValue = layer == 0 ? 1.0f : 0.0f;
        }
    }

    void addOrganLayer (std::vector<Parameter>& out, int layer)
    {
        addLayerBlock (out, organBlockHead(), layer);

        const auto bars = drawbars();
        for (size_t i = 0; i < bars.size(); ++i)
        {
            Parameter p;
            // Drawbar ids count from 1: index 0 on layer 1 becomes "db1_B".
            p.id = "db" + juce::String ((int) i + 1) + layerSuffix (layer);
            p.name = layerName ("Drawbar " + juce::String (bars[i].footage), layer);
            p.kind = Kind::continuous;
            p.start = 0.0f;
            p.end = 8.0f;
            // Snaps to the nine whole positions 0 to 8, yet stays a float parameter. The processor
            // marks only float parameters as morphable, so Kind::integer would take the drawbars
            // out of morphing.
            p.interval = 1.0f;
            p.defaultValue = bars[i].defaultValue;
            p.text = Text::integer;
            out.push_back (p);
        }

        for (const auto& row : organBlockTail())
            addLayerRow (out, row, layer);
    }

    bool isGlobalId (const char* id)
    {
        // Compares the characters, because equal ids in two tables need not share one address.
        for (const auto& row : globalRows())
            if (std::strcmp (row.id, id) == 0)
                return true;
        return false;
    }

    // Layered blocks are added layer by layer, so a layer's parameters stand together in host
    // order.
    std::vector<Parameter> build()
    {
        std::vector<Parameter> out;
        out.reserve ((size_t) parameterCount);

        addRow (out, pianoOnRow());
        for (int layer = 0; layer < 2; ++layer)
            addLayerBlock (out, pianoBlock(), layer);

        addRow (out, organOnRow());
        for (int layer = 0; layer < 2; ++layer)
            addOrganLayer (out, layer);
        for (const auto& row : rotaryRows())
            addRow (out, row);

        addRow (out, synthOnRow());
        for (int layer = 0; layer < 3; ++layer)
            addLayerBlock (out, synthBlock(), layer);

        for (const auto& row : globalRows())
            addRow (out, row);

        // The global set's EQ already stands among the global rows.
        for (const auto& row : effectBlock())
            if (! isGlobalId (row.id))
                addRow (out, row);

        // Starts at 1 because set 0 was added above without a suffix. These sets keep their EQ
        // rows, so six sets of 25 rows give 150 entries, such as "dlyTime_sA" for set 4.
        for (int set = 1; set < effectSetCount; ++set)
            for (const auto& row : effectBlock())
                out.push_back (fromRow (row, juce::String (row.id) + fxSuffix (set), fxParamName (row.name, set)));

        addRow (out, volumeRow());

        // Checked in debug builds only. A row added to a layered block counts once per layer, and
        // one added to the effect block once per set, so parameterCount must grow to match.
        jassert ((int) out.size() == parameterCount);
        return out;
    }

}

const char* layerSuffix (int layer)
{
    return layerSuffixes[juce::jlimit (0, 2, layer)];
}

juce::String layerName (const juce::String& name, int layer)
{
    // Clamped before the test, so that a negative layer takes the bare name just as it takes the
    // empty suffix.
    layer = juce::jlimit (0, 2, layer);
    if (layer == 0)
        return name;
    return name + " (" + layerLetters[layer] + ")";
}

const char* fxSuffix (int set)
{
    return fxSuffixes[juce::jlimit (0, effectSetCount - 1, set)];
}

const char* fxSetName (int set)
{
    return fxSetNames[juce::jlimit (0, effectSetCount - 1, set)];
}

juce::String fxParamName (const juce::String& name, int set)
{
    set = juce::jlimit (0, effectSetCount - 1, set);
    if (set == 0)
        return name;
    return name + " (" + fxSetName (set) + ")";
}

const std::vector<Parameter>& parameters()
{
    // Built on the first call; C++ makes this initialisation thread-safe. Later calls return the
    // same vector, so references to its entries stay valid.
    static const std::vector<Parameter> all = build();
    return all;
}

ValueToText valueToText (Text text)
{
    switch (text)
    {
        case Text::percent:       return percentText;
        case Text::signedPercent: return signedPercentText;
        case Text::decibel:       return decibelText;
        case Text::cents:         return centsText;
        case Text::integer:       return integerText;
        case Text::time:          return timeText;
        case Text::milliseconds:  return millisecondsText;
        case Text::frequency:     return frequencyText;
        case Text::hertz:         return hertzText;
        case Text::octave:        return octaveText;
        case Text::bpm:           return bpmText;
        case Text::noteName:
        case Text::none:          break;
    }
    return nullptr;
}

TextToValue textToValue (Text text)
{
    switch (text)
    {
        case Text::percent:
        // "+30%" splits into 30 and "%", which scales by 0.01 to 0.3, so one inverse serves both
        // percent texts.
        case Text::signedPercent: return percentValue;
        case Text::decibel:       return decibelValue;
        case Text::cents:         return centsValue;
        case Text::integer:       return integerValue;
        case Text::time:          return timeValue;
        case Text::milliseconds:  return millisecondsValue;
        case Text::frequency:     return frequencyValue;
        case Text::hertz:         return hertzValue;
        case Text::octave:        return octaveValue;
        case Text::bpm:           return bpmValue;
        case Text::noteName:
        case Text::none:          break;
    }
    return nullptr;
}

namespace
{
// A whole-number parameter that hosts see in steps: the framework's VST3 wrapper gives
// a host a step count only for parameters that call themselves discrete.
class SteppedIntParameter : public juce::AudioParameterInt
{
public:
    using juce::AudioParameterInt::AudioParameterInt;
    bool isDiscrete() const override { return true; }
};
} // namespace

std::unique_ptr<juce::RangedAudioParameter> createParameter (const Parameter& p)
{
    const juce::ParameterID id { p.id, p.versionHint };

    switch (p.kind)
    {
        case Kind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, p.name, p.defaultValue >= 0.5f);

        case Kind::choice:
        {
            // The framework takes its own string list, so the names are copied in table order;
            // that order is what the stored index refers to.
            juce::StringArray choices;
            for (const auto* c : p.choices)
                choices.add (c);
            return std::make_unique<juce::AudioParameterChoice> (id, p.name, choices, juce::roundToInt (p.defaultValue));
        }

        case Kind::integer:
        {
            auto attributes = juce::AudioParameterIntAttributes();
            // Of the integer parameters, only note names get custom texts; other text kinds have
            // no effect here.
            if (p.text == Text::noteName)
                attributes = attributes.withStringFromValueFunction (noteNameText).withValueFromStringFunction (noteNameValue);

            // The row holds floats, so range and default are rounded to whole numbers. Interval
            // and skew are not used for this kind.
            return std::make_unique<SteppedIntParameter> (id, p.name, juce::roundToInt (p.start), juce::roundToInt (p.end),
                                                              juce::roundToInt (p.defaultValue), attributes);
        }

        case Kind::continuous:
        {
            // For Text::none both functions are null, which leaves the framework to its own number
            // formatting and parsing.
            auto attributes = juce::AudioParameterFloatAttributes()
                                  .withStringFromValueFunction (valueToText (p.text))
                                  .withValueFromStringFunction (textToValue (p.text));
            if (p.text == Text::decibel)
                attributes = attributes.withLabel ("dB");

            return std::make_unique<juce::AudioParameterFloat> (
                id, p.name, juce::NormalisableRange<float> (p.start, p.end, p.interval, p.skew, false), p.defaultValue,
                attributes);
        }
    }

    // Reached only with a value outside the enum, since every case above returns.
    jassertfalse;
    return nullptr;
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The layout takes ownership of each parameter. The processor fills its id and value tables by
    // walking the parameters in this order.
    for (const auto& p : parameters())
        layout.add (createParameter (p));

    return layout;
}
}
