// The value texts of the host parameters and their inverses.
#include "processor/ParameterText.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace params
{
namespace
{
    // Round half to even in single precision; the default floating-point rounding
    // mode is round-to-nearest-even, which nearbyint honours.
    long long nearest (float value)
    {
        return (long long) std::nearbyint (value);
    }

    juce::String nearestText (float value)
    {
        return juce::String (nearest (value));
    }

    struct NumberAndUnit
    {
        double number = 0.0;
        juce::String unit; // lower case, blanks trimmed
    };

    // Splits "  -3.5e2 kHz" into -350 and "khz". Without a leading number the value
    // is 0, as with the framework's own parsing.
    NumberAndUnit split (const juce::String& text)
    {
        const auto s = text.trim().toStdString();
        size_t i = 0;
        const auto isDigit = [&s] (size_t at) { return at < s.size() && s[at] >= '0' && s[at] <= '9'; };

        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;

        const auto digitsStart = i;
        while (isDigit (i))
            ++i;

        if (i < s.size() && s[i] == '.')
        {
            ++i;
            while (isDigit (i))
                ++i;
        }

        const auto mantissa = s.substr (digitsStart, i - digitsStart);
        if (mantissa.find_first_of ("0123456789") == std::string::npos)
            return { 0.0, text.trim().toLowerCase() };

        // An exponent only when digits follow, so that a unit starting with "e"
        // would still read as a unit.
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
        {
            auto j = i + 1;
            if (j < s.size() && (s[j] == '+' || s[j] == '-'))
                ++j;
            if (isDigit (j))
            {
                while (isDigit (j))
                    ++j;
                i = j;
            }
        }

        NumberAndUnit result;
        result.number = juce::String (s.substr (0, i)).getDoubleValue();
        result.unit = juce::String (s.substr (i)).trim().toLowerCase();
        return result;
    }

    struct Unit
    {
        const char* text;
        double scale; // real units per unit of the text
    };

    // The number scaled by the first unit that matches exactly; an empty unit or an
    // unknown one takes bareScale (unknown trailing text is ignored, as the
    // framework does).
    float scaled (const juce::String& text, std::initializer_list<Unit> units, double bareScale)
    {
        const auto parsed = split (text);
        auto scale = bareScale;

        for (const auto& unit : units)
            if (parsed.unit == unit.text)
                scale = unit.scale;

        return (float) (parsed.number * scale);
    }
}

juce::String percentText (float value, int)
{
    return nearestText (value * 100.0f) + "%";
}

juce::String signedPercentText (float value, int)
{
    return juce::String (value > 0.005f ? "+" : "") + nearestText (value * 100.0f) + "%";
}

juce::String decibelText (float value, int)
{
    // Small magnitudes become 0 so that -0.04 does not read "-0.0".
    const auto shown = std::abs (value) < 0.05f ? 0.0f : value;
    return juce::String (shown, 1) + " dB";
}

juce::String centsText (float value, int)
{
    return nearestText (value) + " ct";
}

juce::String integerText (float value, int)
{
    return nearestText (value);
}

juce::String timeText (float value, int)
{
    if (value < 1.0f)
        return nearestText (value * 1000.0f) + " ms";

    return juce::String (value, 2) + " s";
}

juce::String millisecondsText (float value, int)
{
    return nearestText (value * 1000.0f) + " ms";
}

juce::String frequencyText (float value, int)
{
    if (value < 1000.0f)
        return nearestText (value) + " Hz";

    return juce::String (value / 1000.0f, 1) + " kHz";
}

juce::String hertzText (float value, int)
{
    return juce::String (value, 2) + " Hz";
}

juce::String octaveText (float value, int)
{
    return juce::String (value, 2) + " oct";
}

juce::String bpmText (float value, int)
{
    return nearestText (value) + " BPM";
}

juce::String noteNameText (int key, int)
{
    return juce::MidiMessage::getMidiNoteName (key, true, true, 4);
}

float percentValue (const juce::String& text)
{
    return scaled (text, { { "%", 0.01 } }, 0.01);
}

float decibelValue (const juce::String& text)
{
    return scaled (text, { { "db", 1.0 } }, 1.0);
}

float centsValue (const juce::String& text)
{
    return scaled (text, { { "ct", 1.0 } }, 1.0);
}

float integerValue (const juce::String& text)
{
    return scaled (text, {}, 1.0);
}

float timeValue (const juce::String& text)
{
    return scaled (text, { { "ms", 0.001 }, { "s", 1.0 } }, 1.0);
}

float millisecondsValue (const juce::String& text)
{
    return scaled (text, { { "ms", 0.001 }, { "s", 1.0 } }, 0.001);
}

float frequencyValue (const juce::String& text)
{
    return scaled (text, { { "hz", 1.0 }, { "khz", 1000.0 }, { "k", 1000.0 } }, 1.0);
}

float hertzValue (const juce::String& text)
{
    return scaled (text, { { "hz", 1.0 } }, 1.0);
}

float octaveValue (const juce::String& text)
{
    return scaled (text, { { "oct", 1.0 } }, 1.0);
}

float bpmValue (const juce::String& text)
{
    return scaled (text, { { "bpm", 1.0 } }, 1.0);
}

int noteNameValue (const juce::String& text)
{
    const auto trimmed = text.trim();

    for (int key = 36; key <= 96; ++key)
        if (trimmed.equalsIgnoreCase (noteNameText (key, 0)))
            return key;

    // The decimal integer at the start of the untrimmed text. Saturates instead of
    // overflowing on absurdly long digit runs; the parameter clamps anyway.
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');

    std::int64_t magnitude = 0;
    while (*p >= '0' && *p <= '9')
    {
        magnitude = std::min<std::int64_t> (magnitude * 10 + (p.getAndAdvance() - '0'),
                                            (std::int64_t) std::numeric_limits<int>::max() + 1);
    }

    const auto result = negative ? -magnitude : magnitude;
    return (int) juce::jlimit<std::int64_t> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), result);
}
}
