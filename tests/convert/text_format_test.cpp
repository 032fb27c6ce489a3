// The text palettes' one reading loop: where their lines end, how long they
// may be, and its fast reading against its general one on palettes large
// enough that lines fall across the reader's buffer and entries across the
// output's blocks.
#include "byte_doubles.hpp"
#include "formats/png_decoder.hpp"
#include "formats/text_format.hpp"
#include "formats_fixture.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace formats_fixture;

// The text with every line end, LF or CR LF, made `end`.
bytes with_line_ends(const bytes& text, const bytes& end)
{
    bytes made;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        made += text[i] == '\n' ? end : bytes(1, text[i]);
    }
    return made;
}

TEST(text_lines, end_at_an_lf_a_cr_lf_or_a_lone_cr)
{
    for (const fixture& each : fixtures()) {
        if (each.format == palette_format::raw || each.format == palette_format::act ||
            each.format == palette_format::riff) {
            continue;
        }
        // As .NET reads Paint.NET's lines, and as old Mac editors end them.
        for (const char* end : {"\n", "\r\n", "\r"}) {
            const written back = read(each.format, with_line_ends(each.palette, end));
            EXPECT_TRUE(back.outcome.done()) << back.outcome.detail;
            EXPECT_EQ(back.out, WORDS_BACK)
                << "format " << static_cast<int>(each.format) << " ends " << end[0];
        }
    }
    // Ends of every kind in one palette; a CR last of all.
    EXPECT_EQ(read(palette_format::hex, "00204a\r\nffbd94\rffffff\n\r\r\nffffff\r").out,
              WORDS_BACK + "\xEE\x0E"s);
    // A lone CR ends an entry's line, so what follows it is a line of its own.
    EXPECT_EQ(read(palette_format::gpl, "GIMP Palette\r  1   2   3 name\rmore\n").outcome.detail,
              "is not a palette: line 3: expected three numbers from 0 to 255");
}

TEST(text_lines, a_long_line_is_read_whole_or_refused_with_its_number_never_cut)
{
    struct long_line {
        palette_format format;
        bytes palette;
        bytes words;        // what comes back, where it is read
        const char* detail; // the refusal, where it is not
    };
    const bytes blanks(1030, ' ');
    const bytes too_long(65537, ' ');
    for (const long_line& each : std::vector<long_line>{
             // Over a thousand blanks and then an entry: the entry, where
             // cutting the line at 1,024 bytes lost it or kept the blanks alone.
             {palette_format::hex, blanks + "ffffff\n000000\n", "\xEE\x0E\x00\x00"s, ""},
             {palette_format::paintnet, blanks + "FFFFFFFF\r\n", "\xEE\x0E"s, ""},
             {palette_format::gpl, "GIMP Palette\n" + blanks + "255 255 255\n0 0 0\n", "\xEE\x0E\x00\x00"s,
              ""},
             {palette_format::jasc, "JASC-PAL\n0100\n1\n" + blanks + "255 255 255\n", "\xEE\x0E"s, ""},
             // Blanks and then what is no entry: refused, where the rest of
             // a cut line was dropped.
             {palette_format::hex, "ffffff\n" + blanks + "gg\n", "",
              "is not a palette: line 2: expected a colour as rrggbb"},
             {palette_format::paintnet, blanks + "FFFFFFFF FF\n", "",
              "is not a palette: line 1: expected a colour as aarrggbb"},
             // 65,536 bytes before the line end is the longest read.
             {palette_format::gpl, "GIMP Palette\n#" + bytes(65535, 'x') + "\r\n0 0 0\n", "\x00\x00"s, ""},
             {palette_format::hex, too_long + "ffffff\n", "",
              "is not a palette: line 1: longer than 65536 bytes"},
             {palette_format::gpl, "GIMP Palette\n0 0 0\n#" + too_long, "",
              "is not a palette: line 3: longer than 65536 bytes"},
         }) {
        const written back = read(each.format, each.palette);
        EXPECT_EQ(back.outcome.detail, each.detail) << each.palette.substr(0, 40);
        EXPECT_EQ(back.out, each.words) << each.palette.substr(0, 40);
    }
}

struct mixed_palette {
    const formats::text_format& format;
    bytes head;
    // Lines of every kind the body may hold, the fast reading's shapes and
    // the rest, each ended; the last, which the body never holds, refused.
    std::vector<bytes> lines;
};

std::vector<mixed_palette> mixed_palettes()
{
    return {
        {formats::gpl_format,
         "GIMP Palette\nName: x\nColumns: 16\n#\n",
         {"  0  32  74\tIndex 0\n", "255 189 148\r\n", "  7  77   7 a name\r", "1 2 3\n", "# note\r", "\n",
          "\t0 32\t74\r\n", " 12 345  6\n"}},
        {formats::hex_format, "", {"00204a\n", "#FFBD94\r\n", "\r", "  ffffff  \n", "#aBcDeF\r", "12345\n"}},
        {formats::paintnet_format,
         "; paint.net Palette File\r\n",
         {"FF00204A\r\n", "80ffbd94\r", "; x\r\n", " FFFFFFFF \n", "\r\n", "FFFFFFF\n"}},
    };
}

// The head, then lines chosen in an order no period repeats, up to `size`
// bytes, and as many lines of the last kind to end it.
bytes make_palette(const mixed_palette& mixed, std::size_t size, std::size_t last_kind)
{
    bytes palette = mixed.head;
    std::uint32_t state = 12345;
    while (palette.size() < size) {
        state = state * 1103515245U + 12345U;
        palette += mixed.lines[(state >> 16U) % (mixed.lines.size() - 1)];
    }
    return palette + mixed.lines[last_kind];
}

formats::text_reading fast(bool on)
{
    formats::text_reading how;
    how.fast = on;
    return how;
}

TEST(text_readings, the_fast_reading_agrees_with_the_general_one_across_buffers_and_blocks)
{
    for (const mixed_palette& mixed : mixed_palettes()) {
        // Ending with every kind of line, the last refused where it is no
        // entry of the format.
        for (std::size_t last = 0; last < mixed.lines.size(); ++last) {
            const bytes palette = make_palette(mixed, 600000, last);
            std::vector<bytes> words(2);
            std::vector<result> outcomes(2);
            for (const bool on : {true, false}) {
                doubles::failing_source in(palette);
                string_sink out(words[on ? 1 : 0]);
                const formats::png::file_decoder pictures;
                outcomes[on ? 1 : 0] =
                    formats::read_text(mixed.format, {in, out, std::nullopt, pictures}, fast(on));
            }
            EXPECT_EQ(outcomes[1].what, outcomes[0].what) << mixed.head << last;
            EXPECT_EQ(outcomes[1].detail, outcomes[0].detail) << mixed.head << last;
            EXPECT_EQ(words[1], words[0]) << mixed.head << last;
            EXPECT_GE(words[0].size(), BLOCK_WORDS * WORD_SIZE) << mixed.head << last;
        }
    }
}

} // namespace
