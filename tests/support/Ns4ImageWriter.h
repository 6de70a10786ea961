// Synthesized NS4 program images, set field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{
// Writes NS4 program images for tests, setting fields by section and name from its
// own copy of the image layout (kept apart from the product's tables, so a slip in
// either shows up as a mismatch):
//
//   Ns4ImageWriter w;                        // header, version 310, every morph neutral
//   w.set ('o', "drawbar 1", 0, 8);          // organ layer A
//   w.setMorph ('o', "drawbar 1", 0, 0, 0);  // wheel morph amount
//   auto image = w.bytes;
//
// Unknown names, instances or values wider than the field abort the test program.
struct Ns4ImageWriter
{
    static constexpr std::size_t defaultSize = 880; // past the last field bit (6920)

    explicit Ns4ImageWriter (std::size_t size = defaultSize, const char* type = "ns4p", std::uint32_t version = 310,
                             bool neutralMorphs = true);

    Ns4ImageWriter& set (char section, const std::string& name, int instance, std::uint64_t raw);
    // Bits first..last (bit 0 the top bit of byte 0), most significant first.
    Ns4ImageWriter& setBits (int first, int last, std::uint64_t raw);
    // The morph amount of one source (0 wheel, 1 aftertouch, 2 pedal) for a morphable field.
    Ns4ImageWriter& setMorph (char section, const std::string& name, int instance, int source, std::uint64_t amount);
    Ns4ImageWriter& setVersion (std::uint32_t version);

    // Bit range of a field instance, as the layout gives it.
    struct Range
    {
        int first = -1, last = -1;
    };
    static Range range (char section, const std::string& name, int instance);
    static int instances (char section, const std::string& name);
    static bool morphable (char section, const std::string& name);
    // Every (section, name) of the layout in layout order.
    static std::vector<std::pair<char, std::string>> allFields();

    std::vector<std::uint8_t> bytes;
};
} // namespace testsupport
