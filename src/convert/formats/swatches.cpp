/*
 * Turns UTF-8 names into zero-ended big-endian UTF-16, and serves small reads out of large blocks.
 * A name passes through utf16_of, which decodes a character at a time, and its units can then go
 * to put_utf16_name; numbered swatch names are built in ASCII and widened directly. In
 * buffered_source, read_on and skip both draw on fill, sharing one block and its position.
 */
#include "swatches.hpp"

#include "byte_order.hpp"
#include "text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace formats {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// The character that starts `text`, taken off it: one UTF-8 sequence, or
// else one byte as U+FFFD.
char32_t take_character(std::string_view& text)
{
    // `text` must not be empty.
    const auto lead = static_cast<std::uint8_t>(text[0]);
    const std::size_t length = text::utf8_length(lead);
    // The mask keeps the lead's payload bits: for 0xE2, length 3, 0x7F >> 3 is 0x0F, leaving 2.
    char32_t character = length == 1 ? lead : lead & (0x7FU >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0U;
        if ((next & 0xC0U) != 0x80U) {
            // Only the lead goes, so the byte that broke the sequence is decoded afresh.
            text.remove_prefix(1);
            return REPLACEMENT;
        }
        character = character << 6U | (next & 0x3FU);
    }
    const bool sound = length != 0 && character >= text::UTF8_SMALLEST[length] && character <= 0x10FFFF &&
                       (character < 0xD800 || character > 0xDFFF);
    text.remove_prefix(sound ? length : 1);
    return sound ? character : REPLACEMENT;
}

} // namespace

std::u16string utf16_of(std::string_view text, std::size_t most)
{
    std::u16string units;
    while (!text.empty()) {
        const char32_t character = take_character(text);
        const std::size_t needs = character < 0x10000 ? 1 : 2;
        // A surrogate pair is never split: with one unit of room left, it is dropped whole.
        if (units.size() + needs > most) {
            break;
        }
        if (needs == 1) {
            units += static_cast<char16_t>(character);
        } else {
            // U+1F600 less 0x10000 is 0xF600, giving 0xD83D and then 0xDE00.
            units += static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10U));
            units += static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FFU));
        }
    }
    return units;
}

void put_utf16_name(std::string& out, std::u16string_view name)
{
    for (const char16_t unit : name) {
        put_big_endian<2>(out, unit);
    }
    put_big_endian<2>(out, 0);
}

std::size_t store_swatch_name(char* place, std::size_t index)
{
    std::array<char, MOST_SWATCH_NAME / 2> name = {'I', 'n', 'd', 'e', 'x', ' '};
    char* const end = std::to_chars(name.data() + 6, name.data() + name.size() - 1, index).ptr;
    *end = '\0';
    for (const char* letter = name.data(); letter <= end; ++letter) {
        place = store_big_endian<2>(place, static_cast<std::uint8_t>(*letter));
    }
    // "Index 12" has 8 letters, so 9 units, 18 bytes.
    return static_cast<std::size_t>(end - name.data()) + 1;
}

bool buffered_source::fill()
{
    // A short block marks the end; its bytes are served before fault_ is returned.
    if (next_ == end_ && !ended_) {
        std::size_t filled = 0;
        fault_ = source_.read(held_.data(), held_.size(), filled);
        next_ = 0;
        end_ = filled;
        ended_ = filled < held_.size();
    }
    return next_ != end_;
}

result buffered_source::read_on(std::uint8_t* bytes, std::size_t count, std::size_t& got)
{
    got = 0;
    while (got < count) {
        if (!fill()) {
            return fault_;
        }
        const std::size_t step = std::min(count - got, end_ - next_);
        std::memcpy(bytes + got, held_.data() + next_, step);
        next_ += step;
        got += step;
    }
    return {};
}

result buffered_source::skip(std::uint64_t count, bool& whole)
{
    for (whole = false; count > 0;) {
        if (!fill()) {
            return fault_;
        }
        // Compared in 64 bits, so a large count is not cut to size_t.
        const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - next_));
        next_ += step;
        count -= step;
    }
    whole = true;
    return {};
}

result at_end(byte_source& input, bool& ended)
{
    std::uint8_t byte = 0;
    std::size_t got = 0;
    result read = input.read(&byte, 1, got);
    // Also true when a fault yields no byte, so check the result first.
    ended = got == 0;
    return read;
}

} // namespace formats
