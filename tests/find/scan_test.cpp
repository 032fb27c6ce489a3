// The scan for tables of colour words.
#include "find_fixture.hpp"

#include "../convert/byte_doubles.hpp"
#include "../convert/random_bytes.hpp"
#include "scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::vector<find::colour_range> scan(const std::string& file, std::size_t most = 20)
{
    doubles::failing_source source(file);
    std::vector<find::colour_range> best;
    EXPECT_TRUE(find::scan_for_colours(source, most, best).done());
    return best;
}

// Random bytes, whose words have no run of one top nibble long enough to list.
std::string noise(std::size_t count, unsigned seed)
{
    std::string bytes = random_bytes(count, seed);
    for (std::size_t i = 1; i < bytes.size(); i += 2) {
        bytes[i] = static_cast<char>((i / 2 % 15 + 1) << 4U | (bytes[i] & 0x0F));
    }
    return bytes;
}

TEST(Scan, FindsAPaletteAtEitherAlignmentFirst)
{
    for (const std::size_t offset : {4096U, 4097U}) {
        const std::string file = noise(offset, 1) + bytes_of(SIXTEEN) + noise(4096, 2);
        const std::vector<find::colour_range> best = scan(file);
        ASSERT_FALSE(best.empty()) << offset;
        EXPECT_EQ(best[0].offset, offset);
        EXPECT_EQ(best[0].count, 16U);
        EXPECT_EQ(best[0].preview[9], 0xe00);
    }
}

// The file is read in blocks, and looked at in chunks: a range across
// either is one range.
TEST(Scan, FindsAPaletteAcrossTheBlocksItIsReadIn)
{
    for (const std::size_t before : {65536U - 7, 65536U - 8, 65536U - 20, 65536U + 3, 64U * 100 - 5}) {
        const std::string file = noise(before, 16) + bytes_of(SIXTEEN) + noise(4096, 17);
        const std::vector<find::colour_range> best = scan(file);
        ASSERT_FALSE(best.empty()) << before;
        EXPECT_EQ(best[0].offset, before);
        EXPECT_EQ(best[0].count, 16U);
    }
}

TEST(Scan, EndsARangeWherePaddingStarts)
{
    const std::string file = noise(64, 3) + bytes_of(SIXTEEN) + std::string(512, '\0') + noise(64, 4);
    const std::vector<find::colour_range> best = scan(file);
    ASSERT_FALSE(best.empty());
    EXPECT_EQ(best[0].offset, 64U);
    EXPECT_EQ(best[0].count, 17U); // the first zero after it may be an entry
}

TEST(Scan, TakesAdjacentTablesAsOne)
{
    std::vector<std::uint16_t> other = SIXTEEN;
    for (std::uint16_t& word : other) {
        word ^= 0x0444U;
    }
    const std::string file = noise(64, 5) + bytes_of(SIXTEEN) + bytes_of(other) + noise(64, 6);
    const std::vector<find::colour_range> best = scan(file);
    ASSERT_FALSE(best.empty());
    EXPECT_EQ(best[0].offset, 64U);
    EXPECT_EQ(best[0].count, 32U);
}

TEST(Scan, FindsAPaletteWithItsTopBitsSet)
{
    const std::string file = noise(640, 7) + bytes_of(disguised(SIXTEEN, 0x101, 0x8)) + noise(640, 8);
    const std::vector<find::colour_range> best = scan(file);
    ASSERT_FALSE(best.empty());
    EXPECT_EQ(best[0].offset, 640U);
    EXPECT_EQ(best[0].count, 16U);
}

// Tables of small numbers score below a palette of fewer words.
TEST(Scan, RanksTablesOfNumbersBelowColours)
{
    std::vector<std::uint16_t> pointers;
    std::vector<std::uint16_t> tiles;
    for (std::uint16_t i = 0; i < 64; ++i) {
        pointers.push_back(static_cast<std::uint16_t>(0x100 + 37 * i));
        tiles.push_back(static_cast<std::uint16_t>(i % 3 == 0 ? 0x0110 : i % 5 == 0 ? 0x1001 : 0x0001));
    }
    const std::string file = noise(64, 9) + bytes_of(pointers) + noise(64, 10) + bytes_of(tiles) +
                             noise(64, 11) + bytes_of(SIXTEEN) + noise(64, 12);
    const std::vector<find::colour_range> best = scan(file);
    ASSERT_FALSE(best.empty());
    EXPECT_EQ(best[0].offset, 64 + 128 + 64 + 128 + 64U);
}

// A palette right beside a table of numbers, with the same bits 12-15,
// is split from it where the table's steps start, and scores as alone.
TEST(Scan, ScoresAPaletteBesideATableOfNumbersAsAlone)
{
    std::vector<std::uint16_t> pointers;
    for (std::uint16_t i = 0; i < 64; ++i) {
        pointers.push_back(static_cast<std::uint16_t>(0x100 + 37 * i));
    }
    const std::vector<find::colour_range> alone = scan(noise(64, 13) + bytes_of(SIXTEEN) + noise(64, 14));
    ASSERT_FALSE(alone.empty());
    const std::string palette = bytes_of(SIXTEEN);
    const std::string table = bytes_of(pointers);
    for (const bool palette_first : {true, false}) {
        const std::string file =
            noise(64, 13) + (palette_first ? palette + table : table + palette) + noise(64, 14);
        const std::uint64_t offset = palette_first ? 64U : 64U + table.size();
        const std::vector<find::colour_range> best = scan(file);
        const auto found = std::find_if(best.begin(), best.end(), [&](const find::colour_range& range) {
            return range.offset == offset;
        });
        ASSERT_NE(found, best.end()) << palette_first;
        EXPECT_EQ(found->count, 16U) << palette_first;
        EXPECT_EQ(found->score, alone[0].score) << palette_first;
    }
}

TEST(Scan, KeepsAsManyAsAskedBestFirst)
{
    std::string file;
    for (unsigned i = 0; i < 30; ++i) {
        file += noise(100, i) +
                bytes_of(std::vector<std::uint16_t>(SIXTEEN.begin(), SIXTEEN.begin() + 6 + i % 10));
    }
    const std::vector<find::colour_range> best = scan(file, 5);
    ASSERT_EQ(best.size(), 5U);
    for (std::size_t i = 1; i < best.size(); ++i) {
        EXPECT_GE(best[i - 1].score, best[i].score);
    }
}

// Once as many are kept as asked for, a stretch is passed over when its
// colours could not score as high as the worst kept: a palette that
// outscores it by a little must still be looked at.
TEST(Scan, ListsAPaletteThatOutscoresTheWorstKeptByLittle)
{
    std::vector<std::uint16_t> one_odd = SIXTEEN; // 1,560: one word of 16 with an odd code
    one_odd[14] = 0x8ad;
    const std::string file =
        noise(100, 16) + bytes_of(one_odd) + noise(1000, 17) + bytes_of(SIXTEEN) + noise(99, 18);
    const std::vector<find::colour_range> best = scan(file, 1);
    ASSERT_EQ(best.size(), 1U);
    EXPECT_EQ(best[0].offset, 100 + 32 + 1000U);
    EXPECT_EQ(best[0].score, 1600U);
}

TEST(Scan, HandsOnAReadFaultWithWhatCameBefore)
{
    const std::string file = noise(64, 13) + bytes_of(SIXTEEN) + noise(200000, 14);
    doubles::failing_source source(file, 150000);
    std::vector<find::colour_range> best;
    EXPECT_EQ(find::scan_for_colours(source, 20, best).what, result::fault::cannot_read);
    ASSERT_FALSE(best.empty());
    EXPECT_EQ(best[0].offset, 64U);
}

TEST(Scan, FindsNothingInNoiseOrAShortFile)
{
    EXPECT_TRUE(scan(noise(100000, 15)).empty());
    EXPECT_TRUE(scan("").empty());
    EXPECT_TRUE(scan(bytes_of({1, 2, 3, 4, 5})).empty());
}

} // namespace
