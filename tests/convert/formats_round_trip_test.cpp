// Every level through every format and back; no padding where a format
// counts its entries; the limits of the formats that count first; and a
// read error told as one, both ways.
#include "byte_doubles.hpp"
#include "formats_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace formats_fixture;

// Every colour palconv makes: eight levels for each of the three fields.
bytes all_levels()
{
    bytes words;
    for (unsigned value = 0; value < 4096; ++value) {
        // 0x111 is the lowest bit of each 4-bit field, so only values whose three fields are all
        // even pass: 0, 2 and so on up to E, which gives 8 * 8 * 8 = 512 words out of 4096.
        if ((value & 0x111U) == 0) {
            // The low byte goes first: 0x0EA4 becomes A4 0E.
            words += static_cast<char>(value & 0xFFU);
            words += static_cast<char>(value >> 8U);
        }
    }
    return words;
}

// Writes the words in each format, reads the result back under the same format and joins the parts
// before comparing, so a lost, moved or padded entry shows.
TEST(formats, every_level_comes_back_through_every_format)
{
    const bytes words = all_levels();
    ASSERT_EQ(words.size(), 2U * 512);
    for (const palette_format format :
         {palette_format::raw, palette_format::act, palette_format::jasc, palette_format::gpl,
          palette_format::riff, palette_format::hex, palette_format::paintnet, palette_format::png,
          palette_format::aco, palette_format::ase}) {
        // An Adobe Color Table holds 256: the levels go through it in halves.
        const bool halves = format == palette_format::act;
        bytes back;
        // 512 bytes are 256 words, so each half fills a table exactly and leaves nothing to pad.
        for (const bytes& part : halves ? std::vector<bytes>{words.substr(0, 512), words.substr(512)}
                                        : std::vector<bytes>{words}) {
            const written made = write(format, part);
            // ASSERT, because the output of a failed write would only make the read below fail for
            // a misleading reason.
            ASSERT_TRUE(made.outcome.done()) << made.outcome.detail;
            const written read_back = read(format, made.out, "x");
            ASSERT_TRUE(read_back.outcome.done()) << read_back.outcome.detail;
            back += read_back.out;
        }
        EXPECT_EQ(back, words) << "format " << static_cast<int>(format);
    }
}

// An empty input must come back empty, which shows that no entries were added to fill the palette
// up. raw and act are left out: raw fills a short palette up to 256 entries, and act refuses an
// empty input.
TEST(formats, self_counting_formats_write_no_padding)
{
    for (const palette_format format :
         {palette_format::jasc, palette_format::gpl, palette_format::riff, palette_format::hex,
          palette_format::paintnet, palette_format::png, palette_format::aco, palette_format::ase}) {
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
             limit{palette_format::aco, 65535,
                   "has more than 65535 colour words: an Adobe Color Swatch file holds 65535 at most"},
             limit{palette_format::ase, 65535,
                   "has more than 65535 colour words: an Adobe Swatch Exchange file holds 65535 at most"},
             limit{palette_format::png, 4096,
                   "has more than 4096 colour words: a palette picture holds 4096 at most"},
         }) {
        // Whole words, each 0x0E0E, exactly up to the limit, which must still be accepted.
        const bytes most(2 * each.most, '\x0E');
        EXPECT_TRUE(write(each.format, most).outcome.done());
        // One byte is enough to go over, since a lone last byte counts as a word: for act, 513
        // bytes are 257 words.
        const written over = write(each.format, most + "\x0E");
        EXPECT_EQ(over.outcome.what, result::fault::refused);
        EXPECT_EQ(over.outcome.detail, each.detail);
        // These formats store their count ahead of the entries or have a fixed size, so an excess
        // has to be found before the first byte goes out.
        EXPECT_EQ(over.out, "");
    }
    EXPECT_EQ(write(palette_format::act, "").outcome.detail,
              "has no colour words: an Adobe Color Table holds 1 to 256");
}

// A fault of the source must come out as cannot_read and not as a refusal, even where the bytes
// served so far look like a palette cut short.
TEST(formats, a_read_error_is_told_as_one)
{
    for (const fixture& each : fixtures()) {
        // At the first byte, which the format is told by, and halfway.
        for (const std::size_t fail_at : {std::size_t{0}, each.palette.size() / 2}) {
            doubles::failing_source source(each.palette, fail_at);
            EXPECT_EQ(read_from(each.format, source, "x").outcome.what, result::fault::cannot_read)
                << "format " << static_cast<int>(each.format) << " failing at " << fail_at;
        }
        // Byte 2 is the start of the second word, so the fault comes after one whole word has been
        // served.
        doubles::failing_source source(WORDS, 2);
        EXPECT_EQ(write_from(each.format, source, "x").outcome.what, result::fault::cannot_read)
            << "format " << static_cast<int>(each.format);
    }
}

} // namespace
