// The searches for a palette in order and for a picture's colours.
#include "find_fixture.hpp"

#include "../convert/byte_doubles.hpp"
#include "../convert/random_bytes.hpp"
#include "search.hpp"

#include <gtest/gtest.h>

namespace {

std::vector<find::palette_match> in_order(const std::string& file, const std::vector<std::uint16_t>& palette)
{
    // The source is given no point of failure here, so the search must end without a fault. The 20
    // caps the list and lies well above what these tests expect, so a size check counts every
    // match found.
    doubles::failing_source source(file);
    std::vector<find::palette_match> best;
    EXPECT_TRUE(find::search_in_order(source, palette, 20, best).done());
    return best;
}

// Declared ahead of their definitions because the block test among the InOrder cases runs the set
// search over the same file.
find::colour_set colours_of(const std::vector<std::uint16_t>& words);
std::vector<find::set_match> in_set(const std::string& file, const find::colour_set& colours);

// The words of SIXTEEN from first up to, but not including, end: entries(5, 8) is words 5, 6 and
// 7. The end must not pass 16.
std::vector<std::uint16_t> entries(std::size_t first, std::size_t end)
{
    return {SIXTEEN.begin() + static_cast<std::ptrdiff_t>(first),
            SIXTEEN.begin() + static_cast<std::ptrdiff_t>(end)};
}

// Bytes with no word of the colours of SIXTEEN: every blue code is 2.
std::string filler(std::size_t count)
{
    // With all bytes alike, a word reads 0x0202 at odd and even offsets, so filler of any length
    // can go before a palette.
    std::string bytes(count, '\x02');
    return bytes;
}

TEST(InOrder, FindsAPaletteStoredInTwoPiecesAsTwoLines)
{
    // Eight entries take 16 bytes, so the pieces start at 101 and 101 + 16 + 300 = 417. Both are
    // odd, so words must be matched off the even offsets too.
    const std::string file = filler(101) + bytes_of(entries(0, 8)) + filler(300) + bytes_of(entries(8, 16));
    const std::vector<find::palette_match> best = in_order(file, SIXTEEN);
    ASSERT_EQ(best.size(), 2U);
    EXPECT_EQ(best[0].offset, 101U);
    EXPECT_EQ(best[0].first_entry, 0U);
    EXPECT_EQ(best[0].count, 8U);
    EXPECT_EQ(best[1].offset, 101 + 16 + 300U);
    EXPECT_EQ(best[1].first_entry, 8U);
}

TEST(InOrder, MatchesByLevelWhateverTheOddCodesAndTopBits)
{
    const std::string file = filler(10) + bytes_of(disguised(SIXTEEN, 0x111, 0xA)) + filler(10);
    const std::vector<find::palette_match> best = in_order(file, SIXTEEN);
    ASSERT_EQ(best.size(), 1U);
    EXPECT_EQ(best[0].offset, 10U);
    EXPECT_EQ(best[0].count, 16U);
}

TEST(InOrder, NeedsFourEntriesOrAllOfAShorterPalette)
{
    // Three words are too few for the palette of sixteen, yet they are the whole of the palette of
    // three searched for next.
    const std::string three = filler(10) + bytes_of(entries(5, 8)) + filler(10);
    EXPECT_TRUE(in_order(three, SIXTEEN).empty());
    EXPECT_EQ(in_order(three, entries(5, 8)).size(), 1U);
    EXPECT_EQ(in_order(filler(10) + bytes_of(entries(5, 9)) + filler(10), SIXTEEN).size(), 1U);
}

TEST(InOrder, ListsLongestFirst)
{
    // The shorter piece comes first in the file, so an order by offset would fail here. Words 2 to
    // 13 make the 12 of the longer one.
    const std::string file = bytes_of(entries(0, 5)) + filler(20) + bytes_of(entries(2, 14)) + filler(20);
    const std::vector<find::palette_match> best = in_order(file, SIXTEEN);
    ASSERT_EQ(best.size(), 2U);
    EXPECT_EQ(best[0].count, 12U);
    EXPECT_EQ(best[0].first_entry, 2U);
    EXPECT_EQ(best[1].count, 5U);
}

// The file is read in blocks: a match across two of them is one match.
TEST(InOrder, FindsAPaletteAcrossTheBlocksItIsReadIn)
{
    // The palette is 32 bytes long. Starting 7 before 65536, its fourth word has one byte on each
    // side of the mark; 8 before, the mark falls between two words; 30 before, only the last word
    // lies past it; 1 after, the whole palette does.
    for (const std::size_t before : {65536U - 7, 65536U - 8, 65536U - 30, 65536U + 1}) {
        const std::string file = filler(before) + bytes_of(SIXTEEN) + filler(1000);
        const std::vector<find::palette_match> best = in_order(file, SIXTEEN);
        ASSERT_EQ(best.size(), 1U) << before;
        EXPECT_EQ(best[0].offset, before);
        EXPECT_EQ(best[0].count, 16U);
        const std::vector<find::set_match> runs = in_set(file, colours_of(SIXTEEN));
        ASSERT_EQ(runs.size(), 1U) << before;
        EXPECT_EQ(runs[0].offset, before);
        EXPECT_EQ(runs[0].count, 16U);
    }
}

TEST(InOrder, HandsOnAReadFault)
{
    // The palette ends at byte 32, long before the fault at 70000, so its match must be in the
    // list although the search reports the fault.
    doubles::failing_source source(bytes_of(SIXTEEN) + filler(100000), 70000);
    std::vector<find::palette_match> best;
    EXPECT_EQ(find::search_in_order(source, SIXTEEN, 20, best).what, result::fault::cannot_read);
    ASSERT_EQ(best.size(), 1U);
}

find::colour_set colours_of(const std::vector<std::uint16_t>& words)
{
    find::colour_set colours;
    for (const std::uint16_t word : words) {
        // Words with the same key set the same bit, so repeats in the list change nothing.
        colours.set(find::colour_key(word));
    }
    return colours;
}

std::vector<find::set_match> in_set(const std::string& file, const find::colour_set& colours)
{
    doubles::failing_source source(file);
    std::vector<find::set_match> best;
    EXPECT_TRUE(find::search_colour_set(source, colours, 20, best).done());
    return best;
}

TEST(ColourSet, ListsRunsOfEightOrMoreByColoursThenLength)
{
    const std::vector<std::uint16_t> few = {0x002, 0x004, 0x002, 0x004, 0x002,
                                            0x004, 0x002, 0x004, 0x002, 0x004};
    // The three runs have 10 words of 2 colours, 8 words of 8 colours, and 7 words. The last is
    // one short of the least length and is not listed; the second comes before the longer first
    // because it has more colours.
    const std::string file = filler(7) + bytes_of(few) + filler(8) + bytes_of(entries(0, 8)) + filler(8) +
                             bytes_of(entries(8, 15)) + filler(8);
    const std::vector<find::set_match> best = in_set(file, colours_of(SIXTEEN));
    ASSERT_EQ(best.size(), 2U);
    EXPECT_EQ(best[0].offset, 7 + 20 + 8U);
    EXPECT_EQ(best[0].colours, 8U);
    EXPECT_EQ(best[1].offset, 7U);
    EXPECT_EQ(best[1].count, 10U);
    EXPECT_EQ(best[1].colours, 2U);
}

TEST(ColourSet, FindsNothingOutsideTheSet)
{
    EXPECT_TRUE(in_set(filler(1000), colours_of(SIXTEEN)).empty());
}

} // namespace
