// Every format both ways against one small fixture, with the bytes worked
// out by hand; the round trip of every level; and what each reader refuses.
#include "formats.hpp"
#include "stream_doubles.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bytes = std::string;
using namespace std::string_literals;

// Three colour words: codes (1, 2, 4), (14, 10, 8) with a high nibble that
// is ignored, and (15, 15, 15); and the entries they make, from the level
// table: (0x00, 0x20, 0x4A), (0xFF, 0xBD, 0x94), (0xFF, 0xFF, 0xFF).
const bytes WORDS = "\x21\x04\xAE\xF8\xFF\x0F"s;
// What comes back: the even code of each level, bits 12-15 zero.
const bytes WORDS_BACK = "\x20\x04\xAE\x08\xEE\x0E"s;
const bytes ENTRIES = "\x00\x20\x4A\xFF\xBD\x94\xFF\xFF\xFF"s;

struct written {
    result outcome;
    bytes out;
};

written write(palette_format format, const bytes& words, std::string_view name = "colours/fixture.pal")
{
    doubles::chunked_source source(words, 7);
    std::istream in(&source);
    std::ostringstream out;
    result outcome = write_palette(format, name, in, out);
    return {outcome, out.str()};
}

written read(std::optional<palette_format> format, const bytes& palette, std::string_view name = "in.pal",
             std::size_t chunk = 5)
{
    doubles::chunked_source source(palette, chunk);
    std::istream in(&source);
    std::ostringstream out;
    result outcome = read_palette(format, name, in, out);
    return {outcome, out.str()};
}

struct fixture {
    palette_format format;
    bytes palette; // the fixture's three words in this format
};

std::vector<fixture> fixtures()
{
    return {
        {palette_format::raw, ENTRIES + bytes(253 * 3, '\0')},
        {palette_format::act, ENTRIES + bytes(253 * 3, '\0') + "\x00\x03\xFF\xFF"s},
        {palette_format::jasc, "JASC-PAL\r\n0100\r\n3\r\n0 32 74\r\n255 189 148\r\n255 255 255\r\n"},
        {palette_format::gpl, "GIMP Palette\nName: fixture\nColumns: 16\n#\n"
                              "  0  32  74\tIndex 0\n255 189 148\tIndex 1\n255 255 255\tIndex 2\n"},
        {palette_format::riff, "RIFF\x1C\x00\x00\x00PAL data\x10\x00\x00\x00\x00\x03\x03\x00"
                               "\x00\x20\x4A\x00\xFF\xBD\x94\x00\xFF\xFF\xFF\x00"s},
        {palette_format::hex, "00204a\nffbd94\nffffff\n"},
        {palette_format::paintnet, "; paint.net Palette File\r\nFF00204A\r\nFFFFBD94\r\nFFFFFFFF\r\n"},
    };
}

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
            for (const std::size_t chunk : {1, 4096}) {
                const written back = read(forced, each.palette, name, chunk);
                EXPECT_TRUE(back.outcome.done()) << back.outcome.detail;
                EXPECT_EQ(back.out, expected) << "format " << static_cast<int>(each.format);
            }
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
    for (const char* raw : {"x.pal", "x.act", "x.txt", "png", ".png", "dir.png/x", ""}) {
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
    const bytes riff = "RIFF\x26\x00\x00\x00PAL "s + "note\x03\x00\x00\x00"s + "abc\0"s +
                       "data\x08\x00\x00\x00\x00\x03\x01\x00\xFF\xBD\x94\x00"s + "tail\x00\x00\x00\x00"s;
    const written back = read(std::nullopt, riff);
    EXPECT_TRUE(back.outcome.done()) << back.outcome.detail;
    EXPECT_EQ(back.out, "\xAE\x08"s);
}

// Every colour palconv makes: eight levels for each of the three fields.
bytes all_levels()
{
    bytes words;
    for (unsigned value = 0; value < 4096; ++value) {
        if ((value & 0x111U) == 0) {
            words += static_cast<char>(value & 0xFFU);
            words += static_cast<char>(value >> 8U);
        }
    }
    return words;
}

TEST(formats, every_level_comes_back_through_every_format)
{
    const bytes words = all_levels();
    ASSERT_EQ(words.size(), 2U * 512);
    for (const palette_format format :
         {palette_format::raw, palette_format::act, palette_format::jasc, palette_format::gpl,
          palette_format::riff, palette_format::hex, palette_format::paintnet, palette_format::png}) {
        // An Adobe Color Table holds 256: the levels go through it in halves.
        const bool halves = format == palette_format::act;
        bytes back;
        for (const bytes& part : halves ? std::vector<bytes>{words.substr(0, 512), words.substr(512)}
                                        : std::vector<bytes>{words}) {
            const written made = write(format, part);
            ASSERT_TRUE(made.outcome.done()) << made.outcome.detail;
            const written read_back = read(format, made.out, "x", 4096);
            ASSERT_TRUE(read_back.outcome.done()) << read_back.outcome.detail;
            back += read_back.out;
        }
        EXPECT_EQ(back, words) << "format " << static_cast<int>(format);
    }
}

TEST(formats, self_counting_formats_write_no_padding)
{
    for (const palette_format format : {palette_format::jasc, palette_format::gpl, palette_format::riff,
                                        palette_format::hex, palette_format::paintnet, palette_format::png}) {
        const written made = write(format, "");
        ASSERT_TRUE(made.outcome.done());
        const written back = read(format, made.out);
        EXPECT_TRUE(back.outcome.done()) << back.outcome.detail;
        EXPECT_EQ(back.out, "") << "format " << static_cast<int>(format);
        // A lone last byte is a word whose high byte is zero.
        EXPECT_EQ(read(format, write(format, "\xFF"s).out).out, "\xEE\x00"s);
    }
}

TEST(formats, count_first_formats_refuse_more_than_they_hold_and_write_nothing)
{
    struct limit {
        palette_format format;
        std::size_t most;
        const char* detail;
    };
    for (const limit& each : {
             limit{palette_format::act, 256,
                   "has more than 256 colour words: an Adobe Color Table holds 256 at most"},
             limit{palette_format::jasc, 65535,
                   "has more than 65535 colour words: a JASC palette holds 65535 at most"},
             limit{palette_format::riff, 65535,
                   "has more than 65535 colour words: a RIFF palette holds 65535 at most"},
             limit{palette_format::png, 4096,
                   "has more than 4096 colour words: a palette picture holds 4096 at most"},
         }) {
        const bytes most(2 * each.most, '\x0E');
        EXPECT_TRUE(write(each.format, most).outcome.done());
        const written over = write(each.format, most + "\x0E");
        EXPECT_EQ(over.outcome.what, result::outcome::refused_input);
        EXPECT_EQ(over.outcome.detail, each.detail);
        EXPECT_EQ(over.out, "");
    }
    EXPECT_EQ(write(palette_format::act, "").outcome.detail,
              "has no colour words: an Adobe Color Table holds 1 to 256");
}

TEST(formats, a_read_error_is_told_as_one)
{
    for (const fixture& each : fixtures()) {
        for (const std::size_t fail_at : {std::size_t{0}, each.palette.size() / 2}) {
            doubles::chunked_source source(each.palette, 3, fail_at);
            std::istream in(&source);
            std::ostringstream out;
            EXPECT_EQ(read_palette(each.format, "x", in, out).what, result::outcome::cannot_read_input)
                << "format " << static_cast<int>(each.format) << " failing at " << fail_at;
        }
        doubles::chunked_source source(WORDS, 3, 2);
        std::istream in(&source);
        std::ostringstream out;
        EXPECT_EQ(write_palette(each.format, "x", in, out).what, result::outcome::cannot_read_input);
    }
}

} // namespace
