// The PNG variants editors save, each taken: 16-bit, interlaced,
// palette-indexed, grey, grey with alpha, with cells of any size; and the
// picture palconv writes, as a decoder of its own sees it.
#include "formats.hpp"
#include "formats_fixture.hpp"
#include "png_maker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bytes = std::string;
using namespace std::string_literals;

bytes words_from(const bytes& png)
{
    const formats_fixture::written back = formats_fixture::read(std::nullopt, png);
    EXPECT_TRUE(back.outcome.done()) << back.outcome.detail;
    return back.out;
}

// Three levels and their words: (0x20, 0x4A, 0x94) and (0xFF, 0xBD, 0x00).
const std::vector<std::vector<unsigned>> COLOURS = {{0x20, 0x4A, 0x94}, {0xFF, 0xBD, 0x00}};
const bytes COLOUR_WORDS = "\x42\x08\xAE\x00"s;

TEST(png, every_colour_type_and_depth_is_taken)
{
    struct variant {
        const char* what;
        png_maker::image picture;
        bytes words;
    };
    std::vector<variant> variants;
    // 16 swatches a row, cells 2 pixels square, two colours then the rest
    // transparent: RGBA at 8 and 16 bits, both interlaced or not.
    for (const int depth : {8, 16}) {
        for (const bool interlaced : {false, true}) {
            png_maker::image picture;
            picture.width = 32;
            picture.height = 4;
            picture.depth = depth;
            picture.interlaced = interlaced;
            picture.pixel = [depth](std::uint32_t x, std::uint32_t y) {
                const std::size_t cell = y / 2 * 16 + x / 2;
                const unsigned scale = depth == 16 ? 257 : 1;
                if (cell >= COLOURS.size()) {
                    return std::vector<unsigned>{x * scale, 7 * scale, 0, 0}; // transparent, any colour
                }
                const std::vector<unsigned>& c = COLOURS[cell];
                return std::vector<unsigned>{c[0] * scale, c[1] * scale, c[2] * scale, 255 * scale};
            };
            variants.push_back({interlaced ? "RGBA, interlaced" : "RGBA", picture, COLOUR_WORDS});
        }
    }
    // Palette-indexed at 4 bits, one row, the third index transparent.
    png_maker::image indexed;
    indexed.width = 5;
    indexed.height = 1;
    indexed.depth = 4;
    indexed.colour_type = 3;
    indexed.palette = "\x20\x4A\x94\xFF\xBD\x00\x11\x22\x33"s;
    indexed.transparency = "\xFF\xFF\x00"s;
    indexed.pixel = [](std::uint32_t x, std::uint32_t) { return std::vector<unsigned>{x < 2 ? x : 2U}; };
    variants.push_back({"indexed", indexed, COLOUR_WORDS});
    // Grey at 16 bits, interlaced, one pixel high: rounded to 8 bits, so
    // that 0x5AFF is 91, nearer 106 than 74, where dropping the low byte
    // would make it 90.
    png_maker::image grey;
    grey.width = 3;
    grey.height = 1;
    grey.depth = 16;
    grey.colour_type = 0;
    grey.interlaced = true;
    grey.pixel = [](std::uint32_t x, std::uint32_t) {
        return std::vector<unsigned>{x == 0 ? 0x2020U : x == 1 ? 0xFFFFU : 0x5AFFU};
    };
    variants.push_back({"grey 16", grey, "\x22\x02\xEE\x0E\x66\x06"s});
    // Grey at 1 bit, 16 x 16: cells of one pixel, sixteen rows.
    png_maker::image bits;
    bits.width = 16;
    bits.height = 16;
    bits.depth = 1;
    bits.colour_type = 0;
    bits.pixel = [](std::uint32_t x, std::uint32_t y) { return std::vector<unsigned>{(x + y) % 2}; };
    bytes checkered;
    for (int i = 0; i < 256; ++i) {
        checkered += (i / 16 + i % 16) % 2 != 0 ? "\xEE\x0E"s : "\x00\x00"s;
    }
    variants.push_back({"grey 1 bit", bits, checkered});
    // Grey with alpha: the alpha ends the palette.
    png_maker::image grey_alpha;
    grey_alpha.width = 3;
    grey_alpha.height = 1;
    grey_alpha.colour_type = 4;
    grey_alpha.pixel = [](std::uint32_t x, std::uint32_t) {
        return std::vector<unsigned>{0xFF, x < 2 ? 255U : 0U};
    };
    variants.push_back({"grey and alpha", grey_alpha, "\xEE\x0E\xEE\x0E"s});
    // RGB without alpha: every cell counts.
    png_maker::image rgb;
    rgb.width = 2;
    rgb.height = 1;
    rgb.colour_type = 2;
    rgb.pixel = [](std::uint32_t x, std::uint32_t) { return COLOURS[x]; };
    variants.push_back({"RGB", rgb, COLOUR_WORDS});

    for (const variant& each : variants) {
        EXPECT_EQ(words_from(png_maker::encode(each.picture)), each.words) << each.what;
    }
}

TEST(png, palconv_writes_sixteen_swatches_a_row_and_transparent_cells_after)
{
    bytes words;
    for (int i = 0; i < 17; ++i) {
        words += "\x0E\x00"s; // (0xFF, 0x00, 0x00)
    }
    const formats_fixture::written made = formats_fixture::write(palette_format::png, words, "x.png");
    ASSERT_TRUE(made.outcome.done()) << made.outcome.detail;
    const bytes& file = made.out;
    // The signature, then IHDR: 256 x 32, 8-bit RGBA, not interlaced.
    EXPECT_EQ(file.substr(0, 8), "\x89PNG\r\n\x1A\n"s);
    EXPECT_EQ(file.substr(8, 25).substr(0, 8 + 13),
              "\x00\x00\x00\x0DIHDR\x00\x00\x01\x00\x00\x00\x00\x20\x08\x06\x00\x00\x00"s);
    EXPECT_EQ(words_from(file), words);
}

} // namespace
