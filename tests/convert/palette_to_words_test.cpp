/*
 * Holds the conversion of palettes back into colour words to expected results worked out in the
 * tests. Single colours come first: encode_colour_word is compared with a plain search over the
 * level table, and with decode_colour_word in both directions. The conversion tests then build
 * their expected bytes with encode_colour_word itself, so they check entry counts, block
 * boundaries and faults, and rely on the earlier tests for the colours. Most run a palette through
 * memory and compare both the words written and the status; the fault tests swap in a source or
 * sink that fails at a chosen byte.
 */
#include "byte_doubles.hpp"
#include "conversion.hpp"
#include "random_bytes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bytes = std::string;

// The eight levels as published, for codes 0, 2, 4, ... 14.
constexpr int PUBLISHED[8] = {0, 32, 74, 106, 148, 189, 222, 255};

// The code a model of "nearest level, the lower on a tie" gives, by search.
int model_code(int value)
{
    int best = 0;
    for (int k = 1; k < 8; ++k) {
        // Strictly less, so a tie keeps the earlier, lower level: 16 is 16 away from both 0 and 32
        // and stays at code 0, while 17 is 15 away from 32 and takes code 2.
        if (std::abs(value - PUBLISHED[k]) < std::abs(value - PUBLISHED[best])) {
            best = k;
        }
    }
    return 2 * best;
}

struct converted {
    bytes words;
    result status;
};

// The words are returned even when the status is a refusal, so a test can check what was written
// before it.
converted convert_back(const bytes& palette)
{
    memory_source in(palette);
    converted back;
    string_sink out(back.words);
    back.status = convert_palette_entries(in, out);
    return back;
}

bytes words_for(const bytes& palette, std::size_t entries)
{
    bytes words;
    for (std::size_t i = 0; i < entries; ++i) {
        const auto component = [&](std::size_t k) { return static_cast<std::uint8_t>(palette[3 * i + k]); };
        // Each word goes out low byte first: 0x0246 becomes 0x46, then 0x02.
        const std::uint16_t word = encode_colour_word(component(0), component(1), component(2));
        words += static_cast<char>(word & 0xFFU);
        words += static_cast<char>(word >> 8U);
    }
    return words;
}

bytes random_palette(std::size_t entries, unsigned seed)
{
    return random_bytes(entries * ENTRY_SIZE, seed);
}

TEST(EncodeColourWord, EveryComponentValueTakesTheNearestLevel)
{
    for (int value = 0; value < 256; ++value) {
        const auto v = static_cast<std::uint8_t>(value);
        // The two other components are 0, whose code is 0, so comparing the whole word also shows
        // that nothing spills into their fields.
        const int code = model_code(value);
        EXPECT_EQ(encode_colour_word(v, 0, 0), code) << value;
        EXPECT_EQ(encode_colour_word(0, v, 0), code << 4) << value;
        EXPECT_EQ(encode_colour_word(0, 0, v), code << 8) << value;
    }
}

TEST(EncodeColourWord, MidpointsGoToTheLowerLevel)
{
    struct example {
        int value;
        int code;
    };
    // Halfway between 0 and 32, 32 and 74, 74 and 106, 106 and 148; the
    // other midpoints fall between two integers.
    const example examples[] = {{16, 0},  {17, 2},  {53, 2},   {54, 4},   {90, 4},   {91, 6},   {127, 6},
                                {128, 8}, {168, 8}, {169, 10}, {205, 10}, {206, 12}, {238, 12}, {239, 14}};
    for (const example& e : examples) {
        EXPECT_EQ(encode_colour_word(static_cast<std::uint8_t>(e.value), 0, 0), e.code) << e.value;
    }
}

TEST(EncodeColourWord, BothRoundTripsOverEveryTwelveBitWord)
{
    for (int value = 0; value < 4096; ++value) {
        const auto word = static_cast<std::uint16_t>(value);
        const palette_entry entry = decode_colour_word(word);
        const std::uint16_t back = encode_colour_word(entry[0], entry[1], entry[2]);
        // Each field's lowest bit is lost: odd codes share their level.
        EXPECT_EQ(back, value & 0x0EEE) << value;
        // The word may change but its colours may not: 0x0357 comes back as 0x0246, and both
        // decode to the same entry.
        EXPECT_EQ(decode_colour_word(back), entry) << value;
    }
}

TEST(ConvertPaletteEntries, WholeEntriesOfAnyCount)
{
    // No entries at all is a valid palette that gives no words. 21845 and 21846 entries are 65535
    // and 65538 bytes, either side of 64 KiB.
    for (const std::size_t entries : {0U, 1U, 255U, 256U, 257U, 300U, 21845U, 21846U, 100000U}) {
        const bytes palette = random_palette(entries, static_cast<unsigned>(entries));
        const converted back = convert_back(palette);
        EXPECT_EQ(back.status.what, result::fault::none) << entries;
        EXPECT_EQ(back.words, words_for(palette, entries)) << entries << " entries";
    }
}

TEST(ConvertPaletteEntries, TrailedPaletteConvertsItsCount)
{
    const bytes palette = random_palette(PALETTE_ENTRY_COUNT, 3);
    struct example {
        unsigned count;
        result::fault what;
        std::size_t words;
    };
    const example examples[] = {
        {1, result::fault::none, 1},    {16, result::fault::none, 16},    {256, result::fault::none, 256},
        {0, result::fault::refused, 0}, {257, result::fault::refused, 0}, {0xFFFF, result::fault::refused, 0},
    };
    for (const example& e : examples) {
        // The count is stored high byte first, so 257 is 0x01, 0x01. With these four bytes the
        // palette is 772 bytes long, which is not a multiple of 3: the trailer has to be
        // recognised, or even a good count would be refused as a part entry.
        const bytes trailer{static_cast<char>(e.count >> 8U), static_cast<char>(e.count & 0xFFU), 0, 0};
        const converted back = convert_back(palette + trailer);
        EXPECT_EQ(back.status.what, e.what) << e.count;
        EXPECT_EQ(back.words, words_for(palette, e.words)) << e.count;
        if (e.what == result::fault::refused) {
            EXPECT_EQ(back.status.detail,
                      "is not a palette: its entry count " + std::to_string(e.count) + " is not 1 to 256");
        }
    }
}

TEST(ConvertPaletteEntries, PartEntriesAreRefusedAfterTheWholeBlocks)
{
    // Nothing within the first block of BLOCK_WORDS entries, as from a pipe
    // whose size is known only at its end; then each whole block before the
    // cut-short end.
    const std::size_t block = BLOCK_WORDS * ENTRY_SIZE;
    // No size here is a multiple of 3, and 772 is left out because that length is read as a
    // palette with a trailer.
    for (const std::size_t size : std::vector<std::size_t>{1, 2, 769, 770, 773, 65537, block - 1, block + 1,
                                                           2 * block + 2, 3 * 70000 + 1}) {
        // One entry more than the whole ones, then cut: 769 bytes are taken from 257 entries,
        // which make 771.
        const bytes palette =
            random_palette(size / ENTRY_SIZE + 1, static_cast<unsigned>(size)).substr(0, size);
        const converted back = convert_back(palette);
        EXPECT_EQ(back.status.what, result::fault::refused) << size;
        EXPECT_EQ(back.status.detail, "is not a palette: " + std::to_string(size) +
                                          " bytes is not a whole number of 3-byte entries");
        // The division drops the unfinished block before multiplying: block - 1 bytes expect no
        // words, 2 * block + 2 expect two blocks of them.
        EXPECT_EQ(back.words, words_for(palette, size / block * BLOCK_WORDS)) << size;
    }
}

TEST(ConvertPaletteEntries, ReadErrorIsNotTheEnd)
{
    const bytes palette = random_palette(100000, 4);
    // Taken for the end of the file, a fault at 0 would pass as an empty palette, and one at 772
    // as a palette with a trailer.
    for (const std::size_t good_bytes :
         {std::size_t{0}, std::size_t{772}, std::size_t{70000}, std::size_t{98309}, std::size_t{250000}}) {
        doubles::failing_source in(palette, good_bytes);
        bytes words;
        string_sink out(words);
        EXPECT_EQ(convert_palette_entries(in, out).what, result::fault::cannot_read) << good_bytes;
        // Nothing of the block that failed: the words of every whole block
        // read before it, exactly.
        const std::size_t whole_blocks = good_bytes / (BLOCK_WORDS * ENTRY_SIZE);
        EXPECT_EQ(words, words_for(palette, whole_blocks * BLOCK_WORDS)) << good_bytes;
    }
}

TEST(ConvertPaletteEntries, WriteErrorStopsTheConversion)
{
    const bytes palette = random_palette(100000, 5);
    memory_source in(palette);
    doubles::limited_sink out(1000);
    EXPECT_EQ(convert_palette_entries(in, out).what, result::fault::cannot_write);
    // The sink has room for 1000 bytes, which is 500 words of two bytes, and what it accepted
    // before filling up must be correct.
    EXPECT_EQ(out.accepted(), words_for(palette, 500));
}

} // namespace
