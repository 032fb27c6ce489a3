// The values the options take, read from the arguments as the system
// gives them (wide on Windows), and the arguments as messages show them.
#ifndef PALCONV_PROGRAMS_OPTION_VALUES_HPP
#define PALCONV_PROGRAMS_OPTION_VALUES_HPP

#include "arguments.hpp"
#include "formats.hpp"
#include "messages.hpp"
#include "patch.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
#define PALCONV_ARG(text) L##text
#else
#define PALCONV_ARG(text) text
#endif

namespace option_values {

using arg_view = std::basic_string_view<arg_char>;

// `text` as a message shows it: as given, in UTF-8 on Windows.
inline std::string shown(arg_view text)
{
    return platform::display_name(platform::native_path(std::basic_string<arg_char>(text)));
}

// `text` between double quotes, as every message quotes a name.
inline std::string quoted_argument(arg_view text)
{
    return quoted_name(shown(text));
}

// Whether `argument` is `long_form` with its value after an equals sign,
// as in --offset=4096; the value then starts at long_form.size() + 1.
inline bool gives_value(arg_view argument, arg_view long_form)
{
    return argument.size() > long_form.size() && argument.substr(0, long_form.size()) == long_form &&
           argument[long_form.size()] == '=';
}

// A format's name is plain ASCII, so a wide argument narrows to it
// character by character; anything else is no format's name.
inline std::optional<palette_format> format_named(arg_view name)
{
    std::string narrow;
    for (const arg_char character : name) {
        const auto code = static_cast<unsigned long>(std::char_traits<arg_char>::to_int_type(character));
        if (code == 0 || code > 0x7FU) {
            return std::nullopt;
        }
        narrow += static_cast<char>(character);
    }
    return palette_format_named(narrow);
}

enum class number_fault { none, not_a_number, too_large };

inline unsigned digit_value(arg_char character)
{
    const auto code = static_cast<unsigned long>(std::char_traits<arg_char>::to_int_type(character));
    if (code >= '0' && code <= '9') {
        return static_cast<unsigned>(code - '0');
    }
    const unsigned long lower = code | 0x20U;
    return lower >= 'a' && lower <= 'f' ? static_cast<unsigned>(lower - 'a' + 10) : 16;
}

// Reads `text`, decimal or hexadecimal after 0x, into `value`, at most `most`.
inline number_fault read_number(arg_view text, std::uint64_t most, std::uint64_t& value)
{
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    value = 0;
    bool too_large = false;
    for (const arg_char character : text) {
        const unsigned digit = digit_value(character);
        if (digit >= base) {
            return number_fault::not_a_number;
        }
        too_large = too_large || value > (most - digit) / base;
        value = too_large ? 0 : value * base + digit;
    }
    return too_large ? number_fault::too_large : number_fault::none;
}

constexpr std::string_view NUMBER_FORMS = "decimal, or hexadecimal after 0x";

// Reads --offset's value `text` into `offset`, and returns what is wrong with
// it, or nothing: at most MOST_OFFSET, as a word range takes it.
inline std::string read_offset(arg_view text, std::optional<std::uint64_t>& offset)
{
    std::uint64_t value = 0;
    switch (read_number(text, MOST_OFFSET, value)) {
    case number_fault::none:
        offset = value;
        return {};
    case number_fault::not_a_number:
        return "no number " + quoted_argument(text) + " for --offset: " + std::string(NUMBER_FORMS);
    case number_fault::too_large:
        break;
    }
    return "--offset " + quoted_argument(text) + " is past the end of any file";
}

// The same for --count, which asks for one word at least.
inline std::string read_count(arg_view text, std::optional<std::uint64_t>& count)
{
    std::uint64_t value = 0;
    switch (read_number(text, MOST_COUNT, value)) {
    case number_fault::none:
        if (value == 0) {
            return "--count " + quoted_argument(text) + " asks for no words: it takes 1 or more";
        }
        count = value;
        return {};
    case number_fault::not_a_number:
        return "no number " + quoted_argument(text) + " for --count: " + std::string(NUMBER_FORMS);
    case number_fault::too_large:
        break;
    }
    return "--count " + quoted_argument(text) + " is more words than any file holds";
}

} // namespace option_values

#endif
