// Text told by its first bytes, as UTF-8 or as UTF-16 after its byte-order
// mark: printable characters, tabs and line ends, with a line end among them.
#include "text_signature.hpp"

#include "byte_order.hpp"
#include "signatures.hpp"
#include "text.hpp"

#include <array>
#include <cstddef>

namespace {

bool is_line_end(char32_t character)
{
    return character == '\n' || character == '\r';
}

// Printable, a tab or a line end: no other control character, and no code
// point that no text holds.
bool is_text_character(char32_t character)
{
    return character == '\t' || is_line_end(character) ||
           (character >= 0x20 && character != 0x7F && !(character >= 0x80 && character < 0xA0) &&
            !(character >= 0xD800 && character < 0xE000) && character <= 0x10FFFF);
}

// The 16-bit unit at `start`, in the order the byte-order mark named.
char32_t utf16_unit(std::string_view head, std::size_t start, bool little_endian)
{
    return little_endian ? little_endian_of<2>(head, start) : big_endian_of<2>(head, start);
}

} // namespace

bool is_utf8_text(std::string_view head)
{
    bool line_end = false;
    for (std::size_t i = 0; i < head.size();) {
        const auto lead = static_cast<unsigned char>(head[i]);
        const std::size_t length = text::utf8_length(lead);
        if (length == 0) {
            return false;
        }
        char32_t character = length == 1 ? lead : lead & (0x7FU >> length);
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k == head.size()) {
                return line_end && head.size() == SIGNATURE_HEAD_SIZE;
            }
            const auto next = static_cast<unsigned char>(head[i + k]);
            if ((next & 0xC0U) != 0x80U) {
                return false;
            }
            character = character << 6U | (next & 0x3FU);
        }
        if (character < text::UTF8_SMALLEST[length] || !is_text_character(character)) {
            return false; // an overlong form, or no text character
        }
        line_end = line_end || is_line_end(character);
        i += length;
    }
    return line_end;
}

// After the byte-order mark, in the order it names; a pair cut off at the
// end of a full head is taken as text, as in UTF-8.
bool is_utf16_text(std::string_view head)
{
    const bool little_endian = head.substr(0, 2) == "\xFF\xFE";
    if (!little_endian && head.substr(0, 2) != "\xFE\xFF") {
        return false;
    }
    bool line_end = false;
    for (std::size_t i = 2; i + 1 < head.size(); i += 2) {
        const char32_t unit = utf16_unit(head, i, little_endian);
        if (unit >= 0xD800 && unit < 0xDC00) {
            if (i + 3 >= head.size()) {
                return line_end && head.size() == SIGNATURE_HEAD_SIZE;
            }
            i += 2;
            const char32_t low = utf16_unit(head, i, little_endian);
            if (low < 0xDC00 || low >= 0xE000) {
                return false;
            }
        } else if (!is_text_character(unit)) {
            return false; // a low surrogate alone among them
        }
        line_end = line_end || is_line_end(unit);
    }
    return line_end;
}
