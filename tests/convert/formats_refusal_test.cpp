// What each reader refuses, and the message it gives: cut short, a wrong
// count, values out of range, lines that are no entries, pictures that are
// no palettes. A palette refused within its first block writes nothing.
#include "byte_doubles.hpp"
#include "conversion.hpp"
#include "formats.hpp"
#include "formats/png_decoder.hpp"
#include "formats_fixture.hpp"
#include "png_maker.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using bytes = std::string;
using namespace std::string_literals;

// Feeds the readers palettes they must refuse and holds each outcome to one exact message.
// refusals() builds the table of cases, with three helpers that make small PNG pictures, and the
// first test passes each case through formats_fixture::read, checking the kind of fault, the text
// and that no output came. The second test drives palette_reader directly, since it has to see how
// much of the source had been served when the refusal came. Messages are compared whole, so a
// change of wording in a reader has to be made here as well.
struct refusal {
    // Null leaves the format to be told from the palette itself, so such a case also shows that
    // damaged bytes still reach the right reader.
    std::optional<palette_format> format;
    bytes palette;
    // Points at a string literal, which lives as long as the program, so the table can be returned
    // by value.
    const char* detail;
};

// One colour row of the picture: n swatches one pixel square.
bytes one_row_png(std::uint32_t width, std::uint32_t height,
                  const std::vector<unsigned>& rgba_of_pixel_zero = {})
{
    png_maker::image picture;
    picture.width = width;
    picture.height = height;
    // The lambda holds the parameter by reference, which is enough because encode() runs before
    // this function returns. It ignores y, so a taller picture repeats the same row.
    picture.pixel = [&](std::uint32_t x, std::uint32_t) {
        return x == 0 && !rgba_of_pixel_zero.empty() ? rgba_of_pixel_zero
                                                     : std::vector<unsigned>{9, 9, 9, 255};
    };
    return png_maker::encode(picture);
}

bytes huge_header_png()
{
    // Only the header: its dimensions must be refused before any decoding.
    bytes header;
    // Each side is 2^30 = 1,073,741,824, so the pixel count is 2^60 and does not fit in 32 bits.
    png_maker::put_be(header, 1U << 30U);
    png_maker::put_be(header, 1U << 30U);
    // These five bytes bring the header to the 13 that IHDR must have: bit depth 8, colour type 6
    // (RGBA), then compression, filter and interlace all 0. The s suffix keeps the zero bytes, at
    // which a plain literal would end.
    header += "\x08\x06\x00\x00\x00"s;
    return "\x89PNG\r\n\x1A\n"s + png_maker::chunk("IHDR", header) + png_maker::chunk("IEND", "");
}

// A photograph: every pixel a colour of its own.
bytes photograph_png()
{
    png_maker::image picture;
    // 64 pixels over 16 columns make cells 4 pixels square, and 48 / 4 gives 12 whole rows, so the
    // size passes as a grid and the refusal has to come from the pixels.
    picture.width = 64;
    picture.height = 48;
    picture.colour_type = 2;
    // Three samples go with colour type 2, which is RGB. The largest are 63 * 4 = 252, 47 * 5 =
    // 235 and 63 + 47 = 110, so all fit in a byte. The first cell already mixes colours: (0, 0) is
    // 0 0 0 and (1, 0) is 4 0 1.
    picture.pixel = [](std::uint32_t x, std::uint32_t y) {
        return std::vector<unsigned>{x * 4, y * 5, (x + y) % 256};
    };
    return png_maker::encode(picture);
}

// Rows that name a format go to that reader; rows with a null format go through the choice of a
// format first. Where a row has more than one fault, its message fixes which one is told.
std::vector<refusal> refusals()
{
    const auto jasc = palette_format::jasc;
    const auto gpl = palette_format::gpl;
    const auto hex = palette_format::hex;
    const auto paintnet = palette_format::paintnet;
    const auto riff = palette_format::riff;
    const auto act = palette_format::act;
    const auto png = palette_format::png;
    // The size 0x1C is 28, stored low byte first: 4 bytes of form name and 24 of data chunk. With
    // the 8 bytes before the form, the whole file is 36. Rows that put other chunks after this
    // head leave the size as it is, and expect the chunk's fault to be told ahead of the wrong
    // size.
    const bytes riff_head = "RIFF\x1C\x00\x00\x00PAL "s;
    // A data chunk of three entries, which riff_head's size counts.
    const bytes riff_data = "data\x10\x00\x00\x00\x00\x03\x03\x00"s + bytes(12, '\x11');
    return {
        // jasc
        {jasc, "", "is not a palette: line 1: expected JASC-PAL"},
        // What the first line is, where it is a little text.
        {jasc, "jasc-pal\r\n0100\r\n0\r\n", "is not a palette: line 1: \"jasc-pal\" is not JASC-PAL"},
        {jasc, "\tJASC-PAL 2 \n", "is not a palette: line 1: \"JASC-PAL 2\" is not JASC-PAL"},
        {jasc, "\x89PNG\r\n", "is not a palette: line 1: expected JASC-PAL"},
        {jasc, bytes(41, 'J') + "\n", "is not a palette: line 1: expected JASC-PAL"},
        {jasc, "JASC-PAL\n0101\n0\n", "is not a palette: line 2: expected the version 0100"},
        {jasc, "JASC-PAL\n0100\nsixteen\n",
         "is not a palette: line 3: expected a count of entries from 0 to 65535"},
        {jasc, "JASC-PAL\n0100\n65536\n",
         "is not a palette: line 3: expected a count of entries from 0 to 65535"},
        {std::nullopt, "JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n",
         "is not a palette: line 5: the count says 2 but 1 entries follow"},
        {std::nullopt, "JASC-PAL\n0100\n1\n1 2 3\n4 5 6\n",
         "is not a palette: line 5: the count says 1 but more entries follow"},
        {std::nullopt, "JASC-PAL\n0100\n1\n1 2 256\n",
         "is not a palette: line 4: expected three numbers from 0 to 255"},
        {std::nullopt, "JASC-PAL\n0100\n1\n1 2\n",
         "is not a palette: line 4: expected three numbers from 0 to 255"},
        {std::nullopt, "JASC-PAL\n0100\n1\n1 2 3 4\n",
         "is not a palette: line 4: expected three numbers from 0 to 255"},
        {std::nullopt, "JASC-PAL\n0100\n1\n-1 2 3\n",
         "is not a palette: line 4: expected three numbers from 0 to 255"},
        // gpl
        {gpl, "GIMP palette\n", "is not a palette: line 1: expected GIMP Palette"},
        {std::nullopt, "GIMP Palette\n1 2 3\n4 5 300\n",
         "is not a palette: line 3: expected three numbers from 0 to 255"},
        {std::nullopt, "GIMP Palette\n1 2 3\nName: late\n",
         "is not a palette: line 3: expected three numbers from 0 to 255"},
        {std::nullopt, "GIMP Palette\n1 2 3x\n",
         "is not a palette: line 2: expected three numbers from 0 to 255"},
        {std::nullopt, "GIMP Palette\n1 2", "is not a palette: line 2: expected three numbers from 0 to 255"},
        // hex
        {hex, "ffffff\nfffff\n", "is not a palette: line 2: expected a colour as rrggbb"},
        {hex, "ffffff\n##ffffff\n", "is not a palette: line 2: expected a colour as rrggbb"},
        {hex, "GGGGGG\n", "is not a palette: line 1: expected a colour as rrggbb"},
        {hex, "ffffff00\n", "is not a palette: line 1: expected a colour as rrggbb"},
        {hex, bytes(5000, 'f') + "\n", "is not a palette: line 1: expected a colour as rrggbb"},
        // paintnet
        {paintnet, "; x\nFFFFFF\n", "is not a palette: line 2: expected a colour as aarrggbb"},
        {paintnet, "FFFFFFFFF\n", "is not a palette: line 1: expected a colour as aarrggbb"},
        {paintnet, "FFFFFFFX\n", "is not a palette: line 1: expected a colour as aarrggbb"},
        // riff
        {riff, "RIFX\x04\x00\x00\x00PAL "s, "is not a palette: a RIFX (big-endian RIFF) file"},
        {riff, "RIFF\x04\x00\x00\x00WAVE"s, R"(is not a palette: a RIFF file of form "WAVE", not "PAL ")"},
        {riff, "RIFF\x04\x00\x00"s, "is not a palette: not a RIFF file of form PAL"},
        {std::nullopt, riff_head, "is not a palette: it has no data chunk"},
        // A chunk cut short is named: by where it starts, where its own
        // name is cut short.
        {std::nullopt, riff_head + "dat", "is not a palette: its chunk at byte 12 is cut short"},
        {std::nullopt, riff_head + "note\x01\x00\x00\x00?\x00"s + "LIS",
         "is not a palette: its chunk at byte 22 is cut short"},
        {std::nullopt, riff_head + "note\x10\x00\x00\x00"s + "ab",
         "is not a palette: its \"note\" chunk is cut short"},
        {std::nullopt, riff_head + "note\x03\x00\x00\x00"s + "abc",
         "is not a palette: its \"note\" chunk is cut short before its pad byte"},
        {std::nullopt, riff_head + "\x01\"\\\xFF\x10\x00\x00\x00"s,
         "is not a palette: its \"\\x01\\x22\\x5C\\xFF\" chunk is cut short"},
        {std::nullopt, riff_head + "data\x10\x00\x00\x00\x00\x03\x03\x00\x01\x02\x03\x00"s,
         "is not a palette: its data chunk is cut short"},
        {std::nullopt, riff_head + "data\x08\x00\x00\x00\x00\x03\x03\x00\x01\x02\x03\x00"s,
         "is not a palette: its count says 3 but its data chunk holds 1 entries"},
        {std::nullopt, riff_head + "data\x08\x00\x00\x00\x00\x02\x01\x00\x01\x02\x03\x00"s,
         "is not a palette: its palette version is 512, not 768 (0x0300)"},
        // The file must hold all that its sizes say, and no more.
        {std::nullopt, riff_head + "data\xFF\xFF\xFF\xFF\x00\x03\x01\x00\x01\x02\x03\x00"s,
         "is not a palette: its data chunk is cut short"},
        {std::nullopt, riff_head + "data\x0C\x00\x00\x00\x00\x03\x01\x00\x01\x02\x03\x00"s,
         "is not a palette: its data chunk is cut short"},
        {std::nullopt, riff_head + riff_data + "junk"s,
         "is not a palette: its RIFF size, 28, says the file holds 36 bytes, but it holds 40"},
        {std::nullopt, "RIFF\x1B\x00\x00\x00PAL "s + riff_data + "\x00"s,
         "is not a palette: its RIFF size, 27, says the file holds 35 bytes, but it holds 37"},
        {std::nullopt, "RIFF\xFF\xFF\xFF\xFFPAL "s + riff_data,
         "is not a palette: its RIFF size, 4294967295, says the file holds 4294967303 bytes, "
         "but it holds 36"},
        // act
        {act, bytes(769, '\0'),
         "is not a palette: 769 bytes is not an Adobe Color Table of 768 or 772 bytes"},
        {act, bytes(768, '\0') + "\x01\x01\xFF\xFF"s,
         "is not a palette: its entry count 257 is not 1 to 256"},
        // raw keeps its own two messages
        {std::nullopt, bytes(770, '\0'),
         "is not a palette: 770 bytes is not a whole number of 3-byte entries"},
        {std::nullopt, bytes(768, '\0') + "\x00\x00\xFF\xFF"s,
         "is not a palette: its entry count 0 is not 1 to 256"},
        // png
        {png, "GIF89a", "is not a palette: not a PNG picture"},
        {std::nullopt, one_row_png(16, 16).substr(0, 60), "is not a palette: its PNG chunks are cut short"},
        {png, "\x89PNG\r\n\x1A\n"s + png_maker::chunk("IEND", ""),
         "is not a palette: its first chunk is IEND, not IHDR"},
        {std::nullopt, huge_header_png(),
         "is not a palette: its 1073741824 x 1073741824 pixels are more than a picture of 4096 entries "
         "needs"},
        {std::nullopt, one_row_png(4097, 1),
         "is not a palette: its 4097 x 1 pixels are more than a picture of 4096 entries needs"},
        {std::nullopt, one_row_png(16, 4096), "is not a palette: it holds more than 4096 entries"},
        {std::nullopt, photograph_png(), "is not a palette: the cell in row 1, column 1 is not one colour"},
        {std::nullopt, one_row_png(32, 3),
         "is not a palette: its 32 x 3 pixels are neither one row of entries nor 16 columns of square cells"},
        {std::nullopt, one_row_png(20, 2),
         "is not a palette: its 20 x 2 pixels are neither one row of entries nor 16 columns of square cells"},
        {std::nullopt, one_row_png(3, 1, {0, 0, 0, 0}),
         "is not a palette: a colour follows a transparent cell, in row 1, column 2"},
    };
}

TEST(format_refusals, each_reader_refuses_what_is_not_its_palette_and_writes_nothing)
{
    for (const refusal& each : refusals()) {
        const formats_fixture::written refused = formats_fixture::read(each.format, each.palette);
        EXPECT_EQ(refused.outcome.what, result::fault::refused) << each.detail;
        EXPECT_EQ(refused.outcome.detail, each.detail);
        // Some cases hold good entries before the bad one, such as ffffff ahead of fffff, so this
        // shows that entries already read were held back.
        EXPECT_EQ(refused.out, "") << each.detail;
    }
}

// Gives start() the size, 770, and no format, and expects the refusal from start() itself: 770 is
// 256 * 3 + 2, which the size alone shows.
TEST(format_refusals, a_known_raw_size_is_refused_before_anything_is_read_past_the_start)
{
    doubles::failing_source source(bytes(770, '\0'));
    peeking_source input(source);
    const formats::png::file_decoder pictures;
    palette_reader reader(pictures);
    const result refused = reader.start(std::nullopt, "in.pal", input, 770);
    EXPECT_EQ(refused.detail, "is not a palette: 770 bytes is not a whole number of 3-byte entries");
    // The limit is not zero because telling the format may take a look at the first bytes, up to
    // MOST_AHEAD of them.
    EXPECT_LE(source.served(), peeking_source::MOST_AHEAD);
}

} // namespace
