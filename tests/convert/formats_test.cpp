// Every format both ways against one small fixture, with the bytes worked
// out by hand, and how a format is chosen: by name, by extension, by content.
#include "formats_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace formats_fixture;

TEST(formats, write_the_fixture_in_every_format)
{
    for (const fixture& each : fixtures()) {
        const written made = write(each.format, WORDS);
        EXPECT_TRUE(made.outcome.done()) << made.outcome.detail;
        EXPECT_EQ(made.out, each.palette) << "format " << static_cast<int>(each.format);
    }
}

TEST(formats, read_the_fixture_in_every_format_forced_and_told)
{
    for (const fixture& each : fixtures()) {
        const bytes expected =
            each.format == palette_format::raw ? WORDS_BACK + bytes(253 * 2, '\0') : WORDS_BACK;
        for (const std::optional<palette_format> forced :
             {std::optional<palette_format>(each.format), std::optional<palette_format>()}) {
            // Told by content under a name that says nothing, or by the
            // extension where there is no content to tell.
            const char* name = each.format == palette_format::hex        ? "in.HEX"
                               : each.format == palette_format::paintnet ? "in.txt"
                                                                         : "in.pal";
            const written back = read(forced, each.palette, name);
            EXPECT_TRUE(back.outcome.done()) << back.outcome.detail;
            EXPECT_EQ(back.out, expected) << "format " << static_cast<int>(each.format);
        }
    }
}

TEST(formats, names_and_extensions_choose_formats)
{
    EXPECT_EQ(palette_format_named("paintnet"), palette_format::paintnet);
    EXPECT_EQ(palette_format_named("GPL"), std::nullopt);
    EXPECT_EQ(palette_format_named(""), std::nullopt);
    EXPECT_EQ(palette_format_for_output("a/b.GPL"), palette_format::gpl);
    EXPECT_EQ(palette_format_for_output("x.Hex"), palette_format::hex);
    EXPECT_EQ(palette_format_for_output("C:\\p\\x.png"), palette_format::png);
    // Paint.NET's own extension, which palconv writes and unpalconv reads.
    EXPECT_EQ(palette_format_for_output("x.TXT"), palette_format::paintnet);
    for (const char* raw : {"x.pal", "x.act", "png", ".png", "dir.png/x", ""}) {
        EXPECT_EQ(palette_format_for_output(raw), palette_format::raw) << raw;
    }
}

TEST(formats, content_tells_before_the_extension)
{
    // A byte-order mark before a text header; a JASC file named .hex.
    EXPECT_EQ(read(std::nullopt, "\xEF\xBB\xBFGIMP Palette\n1 2 3\n", "x.bin").out, "\x00\x00"s);
    EXPECT_EQ(read(std::nullopt, "JASC-PAL\n0100\n1\n255 255 255\n", "x.hex").out, "\xEE\x0E"s);
    // Too short to be told by its first bytes: raw.
    EXPECT_EQ(read(std::nullopt, "RIFF\x09", "x.pal").outcome.detail,
              "is not a palette: 5 bytes is not a whole number of 3-byte entries");
    // A .act file is raw: 768 bytes are 256 entries.
    EXPECT_EQ(read(std::nullopt, bytes(768, '\xFF'), "x.act").out.size(), 512U);
    // Six bytes that would be a hex line are raw under a name that is not
    // .hex: two entries of 0x66.
    EXPECT_EQ(read(std::nullopt, "ffffff", "x.pal").out, "\x66\x06\x66\x06"s);
}

TEST(formats, gpl_takes_gimps_header_comments_and_names)
{
    const bytes gpl = "GIMP Palette\r\nName: x\r\nColumns: 4\r\n# a comment\r\n\r\n"
                      "255 189 148 Light brown\r\n\t0 32\t74\r\n# 1 2\r\n";
    const written back = read(palette_format::gpl, gpl);
    EXPECT_TRUE(back.outcome.done()) << back.outcome.detail;
    EXPECT_EQ(back.out, "\xAE\x08\x20\x04"s);
}

TEST(formats, gpl_reads_lines_as_gimp_2_10_does)
{
    // Each as GIMP 2.10's gimp_palette_load_gpl reads it: a Name: line only
    // as the second, a Columns: line only right after it, and then every
    // line an entry but an empty one or one that begins with #; a line
    // that is no three numbers, which GIMP reads by guessing, is refused.
    struct gimp_case {
        bytes palette;
        bytes words;
        std::string detail;
    };
    const auto refused = [](int line) {
        return "is not a palette: line " + std::to_string(line) + ": expected three numbers from 0 to 255";
    };
    for (const gimp_case& each : std::vector<gimp_case>{
             // A line of blanks keeps the levels of the line before, black
             // before the first: GIMP's r, g and b are set once, to 0.
             {"GIMP Palette\n  \n255 255 255\n", "\x00\x00\xEE\x0E"s, ""},
             {"GIMP Palette\n255 255 255\n \t \r\n0 0 0\n", "\xEE\x0E\xEE\x0E\x00\x00"s, ""},
             {"GIMP Palette\nName: x\n\t\n", "\x00\x00"s, ""},
             // An empty line and a # line are skipped anywhere.
             {"GIMP Palette\n\nName: x\n", "", refused(3)},
             {"GIMP Palette\n# c\nName: x\n255 255 255\n", "", refused(3)},
             {"GIMP Palette\nName:x\n255 255 255\n", "", refused(2)},
             {"GIMP Palette\nColumns: 16\n255 255 255\n", "", refused(2)},
             {"GIMP Palette\nName: x\n#\nColumns: 16\n", "", refused(4)},
             // GIMP refuses a count of columns it cannot read, and takes
             // one out of range, or with more after it.
             {"GIMP Palette\nName: x\nColumns: x\n255 255 255\n", "",
              "is not a palette: line 3: expected a number of columns"},
             {"GIMP Palette\nName: x\nColumns: 99999999999\n", "",
              "is not a palette: line 3: expected a number of columns"},
             {"GIMP Palette\nName: x\nColumns: +-1\n", "",
              "is not a palette: line 3: expected a number of columns"},
             {"GIMP Palette\nName: x\nColumns: -3\n255 255 255\n", "\xEE\x0E"s, ""},
             {"GIMP Palette\nName: x\nColumns: \f+300 wide\n255 255 255\n", "\xEE\x0E"s, ""},
         }) {
        const written back = read(palette_format::gpl, each.palette);
        EXPECT_EQ(back.outcome.detail, each.detail) << each.palette;
        EXPECT_EQ(back.out, each.detail.empty() ? each.words : "") << each.palette;
    }
}

TEST(formats, hex_takes_hashes_either_case_and_blank_lines)
{
    EXPECT_EQ(read(palette_format::hex, "#FFBD94\n\n  00204A  \r\nffffff").out, "\xAE\x08\x20\x04\xEE\x0E"s);
}

TEST(formats, paintnet_ignores_alpha_and_comments)
{
    EXPECT_EQ(read(palette_format::paintnet, ";x\n00FFBD94\n;y\r\n8000204a\n").out, "\xAE\x08\x20\x04"s);
}

TEST(formats, riff_skips_other_chunks)
{
    const bytes riff = "RIFF\x28\x00\x00\x00PAL "s + "note\x03\x00\x00\x00"s + "abc\0"s +
                       "data\x08\x00\x00\x00\x00\x03\x01\x00\xFF\xBD\x94\x00"s + "tail\x00\x00\x00\x00"s;
    const written back = read(std::nullopt, riff);
    EXPECT_TRUE(back.outcome.done()) << back.outcome.detail;
    EXPECT_EQ(back.out, "\xAE\x08"s);
}

TEST(formats, riff_ends_where_its_size_says_with_or_without_the_last_pad_byte)
{
    // A data chunk of one entry and one byte more, odd in size.
    const bytes data = "data\x09\x00\x00\x00\x00\x03\x01\x00\xFF\xBD\x94\x00\x00"s;
    for (const bytes& riff : {"RIFF\x15\x00\x00\x00PAL "s + data, "RIFF\x15\x00\x00\x00PAL "s + data + "\0"s,
                              "RIFF\x16\x00\x00\x00PAL "s + data + "\0"s}) {
        const written back = read(std::nullopt, riff);
        EXPECT_TRUE(back.outcome.done()) << back.outcome.detail;
        EXPECT_EQ(back.out, "\xAE\x08"s);
    }
}

} // namespace
