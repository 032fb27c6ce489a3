// The words as palfind shows them, and its whole run.
#include "find_fixture.hpp"
#include "formats/png_decoder.hpp"

#include "../convert/byte_doubles.hpp"
#include "find.hpp"
#include "show.hpp"

#include <gtest/gtest.h>

namespace {

std::string shown(const std::string& file, std::uint64_t offset, std::optional<std::uint64_t> count,
                  bool colour)
{
    // An offset at or past the end must not count as a fault, as each call here expects success.
    // Each call also checks that any tells whether a row was written.
    doubles::failing_source source(file);
    std::string text;
    string_sink out(text);
    bool any = false;
    EXPECT_TRUE(find::show_words(source, offset, count, colour, out, any).done());
    EXPECT_EQ(any, !text.empty());
    return text;
}

TEST(Show, WritesRowsOfSixteenWordsHighByteFirst)
{
    std::string file;
    for (unsigned i = 0; i < 35; ++i) {
        file += static_cast<char>(i);
    }
    // The low byte is stored first, so 21 03 is shown as 0321. The 35 bytes make 17 words and a
    // lone byte: 32 bytes fill the first row, and the second has 2120 and then 22, with two digits
    // only.
    file[0] = '\x21';
    file[1] = '\x03';
    EXPECT_EQ(shown(file, 0, std::nullopt, false),
              "0x00000000 0321 0302 0504 0706 0908 0b0a 0d0c 0f0e 1110 1312 1514 1716 1918 1b1a 1d1c 1f1e\n"
              "0x00000020 2120 22\n");
    // A row starts at the offset asked for, not at a multiple of 32, and an odd one pairs the
    // bytes anew: 03 04 gives 0403.
    EXPECT_EQ(shown(file, 3, 2, false), "0x00000003 0403 0605\n");
    EXPECT_EQ(shown(file, 35, std::nullopt, false), "");
    EXPECT_EQ(shown(file, 1000, 4, false), "");
}

TEST(Show, DrawsEachWordOnItsColourWithTheDigitsThatStandOut)
{
    // Each word sets its background, then its digits, and resets both before the space, so no
    // colour runs on into the gap. In 0xf001 the top four bits do not count and red code 1 has the
    // level of 0, so the background is black.
    EXPECT_EQ(shown(bytes_of({0x0eee, 0xf001}), 0, std::nullopt, true),
              "0x00000000 \x1b[48;2;255;255;255;38;2;0;0;0m0eee\x1b[0m"
              " \x1b[48;2;0;0;0;38;2;255;255;255mf001\x1b[0m\n");
    EXPECT_TRUE(find::black_digits_on(0x0e0));  // green reads with black
    EXPECT_FALSE(find::black_digits_on(0xe00)); // blue with white
    EXPECT_FALSE(find::black_digits_on(0x008)); // a middle red with white
}

TEST(Show, GivesOffsetsMoreDigitsWhereTheyNeedThem)
{
    std::string text;
    // Offsets are filled with zeros to eight digits, but 0x123456789a needs ten and must not be
    // cut. The second call adds to the text and leaves the first offset in place.
    find::append_offset(text, 0x1234);
    find::append_offset(text, 0x123456789aU);
    EXPECT_EQ(text, "0x000012340x123456789a");
}

TEST(Show, WritesTheRowsBeforeAReadFault)
{
    doubles::failing_source source(std::string(100000, '\0'), 70000);
    std::string text;
    string_sink out(text);
    bool any = false;
    EXPECT_EQ(find::show_words(source, 0, std::nullopt, false, out, any).what, result::fault::cannot_read);
    EXPECT_TRUE(any);
    // Every word before the fault: 2,187 whole rows and one of 8 words.
    constexpr std::size_t ROW = 10 + 16 * 5 + 1;
    // A whole row is 10 characters of offset, 5 for each word with its space, and the line's end:
    // 91. The 2,187 rows take 69,984 bytes, and the 16 left before the fault make the 8 words of
    // the short row.
    EXPECT_EQ(text.size(), 70000 / 32 * ROW + 10 + 8 * 5 + 1);
}

// Requests hold a pointer to this decoder, so it has to outlast each run that uses one.
const formats::png::file_decoder pictures;

TEST(Run, TellsWhetherAnythingWasFound)
{
    const std::string file = std::string(64, '\x55') + bytes_of(SIXTEEN) + std::string(64, '\x55');
    for (const bool with_palette : {false, true}) {
        for (const std::string& searched : {file, std::string(200, '\x55')}) {
            doubles::failing_source source(searched);
            // Three colours are fewer than four, so all of them must be found in a row for a
            // match.
            memory_source palette("00ff00\n0000ff\nffff00\n");
            find::find_request request;
            request.what = with_palette ? find::find_request::task::palette : find::find_request::task::scan;
            request.palette = &palette;
            request.palette_file_name = "colours.hex";
            request.pictures = &pictures;
            std::string text;
            string_sink out(text);
            find::findings found;
            // A search that finds nothing still ends without a fault; only found tells the two
            // outcomes apart.
            ASSERT_TRUE(find::run_find(request, source, out, found).done());
            // The file with the palette has 64 + 32 + 64 = 160 bytes and the plain one 200, so the
            // size tells which was searched.
            EXPECT_EQ(found.found, searched.size() == file.size()) << with_palette;
            EXPECT_EQ(found.found, !text.empty());
        }
    }
}

TEST(Run, NamesThePaletteWhenItIsRefused)
{
    doubles::failing_source source(bytes_of(SIXTEEN));
    // The first line is a palette's heading, but the second is no entry, so the palette as a whole
    // is refused.
    memory_source palette("GIMP Palette\nnot an entry\n");
    find::find_request request;
    request.what = find::find_request::task::palette;
    request.palette = &palette;
    request.pictures = &pictures;
    std::string text;
    string_sink out(text);
    find::findings found;
    const result refused = find::run_find(request, source, out, found);
    EXPECT_EQ(refused.what, result::fault::refused);
    EXPECT_EQ(refused.about, result::file::palette);
    // Nothing may be read from the searched file before the palette has been accepted.
    EXPECT_EQ(source.served(), 0U);
}

} // namespace
