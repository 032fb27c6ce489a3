#include "gpl_lines.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace formats {

namespace {

// For the first two columns of a number right-aligned in three, what they
// add to it, in tens; -1 where they cannot begin one. Only a digit, or a
// space before a digit or a space, can.
using column_pairs = std::array<std::int16_t, 65536>;

constexpr column_pairs make_column_pairs()
{
    column_pairs made{};
    for (std::int16_t& pair : made) {
        // cppcheck-suppress useStlAlgorithm ; std::fill is constexpr only from C++20
        pair = -1;
    }
    constexpr auto value_of = [](int column) { return column == ' ' ? 0 : column - '0'; };
    for (int first = '0' - 1; first <= '9'; ++first) {
        for (int second = '0' - 1; second <= '9'; ++second) {
            const int one = first < '0' ? ' ' : first;
            const int two = second < '0' ? ' ' : second;
            if (one != ' ' && two == ' ') {
                continue;
            }
            made[static_cast<std::size_t>(one << 8 | two)] =
                static_cast<std::int16_t>(value_of(one) * 10 + value_of(two));
        }
    }
    return made;
}

constexpr column_pairs pairs = make_column_pairs();

// The number in three columns at `column`, or false for anything else or
// for more than 255; by table, since numbers of one, two and three digits
// come in no order, which branches would guess wrong.
bool aligned_level(const char* column, std::uint8_t& level)
{
    const int tens = pairs[static_cast<std::size_t>(static_cast<std::uint8_t>(column[0]) << 8U |
                                                    static_cast<std::uint8_t>(column[1]))];
    const auto units = static_cast<unsigned>(column[2] - '0');
    const int value = tens * 10 + static_cast<int>(units);
    level = static_cast<std::uint8_t>(value);
    return tens >= 0 && units < 10U && value <= 255;
}

// "RRR GGG BBB" at `numbers`.
bool aligned_levels(const char* numbers, std::array<std::uint8_t, 3>& levels)
{
    // All three are read whatever the first two are: no branch to guess.
    const auto red = static_cast<unsigned>(aligned_level(numbers, levels[0]));
    const auto green = static_cast<unsigned>(aligned_level(numbers + 4, levels[1]));
    const auto blue = static_cast<unsigned>(aligned_level(numbers + 8, levels[2]));
    const auto spaces = static_cast<unsigned>(numbers[3] == ' ') & static_cast<unsigned>(numbers[7] == ' ');
    return (spaces & red & green & blue) != 0;
}

// Puts the offsets of the first line feeds of `text`, at most `most`, in
// `feeds`, and returns how many. All are found before any line is read, so
// that reading one line never waits for the search for the next.
std::size_t find_line_feeds(std::string_view text, std::uint32_t* feeds, std::size_t most)
{
    std::size_t count = 0;
    std::size_t offset = 0;
#ifdef __SSE2__
    const __m128i feed = _mm_set1_epi8('\n');
    for (; offset + 16 <= text.size() && count + 16 <= most; offset += 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + offset));
        auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, feed)));
        for (; found != 0; found &= found - 1) {
            feeds[count++] =
                static_cast<std::uint32_t>(offset + static_cast<std::size_t>(__builtin_ctz(found)));
        }
    }
#elif defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr std::uint64_t ONES = 0x0101010101010101U;
    constexpr std::uint64_t LOW_BITS = ONES * 0x7FU;
    for (; offset + 8 <= text.size() && count + 8 <= most; offset += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, text.data() + offset, 8);
        const std::uint64_t differs = eight ^ (ONES * '\n');
        // The high bit of each byte that was a line feed, and of no other.
        std::uint64_t found = ~(((differs & LOW_BITS) + LOW_BITS) | differs | LOW_BITS);
        for (; found != 0; found &= found - 1) {
            feeds[count++] =
                static_cast<std::uint32_t>(offset + static_cast<std::size_t>(__builtin_ctzll(found)) / 8);
        }
    }
#endif
    for (; offset < text.size() && count < most; ++offset) {
        if (text[offset] == '\n') {
            feeds[count++] = static_cast<std::uint32_t>(offset);
        }
    }
    return count;
}

// Whether the line of `length` bytes at `line`, up to its line feed, is of
// the shape taken here, with its levels.
bool aligned_entry(const char* line, std::size_t length, std::array<std::uint8_t, 3>& levels)
{
    constexpr std::size_t NUMBERS = 11;
    if (length < NUMBERS || length > line_reader::MAX_LINE) {
        return false;
    }
    const char after = length > NUMBERS ? line[NUMBERS] : ' ';
    const auto levels_taken = static_cast<unsigned>(aligned_levels(line, levels));
    const auto then_name_or_end =
        static_cast<unsigned>(is_blank(after) || (after == '\r' && length == NUMBERS + 1));
    return (levels_taken & then_name_or_end) != 0;
}

} // namespace

result take_aligned_entry_lines(line_reader& lines, word_output& words)
{
    const std::string_view ahead = lines.buffered();
    std::array<std::uint32_t, 2048> feeds{};
    std::array<std::uint8_t, 3> levels{};
    std::size_t used = 0;
    std::size_t count = 0;
    for (bool more = true; more;) {
        const std::size_t found = find_line_feeds(ahead.substr(used), feeds.data(), feeds.size());
        char* out = nullptr;
        if (result reserved = words.reserve(found, out); !reserved.done()) {
            return reserved;
        }
        std::size_t taken = 0;
        std::size_t start = used;
        for (; taken < found; ++taken) {
            const std::size_t end = used + feeds[taken];
            if (!aligned_entry(ahead.data() + start, end - start, levels)) {
                break;
            }
            out[WORD_SIZE * taken] = static_cast<char>(code_table[levels[0]] | code_table[levels[1]] << 4U);
            out[WORD_SIZE * taken + 1] = static_cast<char>(code_table[levels[2]]);
            start = end + 1;
        }
        words.added(taken);
        count += taken;
        used = start;
        more = taken == feeds.size();
    }
    lines.take(used, count);
    return {};
}

} // namespace formats
