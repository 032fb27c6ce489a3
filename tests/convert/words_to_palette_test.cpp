#include "byte_doubles.hpp"
#include "conversion.hpp"
#include "random_bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using bytes = std::string;

// The palette for `input`, made word by word with the reference decoding.
bytes reference_palette(const bytes& input)
{
    bytes palette;
    for (std::size_t i = 0; i < input.size(); i += WORD_SIZE) {
        const auto low = static_cast<std::uint8_t>(input[i]);
        const auto high = i + 1 < input.size() ? static_cast<std::uint8_t>(input[i + 1]) : 0;
        for (const std::uint8_t level : decode_colour_word(static_cast<std::uint16_t>(high << 8 | low))) {
            palette += static_cast<char>(level);
        }
    }
    palette.resize(std::max(palette.size(), PALETTE_ENTRY_COUNT * ENTRY_SIZE), '\0');
    return palette;
}

bytes convert(const bytes& input)
{
    memory_source in(input);
    bytes palette;
    string_sink out(palette);
    EXPECT_EQ(convert_colour_words(in, out).what, result::fault::none);
    return palette;
}

bytes padding_after(std::size_t entries)
{
    return bytes(padding_entries(entries) * PAD_ENTRY_SIZE, '\0');
}

TEST(DecodeColourWord, EveryTwelveBitValueByArithmetic)
{
    // The levels as published for codes 0, 2, 4, ... 14; each odd code takes
    // the level of the even code below it.
    const int published[8] = {0, 32, 74, 106, 148, 189, 222, 255};
    for (int value = 0; value < 4096; ++value) {
        const palette_entry entry = decode_colour_word(static_cast<std::uint16_t>(value));
        for (int field = 0; field < 3; ++field) {
            int divisor = 1;
            for (int k = 0; k < field; ++k) {
                divisor *= 16;
            }
            const int code = value / divisor % 16;
            EXPECT_EQ(entry[static_cast<std::size_t>(field)], published[code / 2])
                << "word " << value << " field " << field;
        }
    }
}

TEST(DecodeColourWord, TopFourBitsAreIgnored)
{
    for (int value = 0; value < 4096; value += 7) {
        for (int top = 1; top < 16; ++top) {
            EXPECT_EQ(decode_colour_word(static_cast<std::uint16_t>(top << 12 | value)),
                      decode_colour_word(static_cast<std::uint16_t>(value)));
        }
    }
}

TEST(ConvertColourWords, SmallInputs)
{
    struct example {
        const char* what;
        bytes input;
        bytes entries;
    };
    // Entries worked out by hand from the level table.
    const example examples[] = {
        {"empty input: padding only", bytes(), bytes()},
        {"EE 0E: every field 14", bytes("\xEE\x0E", 2), bytes("\xFF\xFF\xFF", 3)},
        {"21 03: fields 1, 2, 3", bytes("\x21\x03", 2), bytes("\x00\x20\x20", 3)},
        {"FF 0F: 15 is as bright as 14", bytes("\xFF\x0F", 2), bytes("\xFF\xFF\xFF", 3)},
        {"00 F0: top nibble ignored", bytes("\x00\xF0", 2), bytes("\x00\x00\x00", 3)},
        {"one byte: high byte zero", bytes("\xA8", 1), bytes("\x94\xBD\x00", 3)},
        {"three bytes: last word does not borrow the high byte before it", bytes("\x00\x0C\x76", 3),
         bytes("\x00\x00\xDE\x6A\x6A\x00", 6)},
    };
    for (const example& e : examples) {
        EXPECT_EQ(convert(e.input), e.entries + padding_after(e.entries.size() / ENTRY_SIZE)) << e.what;
    }
}

TEST(ConvertColourWords, AgreesWithTheReference)
{
    // Random inputs of the sizes where the conversion changes what it does:
    // every length up to a few words, around the entry count at which
    // padding stops, around the block size, and one long input.
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size <= 100; ++size) {
        sizes.push_back(size);
    }
    for (const std::size_t words : {255U, 256U, 257U, 300U}) {
        sizes.push_back(words * WORD_SIZE);
        sizes.push_back(words * WORD_SIZE - 1);
    }
    const std::size_t block = BLOCK_WORDS * WORD_SIZE;
    for (const std::size_t blocks : {1U, 2U, 3U}) {
        for (std::size_t size = blocks * block - 3; size <= blocks * block + 3; ++size) {
            sizes.push_back(size);
        }
    }
    sizes.push_back(5'000'001);
    for (const std::size_t size : sizes) {
        const bytes input = random_bytes(size, static_cast<unsigned>(size));
        const bytes palette = convert(input);
        const std::size_t words = (size + 1) / WORD_SIZE;
        EXPECT_EQ(palette.size(), std::max(words, PALETTE_ENTRY_COUNT) * ENTRY_SIZE) << size << " bytes";
        EXPECT_EQ(palette, reference_palette(input)) << size << " bytes";
    }
}

TEST(PaddingEntries, FillUpToTheEntryCountAndNoFurther)
{
    struct example {
        std::uint64_t entries;
        std::size_t padding;
    };
    // Past 2^31 and 2^32 a narrower count would wrap and call for padding.
    const example examples[] = {
        {0, 256},
        {1, 255},
        {255, 1},
        {256, 0},
        {257, 0},
        {(std::uint64_t{1} << 31) + 1, 0},
        {std::uint64_t{1} << 32, 0},
        {(std::uint64_t{1} << 32) + 1, 0},
        {std::numeric_limits<std::uint64_t>::max(), 0},
    };
    for (const example& e : examples) {
        EXPECT_EQ(padding_entries(e.entries), e.padding) << e.entries << " entries";
    }
}

TEST(ConvertColourWords, ReadErrorIsNotTheEndOfInput)
{
    const bytes input = random_bytes(BLOCK_WORDS * WORD_SIZE * 2, 8);
    for (const std::size_t good_bytes : {std::size_t{0}, std::size_t{3}, BLOCK_WORDS * WORD_SIZE + 1}) {
        doubles::failing_source in(input, good_bytes);
        bytes palette;
        string_sink out(palette);
        EXPECT_EQ(convert_colour_words(in, out).what, result::fault::cannot_read) << good_bytes;
        // No padding, and nothing of the block that failed: the entries of
        // every whole block read before it, exactly.
        const std::size_t whole_blocks = good_bytes / (BLOCK_WORDS * WORD_SIZE);
        const bytes entries_before =
            reference_palette(input).substr(0, whole_blocks * BLOCK_WORDS * ENTRY_SIZE);
        EXPECT_EQ(palette, entries_before) << good_bytes;
    }
}

TEST(ConvertColourWords, WriteErrorStopsTheConversion)
{
    // The output fills up in the padding, at once, in the first block and
    // three blocks in; there is always more input than room.
    const bytes input = random_bytes(BLOCK_WORDS * WORD_SIZE * 5, 9);
    struct example {
        bytes input;
        std::size_t room;
    };
    const example examples[] = {
        {bytes("\x21\x03", 2), 10},
        {input, 0},
        {input, 100},
        {input, BLOCK_WORDS * ENTRY_SIZE * 3},
    };
    for (const example& e : examples) {
        memory_source in(e.input);
        doubles::limited_sink out(e.room);
        EXPECT_EQ(convert_colour_words(in, out).what, result::fault::cannot_write) << e.room;
        EXPECT_EQ(out.accepted(), reference_palette(e.input).substr(0, e.room)) << e.room;
    }
}

} // namespace
