// Big-endian field reads for the sample file readers.
#pragma once

#include <cstddef>
#include <cstdint>

// Big-endian field reads for the sample file readers. Callers check the bounds
// (offset + width <= size, by subtraction) before reading.
namespace nsmp::bytes
{
inline std::uint32_t u16 (const std::uint8_t* p) { return (std::uint32_t (p[0]) << 8) | p[1]; }
inline std::uint32_t u24 (const std::uint8_t* p) { return (std::uint32_t (p[0]) << 16) | (std::uint32_t (p[1]) << 8) | p[2]; }
inline std::uint32_t u32 (const std::uint8_t* p) { return (u24 (p) << 8) | p[3]; }
inline std::int32_t s24 (const std::uint8_t* p)
{
    const auto v = std::int32_t (u24 (p));
    return (v & 0x800000) != 0 ? v - 0x1000000 : v;
}

// True when width bytes from offset lie inside a region of the given size.
inline bool fits (std::uint64_t offset, std::uint64_t width, std::uint64_t size)
{
    return offset <= size && width <= size - offset;
}
} // namespace nsmp::bytes
