#include "conversion.hpp"
#include "formats/codecs.hpp"
#include "ssse3.hpp"

#include <cstring>
#ifdef PALCONV_SSSE3_KERNEL
#include <tmmintrin.h>
#endif

namespace {

// Each entry is stored in four bytes so that it moves as one 32-bit store;
// the fourth byte is overwritten by the next entry, or lies past the end of
// what is written.
constexpr std::size_t STORED_ENTRY_SIZE = 4;
constexpr std::size_t TWELVE_BIT_VALUES = 4096;

using stored_entry = std::array<std::uint8_t, STORED_ENTRY_SIZE>;

constexpr std::array<stored_entry, TWELVE_BIT_VALUES> make_entry_table()
{
    std::array<stored_entry, TWELVE_BIT_VALUES> table{};
    for (std::size_t value = 0; value < TWELVE_BIT_VALUES; ++value) {
        const palette_entry entry = decode_colour_word(static_cast<std::uint16_t>(value));
        table[value] = {entry[0], entry[1], entry[2], 0};
    }
    return table;
}

constexpr std::array<stored_entry, TWELVE_BIT_VALUES> entry_table = make_entry_table();

void put_entry(const std::uint8_t* word, std::uint8_t* entry)
{
    // Written so that the compiler reads both bytes with one load.
    const std::size_t value = word_at(word, 0) & 0xFFFU;
    std::memcpy(entry, entry_table[value].data(), STORED_ENTRY_SIZE);
}

// `entries` must have room for word_count * ENTRY_SIZE + 1 bytes.
void convert_words_portably(const std::uint8_t* words, std::size_t word_count, std::uint8_t* entries)
{
    constexpr std::size_t STEP = 4;
    std::size_t i = 0;
    // Four words a turn, so that the loop's own cost is shared among them.
    for (; i + STEP <= word_count; i += STEP) {
        for (std::size_t k = i; k < i + STEP; ++k) {
            put_entry(words + WORD_SIZE * k, entries + ENTRY_SIZE * k);
        }
    }
    for (; i < word_count; ++i) {
        put_entry(words + WORD_SIZE * i, entries + ENTRY_SIZE * i);
    }
}

#ifdef PALCONV_SSSE3_KERNEL

// Converts eight words at a time, looking up sixteen fields with each byte
// shuffle, and returns how many words it converted: all but the last few.
// Writes nothing past the entries of the words it converts.
__attribute__((target("ssse3"))) std::size_t
convert_words_ssse3(const std::uint8_t* words, std::size_t word_count, std::uint8_t* entries)
{
    constexpr std::size_t STEP = 8;
    constexpr char NONE = -128; // a shuffle index that yields zero
    const __m128i levels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(level_table.data()));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    // For the 24 bytes of eight entries: which low-nibble level (of byte 2k
    // or 2k+1) or high-nibble level (of byte 2k) each one takes.
    // clang-format off
    const __m128i from_low_0  = _mm_setr_epi8(   0, NONE,    1,    2, NONE,    3,    4, NONE,
                                                 5,    6, NONE,    7,    8, NONE,    9,   10);
    const __m128i from_high_0 = _mm_setr_epi8(NONE,    0, NONE, NONE,    2, NONE, NONE,    4,
                                              NONE, NONE,    6, NONE, NONE,    8, NONE, NONE);
    const __m128i from_low_1  = _mm_setr_epi8(NONE,   11,   12, NONE,   13,   14, NONE,   15,
                                              NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE);
    const __m128i from_high_1 = _mm_setr_epi8(  10, NONE, NONE,   12, NONE, NONE,   14, NONE,
                                              NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE);
    // clang-format on
    std::size_t i = 0;
    for (; i + STEP <= word_count; i += STEP) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + WORD_SIZE * i));
        const __m128i low = _mm_shuffle_epi8(levels, _mm_and_si128(bytes, nibble));
        const __m128i high = _mm_shuffle_epi8(levels, _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble));
        const __m128i first =
            _mm_or_si128(_mm_shuffle_epi8(low, from_low_0), _mm_shuffle_epi8(high, from_high_0));
        const __m128i last =
            _mm_or_si128(_mm_shuffle_epi8(low, from_low_1), _mm_shuffle_epi8(high, from_high_1));
        std::uint8_t* out = entries + ENTRY_SIZE * i;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), last);
    }
    return i;
}

#endif

// `entries` must have room for word_count * ENTRY_SIZE + 1 bytes.
void convert_block(const std::uint8_t* words, std::size_t word_count, std::uint8_t* entries)
{
    std::size_t done = 0;
#ifdef PALCONV_SSSE3_KERNEL
    if (have_ssse3) {
        done = convert_words_ssse3(words, word_count, entries);
    }
#endif
    convert_words_portably(words + WORD_SIZE * done, word_count - done, entries + ENTRY_SIZE * done);
}

// One block of input, with a byte for the high byte of a lone last one;
// and room for its entries with the slack the last four-byte store needs,
// where a short palette's padding fits too.
using word_block = std::array<std::uint8_t, BLOCK_WORDS * WORD_SIZE + 1>;
using entry_block = std::array<std::uint8_t, BLOCK_WORDS * ENTRY_SIZE + STORED_ENTRY_SIZE - ENTRY_SIZE>;
static_assert(BLOCK_WORDS * ENTRY_SIZE >= PALETTE_ENTRY_COUNT * PAD_ENTRY_SIZE, "padding fits in a block");

} // namespace

result convert_colour_words(byte_source& words, byte_sink& palette)
{
    word_block bytes;
    entry_block entries;
    // Wide enough that no input the program can read makes it wrap: 32 bits
    // would, after 2^31 words.
    std::uint64_t entry_count = 0;
    for (bool at_end = false; !at_end;) {
        std::size_t byte_count = 0;
        if (result read = words.read(bytes.data(), bytes.size() - 1, byte_count); !read.done()) {
            return read;
        }
        at_end = byte_count < bytes.size() - 1;
        const std::size_t word_count = whole_words(bytes.data(), byte_count);
        convert_block(bytes.data(), word_count, entries.data());
        std::size_t entry_bytes = word_count * ENTRY_SIZE;
        entry_count += word_count;
        // The padding goes out with the last entries, so that a short
        // palette is one write.
        if (at_end) {
            const std::size_t missing = padding_entries(entry_count);
            std::memset(entries.data() + entry_bytes, 0, missing * PAD_ENTRY_SIZE);
            entry_bytes += missing * PAD_ENTRY_SIZE;
        }
        if (result written = palette.write(entries.data(), entry_bytes); !written.done()) {
            return written;
        }
    }
    return {};
}

result formats::write_raw(const write_request& request)
{
    return convert_colour_words(request.words, request.out);
}

// Here rather than beside the other formats: a raw palette, what most runs
// make, then goes straight from the run to the conversion's loop.
// cppcheck-suppress constParameter ; the writers read and write through them
result write_palette(palette_format format, std::string_view output_name, byte_source& words, byte_sink& out)
{
    return formats::writer_for(format)({words, out, formats::palette_name_of(output_name)});
}
