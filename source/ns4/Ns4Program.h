// One decoded NS4 program image and the reads of its fields.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// One decoded NS4 program image: answers what a named field of one section holds for
// one layer, as raw bits, as display text or as a number. Every absence (unknown
// field, image too short, version too old, instance out of range) reads as raw -1,
// empty text and number 0; nothing here throws. Immutable after construction, so any
// thread may read it.
namespace ns4
{
// Index of the field with this section and name in ns4gen::fields, or -1.
int fieldIndex (char section, const char* name);

// The decimal number a text starts with after trimming (sign, digits, fraction,
// exponent); 0 when it starts with anything else ("-84.2 dB" -> -84.2, "inf" -> 0).
double leadingNumber (const juce::String& text);

// Bits first..last (inclusive, bit 0 the top bit of byte 0) read most significant
// first; -1 when the range is unusable or runs past the end of the bytes.
std::int64_t readBits (const std::uint8_t* bytes, std::size_t size, int first, int last);

class Program
{
public:
    // An invalid program: every read is an absence.
    Program() = default;

    // Copies the image; valid when it has the header of a program (acceptsHeader).
    Program (const std::uint8_t* data, std::size_t size);

    // A program over bytes taken as they are (a morphed copy keeps the original's
    // validity and version).
    Program (std::vector<std::uint8_t> bytes, bool valid, std::int32_t version);

    // At least 48 bytes, "CBIN" at 0 and "ns4p" or "ns4l" at 8.
    static bool acceptsHeader (const std::uint8_t* data, std::size_t size);

    juce::String text (char section, const char* name, int instance) const;
    double number (char section, const char* name, int instance) const;
    std::int64_t raw (char section, const char* name, int instance) const;

    // The same reads by field index (the dump tool walks every field this way).
    juce::String textAt (int field, int instance) const;
    std::int64_t rawAt (int field, int instance) const;

    // Set at construction and never changed afterwards.
    std::vector<std::uint8_t> bytes; // a private copy of the image
    bool valid = false;              // passed the header checks; false answers "missing"
    std::int32_t version = 0;        // the big-endian word at offset 44
};
} // namespace ns4
