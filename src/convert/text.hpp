// Small helpers on text and bytes that the formats, the signatures and the
// messages share, each said once.
#ifndef PALCONV_CONVERT_TEXT_HPP
#define PALCONV_CONVERT_TEXT_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

constexpr std::string_view UPPER_HEX_DIGITS = "0123456789ABCDEF";
constexpr std::string_view LOWER_HEX_DIGITS = "0123456789abcdef";

// The UTF-8 byte-order mark, which some editors write before a palette's
// first line.
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

constexpr bool starts_with(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

// `byte` as \xHH, in upper-case hexadecimal.
inline std::string hex_escape(std::uint8_t byte)
{
    return std::string("\\x") + UPPER_HEX_DIGITS[byte >> 4U] + UPPER_HEX_DIGITS[byte & 0xFU];
}

// `name` with each byte below 0x20, and 0x7F, as \xHH: what a message
// quotes can then neither end its line nor steer a terminal. Every other
// byte, UTF-8 included, is kept as it is.
inline std::string escaped(std::string_view name)
{
    std::string shown;
    shown.reserve(name.size());
    for (const char character : name) {
        const auto byte = static_cast<std::uint8_t>(character);
        if (byte < 0x20U || byte == 0x7FU) {
            shown += hex_escape(byte);
        } else {
            shown += character;
        }
    }
    return shown;
}

} // namespace text

#endif
