// The layout of an NS4 program image as constant data: fields, value texts, morphs, sound names.
#pragma once

#include <cstdint>
#include <span>

// The layout of an NS4 program image as constant data (generated into Ns4Tables.cpp):
// where each field's bits lie, which value texts its raw values read, the morph
// records, and the names of the pianos and samples that programs refer to by id.
namespace ns4gen
{
constexpr int fieldCount = 278;
constexpr int tableCount = 255;
constexpr int morphCount = 159;
constexpr int pianoNameCount = 295;
constexpr int sampleNameCount = 90;
constexpr int sampleCategoryCount = 26;

// One field of the image. Instance 0, 1, 2 is layer A, B, C of its section; section
// 'm' (program-wide) fields have one instance. Bits are numbered from the most
// significant bit of byte 0; unused instances hold -1.
struct FieldSpec
{
    char section;      // 'm' program, 'o' organ, 'p' piano, 'y' synth
    const char* name;  // unique within its section
    int instances;     // 1..3
    int firstBit[3];
    int lastBit[3];
    int minVersion;    // 0: present in every version
    int qualifiers[3]; // fields whose raw values select the text row; used slots first, -1 unused
    int table;         // index into tables, -1 for a plain number
};

// Where one morph source's amount for one field lies, and the value it moves.
struct MorphSpec
{
    int source;        // 0 wheel, 1 aftertouch, 2 control pedal
    int field;         // index into fields
    int instances;
    int morphFirst[3];
    int morphLast[3];
    int valueFirst[3];
    int valueLast[3];
    int neutral;       // the amount that means "no morph"
    int maximum;       // the largest value
    int minVersion;
};

struct SoundName
{
    std::uint32_t id;
    const char* name;
};

extern const FieldSpec fields[fieldCount];

// One table per field with texts: row by row (qualifier values concatenated), one
// index into strings per raw value.
extern const std::span<const std::uint16_t> tables[tableCount];

extern const int stringCount;
extern const char* const strings[]; // stringCount slots, the last one null

extern const MorphSpec morphs[morphCount];

extern const SoundName pianoNames[pianoNameCount];   // ascending id
extern const SoundName sampleNames[sampleNameCount]; // ascending id
extern const char* const sampleCategories[sampleCategoryCount]; // by sample slot / 100
} // namespace ns4gen
