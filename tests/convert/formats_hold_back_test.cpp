// What a stream output gets of a palette refused late: nothing before a
// refusal among the first 32,768 entries, then whole blocks of 32,768, for
// every format streamed and however its lines were read.
#include "conversion.hpp"
#include "formats.hpp"
#include "formats_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bytes = std::string;
using namespace std::string_literals;

// A streamed palette whose fault comes after `good` white entries, and then
// more of them, as a file whose size says nothing.
struct late_fault {
    palette_format format;
    bytes head;
    bytes entry; // white
    bytes fault;
};

TEST(hold_back, a_stream_gets_nothing_before_a_refusal_in_the_first_block_then_whole_blocks)
{
    for (const late_fault& each : std::vector<late_fault>{
             // Read the fast way, and the general way.
             {palette_format::hex, "", "ffffff\n", "nonsense\n"},
             {palette_format::hex, "", "  #FFFFFF\r\n", "fffff\r\n"},
             {palette_format::gpl, "GIMP Palette\n", "255 255 255\tIndex\n", "255 255\n"},
             {palette_format::gpl, "GIMP Palette\r\n", "255 255 255\r\n", "255 255 256\r\n"},
             {palette_format::paintnet, "", "FFFFFFFF\r\n", "FFFFFF\r\n"},
             {palette_format::paintnet, "", "\tffffffff\n", "ffffffff ;\n"},
             // A raw palette cut short, its size known only at its end.
             {palette_format::raw, "", "\xFF\xFF\xFF", "\xFF"},
         }) {
        for (const std::size_t good :
             std::vector<std::size_t>{BLOCK_WORDS - 1, BLOCK_WORDS, 3 * BLOCK_WORDS + 5}) {
            bytes palette = each.head;
            for (std::size_t i = 0; i < good; ++i) {
                palette += each.entry;
            }
            palette += each.fault;
            for (std::size_t i = 0; each.format != palette_format::raw && i < 1000; ++i) {
                palette += each.entry;
            }
            const formats_fixture::written refused = formats_fixture::read(each.format, palette, "x");
            EXPECT_EQ(refused.outcome.what, result::fault::refused) << each.entry << good;
            bytes whole_blocks;
            for (std::size_t i = 0; i < good / BLOCK_WORDS * BLOCK_WORDS; ++i) {
                whole_blocks += "\xEE\x0E"s;
            }
            EXPECT_EQ(refused.out, whole_blocks) << each.entry << good;
        }
    }
}

} // namespace
