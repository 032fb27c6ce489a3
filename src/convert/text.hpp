// Small helpers on text and bytes that the formats, the signatures and the
// messages share, each said once.
#ifndef PALCONV_CONVERT_TEXT_HPP
#define PALCONV_CONVERT_TEXT_HPP

#include <array>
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

// The length of the UTF-8 sequence that `lead` begins, or 0 for a byte no
// sequence begins with.
constexpr std::size_t utf8_length(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead < 0xE0) {
        return 2;
    }
    if (lead >= 0xE0 && lead < 0xF0) {
        return 3;
    }
    return lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
}

// By length, the smallest character a UTF-8 sequence may spell: below it,
// the form is overlong.
constexpr std::array<char32_t, 5> UTF8_SMALLEST = {0, 0, 0x80, 0x800, 0x10000};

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
