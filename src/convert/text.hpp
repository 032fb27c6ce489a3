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

// Whether `text` begins with `start`: bytes, or the wide characters of
// Windows' names.
template <typename Char>
constexpr bool starts_with_chars(std::basic_string_view<Char> text, std::basic_string_view<Char> start)
{
    return text.substr(0, start.size()) == start;
}

constexpr bool starts_with(std::string_view text, std::string_view start)
{
    return starts_with_chars(text, start);
}

constexpr bool starts_with(std::wstring_view text, std::wstring_view start)
{
    return starts_with_chars(text, start);
}

// Appends the low `count` hexadecimal digits of `value`, most significant
// first, as `digits` spells them.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the value, then how many digits it takes
inline void append_hex(std::string& text, std::uint64_t value, unsigned count,
                       std::string_view digits = LOWER_HEX_DIGITS)
{
    for (unsigned shift = 4 * count; shift != 0; shift -= 4) {
        text += digits[value >> (shift - 4) & 0xFU];
    }
}

// `byte` as \xHH, in upper-case hexadecimal.
inline std::string hex_escape(std::uint8_t byte)
{
    std::string escape = "\\x";
    append_hex(escape, byte, 2, UPPER_HEX_DIGITS);
    return escape;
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
