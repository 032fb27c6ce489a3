// Numbers stored most significant byte first, as PNG and Adobe's swatch
// files store them: read from bytes in memory, and appended to a file
// being made.
#ifndef PALCONV_CONVERT_BIG_ENDIAN_HPP
#define PALCONV_CONVERT_BIG_ENDIAN_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The big-endian number in the BYTES bytes of `bytes` at `offset`, which
// the caller has checked are there.
template <std::size_t BYTES> std::uint32_t big_endian_of(std::string_view bytes, std::size_t offset)
{
    static_assert(BYTES >= 1 && BYTES <= 4);
    std::uint32_t value = 0;
    for (std::size_t i = offset; i < offset + BYTES; ++i) {
        value = value << 8U | static_cast<std::uint8_t>(bytes[i]);
    }
    return value;
}

inline std::uint32_t big_endian(std::string_view bytes, std::size_t offset)
{
    return big_endian_of<4>(bytes, offset);
}

inline std::uint32_t big_endian_16(std::string_view bytes, std::size_t offset)
{
    return big_endian_of<2>(bytes, offset);
}

// Stores the low BYTES bytes of `value` at `out`, most significant first;
// returns where the next byte goes.
template <std::size_t BYTES> char* store_big_endian(char* out, std::uint32_t value)
{
    static_assert(BYTES >= 1 && BYTES <= 4);
    for (std::size_t i = BYTES; i-- > 0;) {
        *out++ = static_cast<char>(value >> (8 * i) & 0xFFU);
    }
    return out;
}

// Appends the low BYTES bytes of `value`, most significant first.
template <std::size_t BYTES> void put_big_endian(std::string& out, std::uint32_t value)
{
    std::array<char, BYTES> bytes{};
    out.append(bytes.data(), store_big_endian<BYTES>(bytes.data(), value));
}

#endif
