// Checked reading of numbers from text.
#include "files/TextNumbers.h"

#include <cmath>
#include <limits>

namespace textnumbers
{
namespace
{
// Blank or empty text leaves the pointer on the terminator, which fails the callers' digit tests,
// so they return no value.
juce::String::CharPointerType afterBlanks (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (! p.isEmpty() && p.isWhitespace())
        ++p;
    return p;
}
} // namespace

std::optional<int> leadingInt (const juce::String& text)
{
    auto p = afterBlanks (text);
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    if (! (*p >= '0' && *p <= '9'))
        return std::nullopt;

    // Accumulated as a magnitude in 64 bits; one digit past the int range is enough to know.
    constexpr long long limit = (long long) std::numeric_limits<int>::max() + 1;
    long long magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        magnitude = magnitude * 10 + (long long) (*p - '0');
        // Tested after each digit, so the magnitude never exceeds 2147483648 before the next
        // multiplication and cannot overflow 64 bits, however many digits follow.
        if (magnitude > limit)
            return std::nullopt;
    }
    // 2147483648 fits only with a minus sign: "-2147483648" gives the lowest int, "2147483648"
    // gives none.
    if (! negative && magnitude == limit)
        return std::nullopt;
    return (int) (negative ? -magnitude : magnitude);
}

std::optional<double> leadingNumber (const juce::String& text)
{
    auto p = afterBlanks (text);
    // Skipped for the check alone; the conversion below starts again from the whole text, so the
    // sign still counts.
    if (*p == '+' || *p == '-')
        ++p;
    const bool digitFirst = *p >= '0' && *p <= '9';
    // Accepts ".5" but not a lone "."; p[1] is read only once *p is a point, so never past the
    // terminator.
    const bool pointThenDigit = *p == '.' && p[1] >= '0' && p[1] <= '9';
    if (! digitFirst && ! pointThenDigit)
        return std::nullopt;

    const double value = text.getDoubleValue();
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace textnumbers
