// gpl: a GIMP palette. Written as GIMP writes one, with numbers
// right-aligned in three columns; read by GIMP 2.10's rules: the header
// line, an optional Name: line and then an optional Columns: line, # and
// empty lines skipped, and for each entry three integers and an optional
// name. Where GIMP guesses at a line that is not three numbers, it is
// refused. Both ways in constant memory.
#include "entry_lines.hpp"
#include "text_format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace formats {

namespace {

// The name as one line: a file name may hold any byte but the separator.
std::string one_line(std::string_view name)
{
    std::string line(name);
    std::replace_if(
        line.begin(), line.end(), [](char character) { return character == '\n' || character == '\r'; }, ' ');
    return line;
}

std::string header(std::string_view name, std::size_t /*count*/)
{
    return "GIMP Palette\nName: " + one_line(name) + "\nColumns: 16\n#\n";
}

// "RRR GGG BBB" and a tab, before the entry's index.
void entry_text(const palette_entry& entry, std::string& text)
{
    for (std::size_t k = 0; k < entry.size(); ++k) {
        const std::string number = std::to_string(entry[k]);
        text += std::string(3 - number.size(), ' ') + number + (k + 1 < entry.size() ? ' ' : '\t');
    }
}

bool starts_with(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

// GIMP skips only an empty line and one that begins with #.
bool skips(std::string_view line)
{
    return line.empty() || line[0] == '#';
}

// What GIMP reads as a count of columns: after ASCII white space, a
// decimal integer of a C int, its sign included, and anything after it.
bool columns_count(std::string_view text)
{
    while (!text.empty() && (is_blank(text.front()) || text.front() == '\v' || text.front() == '\f')) {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1); // which from_chars takes no more than one sign after
        if (!text.empty() && text.front() == '-') {
            return false;
        }
    }
    std::int32_t columns = 0;
    return std::from_chars(text.data(), text.data() + text.size(), columns).ec == std::errc();
}

// GIMP's header: the first line, a Name: line only as the second, and a
// Columns: line only right after it; any other line is the body's.
result read_header(std::optional<std::string_view> line, std::size_t number, header_state& state)
{
    constexpr std::string_view NAME = "Name: ";
    constexpr std::string_view COLUMNS = "Columns: ";
    if (number == 1) {
        return line && starts_with(*line, "GIMP Palette") ? result{}
                                                          : not_a_palette(1, "expected GIMP Palette");
    }
    if (line && number == 2 && starts_with(*line, NAME)) {
        state.named = true;
        return {};
    }
    state.over = true;
    if (line && number == 3 && state.named && starts_with(*line, COLUMNS)) {
        return columns_count(line->substr(COLUMNS.size())) ? result{}
                                                           : not_a_palette(3, "expected a number of columns");
    }
    state.in_body = line.has_value();
    return {};
}

// Three numbers, and then nothing or a blank and a name.
bool three_numbers(std::string_view line, palette_entry& levels)
{
    return take_levels(line, levels) && (line.empty() || is_blank(line.front()));
}

// A line of blanks alone is an entry for GIMP, which keeps the levels of
// the line before, black before the first.
bool parse(std::string_view line, palette_entry& levels)
{
    return trim(line).empty() || three_numbers(line, levels);
}

#ifdef PALCONV_TEXT_SSE2
// "RRR GGG BBB" at `numbers`: each number right-aligned in three columns,
// spaces only before its digits, and a space between. All sixteen bytes
// loaded at once are looked at together, since numbers of one, two and
// three digits come in no order that a branch would guess.
bool aligned_levels(const char* numbers, palette_entry& levels)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(numbers));
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
    const auto digit = static_cast<unsigned>(_mm_movemask_epi8(digits));
    const auto space = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
    // Bits 0-2, 4-6 and 8-10 are the numbers' columns: the last of each a
    // digit, the first two digits or spaces, the first a space where the
    // second is. Bits 3 and 7 are the spaces between.
    const unsigned wrong = (~digit & 0x444U) | (~space & 0x88U) | (~(digit | space) & 0x333U) |
                           ((space & 0x222U) >> 1U & ~space & 0x111U);
    // Each column's digit times 100, 10 or 1, spaces as zeros, summed in
    // pairs of columns and then pairs of pairs.
    const __m128i kept = _mm_and_si128(values, digits);
    const __m128i weights = _mm_setr_epi16(100, 10, 1, 0, 100, 10, 1, 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(kept, zero), weights);
    const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(kept, zero), weights);
    const __m128i red_green = _mm_add_epi32(low, _mm_shuffle_epi32(low, 0xB1));
    const __m128i blue = _mm_add_epi32(high, _mm_shuffle_epi32(high, 0xB1));
    const auto red = static_cast<unsigned>(_mm_cvtsi128_si32(red_green));
    const auto green = static_cast<unsigned>(_mm_extract_epi16(red_green, 4));
    const auto blue_value = static_cast<unsigned>(_mm_cvtsi128_si32(blue));
    levels = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
              static_cast<std::uint8_t>(blue_value)};
    return (wrong | ((red | green | blue_value) & ~0xFFU)) == 0;
}
#else
// What each byte is in a column of a right-aligned number: a digit's value,
// SPACE, or NEITHER.
constexpr std::uint8_t SPACE = 0x40;
constexpr std::uint8_t NEITHER = 0x80;

constexpr std::array<std::uint8_t, 256> make_column_table()
{
    std::array<std::uint8_t, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        table[byte] = byte >= '0' && byte <= '9' ? static_cast<std::uint8_t>(byte - '0')
                      : byte == ' '              ? SPACE
                                                 : NEITHER;
    }
    return table;
}
constexpr std::array<std::uint8_t, 256> column_table = make_column_table();

// The number right-aligned in the three columns at `column`: spaces only
// before its digits. Bitwise throughout, since numbers of one, two and
// three digits come in no order that a branch would guess.
unsigned aligned_level(const char* column, std::uint8_t& level)
{
    const unsigned first = column_table[static_cast<std::uint8_t>(column[0])];
    const unsigned second = column_table[static_cast<std::uint8_t>(column[1])];
    const unsigned third = column_table[static_cast<std::uint8_t>(column[2])];
    // A space's value bits are zero, so it counts as a leading zero.
    const unsigned value = (first & 0xFU) * 100 + (second & 0xFU) * 10 + (third & 0xFU);
    level = static_cast<std::uint8_t>(value);
    return ((first | second | third) & NEITHER) | (third & SPACE) | (second & ~first & SPACE) |
           (value & ~0xFFU);
}

// "RRR GGG BBB" at `numbers`, as above.
bool aligned_levels(const char* numbers, palette_entry& levels)
{
    const unsigned wrong = aligned_level(numbers, levels[0]) | aligned_level(numbers + 4, levels[1]) |
                           aligned_level(numbers + 8, levels[2]) | static_cast<unsigned>(numbers[3] != ' ') |
                           static_cast<unsigned>(numbers[7] != ' ');
    return wrong == 0;
}
#endif

// Three numbers, and then nothing or a blank and a name: "RRR GGG BBB" as
// GIMP and palconv align them, read all at once, or else short numbers
// read one by one.
struct entry_line {
    static bool take(const char* line, const char* stop, palette_entry& levels)
    {
        constexpr std::ptrdiff_t NUMBERS = 11;
        if (stop - line >= NUMBERS && aligned_levels(line, levels) &&
            (stop - line == NUMBERS || is_blank(line[NUMBERS]))) {
            return true;
        }
        const char* after = line;
        return short_numbers(after, levels) && (after == stop || is_blank(*after));
    }
};

} // namespace

const text_format gpl_format = {
    header,
    entry_text,
    true,
    0,
    "",
    read_header,
    skips,
    parse,
    "expected three numbers from 0 to 255",
    take_ended_lines<entry_line>,
};

result write_gpl(const write_request& request)
{
    return write_text(gpl_format, request);
}

result read_gpl(const read_request& request)
{
    return read_text(gpl_format, request);
}

} // namespace formats
