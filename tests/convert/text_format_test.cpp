// The text palettes' one reading loop: its fast reading against its general
// one on palettes large enough that lines fall across the reader's buffer
// and entries across the output's blocks.
#include "byte_doubles.hpp"
#include "formats/text_format.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using bytes = std::string;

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
                outcomes[on ? 1 : 0] = formats::read_text(mixed.format, {in, out, std::nullopt}, fast(on));
            }
            EXPECT_EQ(outcomes[1].what, outcomes[0].what) << mixed.head << last;
            EXPECT_EQ(outcomes[1].detail, outcomes[0].detail) << mixed.head << last;
            EXPECT_EQ(words[1], words[0]) << mixed.head << last;
            EXPECT_GE(words[0].size(), BLOCK_WORDS * WORD_SIZE) << mixed.head << last;
        }
    }
}

} // namespace
