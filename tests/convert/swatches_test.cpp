// Adobe's swatch files as Photoshop and Illustrator lay them out, made by
// hand: names, several groups, grey, and the colour spaces that are
// refused, each refusal naming the swatch or entry and what it found.
#include "formats_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace formats_fixture;

bytes be(std::uint32_t value, int size)
{
    bytes out;
    for (int i = size; i-- > 0;) {
        out += static_cast<char>(value >> (8 * i) & 0xFFU);
    }
    return out;
}

// An ACO swatch: its space and four 16-bit channels; and with its name.
bytes swatch(unsigned space, unsigned w, unsigned x, unsigned y, unsigned z = 0)
{
    return be(space, 2) + be(w, 2) + be(x, 2) + be(y, 2) + be(z, 2);
}
bytes named(const bytes& colour, std::string_view name)
{
    return colour + be(static_cast<std::uint32_t>(name.size() + 1), 4) + utf16z(name);
}

bytes f32(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return be(bits, 4);
}

// An ASE block, a name with its count of units, and a colour entry.
bytes block(unsigned type, const bytes& body)
{
    return be(type, 2) + be(static_cast<std::uint32_t>(body.size()), 4) + body;
}
bytes ase_name(std::string_view name)
{
    return be(static_cast<std::uint32_t>(name.size() + 1), 2) + utf16z(name);
}
bytes colour(std::string_view name, const char* model, const std::vector<float>& values, unsigned type = 0)
{
    bytes body = ase_name(name) + model;
    for (const float value : values) {
        body += f32(value);
    }
    return block(0x0001, body + be(type, 2));
}
bytes ase(std::uint32_t blocks, const bytes& body)
{
    return "ASEF\x00\x01\x00\x00"s + be(blocks, 4) + body;
}

// Photoshop's: both versions, named, the channels not multiples of 257.
const bytes PHOTOSHOP = "\x00\x01\x00\x02"s + swatch(0, 0xFFFF, 0x1F00, 0x20FF) +
                        swatch(0, 0, 0x7FFF, 0x8000) + "\x00\x02\x00\x02"s +
                        named(swatch(0, 0xFFFF, 0x1F00, 0x20FF), "Pure Red") +
                        named(swatch(0, 0, 0x7FFF, 0x8000), "Pale Cool Brown");
// Illustrator's: a colour outside any group, then two groups, a grey and
// a spot colour among them, channels past 0 and 1 clamped.
const bytes ILLUSTRATOR =
    ase(8, colour("White", "RGB ", {1, 1, 1}, 2) + block(0xC001, ase_name("Brights")) +
               colour("R=255 G=0 B=0", "RGB ", {1, 0, 0}, 1) + colour("Over", "RGB ", {1.5F, -0.25F, 0.5F}) +
               block(0xC002, "") + block(0xC001, ase_name("Greys")) + colour("50% grey", "Gray", {0.5F}) +
               block(0xC002, ""));

TEST(swatches, read_as_photoshop_and_illustrator_lay_them_out)
{
    const bytes PHOTOSHOP_WORDS = read(palette_format::hex, "ff1f20\n007f80\n").out;
    ASSERT_EQ(PHOTOSHOP_WORDS.size(), 4U);
    const struct {
        const char* from;
        bytes palette;
        bytes words;
    } cases[] = {
        // Each channel from its high byte, snapped as unpalconv snaps the
        // same bytes in a hex list.
        {"Photoshop, both versions", PHOTOSHOP, PHOTOSHOP_WORDS},
        {"version 1 alone", PHOTOSHOP.substr(0, 24), PHOTOSHOP_WORDS},
        {"version 2 alone", PHOTOSHOP.substr(24), PHOTOSHOP_WORDS},
        {"no swatches", "\x00\x01\x00\x00\x00\x02\x00\x00"s, ""},
        // round(0.5 x 255) is 128.
        {"Illustrator, in groups", ILLUSTRATOR,
         read(palette_format::hex, "ffffff\nff0000\nff0080\n808080\n").out},
        {"no blocks", ase(0, ""), ""},
        {"version 0.1, as AnyPalette.js writes 1.0", "ASEF\x00\x00\x00\x01"s + ILLUSTRATOR.substr(8),
         read(palette_format::hex, "ffffff\nff0000\nff0080\n808080\n").out},
    };
    for (const auto& each : cases) {
        // Told by its content under a name that says nothing, and by name.
        for (const char* name : {"in.bin", "in.ACO", "in.ase"}) {
            const written back = read(std::nullopt, each.palette, name);
            EXPECT_TRUE(back.outcome.done()) << each.from << ": " << back.outcome.detail;
            EXPECT_EQ(back.out, each.words) << each.from << " as " << name;
        }
    }
}

TEST(swatches, refuse_what_they_cannot_take_naming_what_they_found)
{
    const std::optional<palette_format> aco = palette_format::aco;
    const std::optional<palette_format> ase_format = palette_format::ase;
    const bytes red = swatch(0, 0xFFFF, 0, 0);
    const struct {
        std::optional<palette_format> format;
        bytes palette;
        const char* detail;
    } cases[] = {
        {aco, "\x00\x01\x00\x02"s + red + swatch(2, 0, 0xFFFF, 0xFFFF, 0), "its swatch 2 is CMYK, not RGB"},
        {aco, "\x00\x02\x00\x01"s + named(swatch(8, 5000, 0, 0), "Grey"), "its swatch 1 is grey, not RGB"},
        {aco, "\x00\x01\x00\x01"s + swatch(7, 0, 0, 0), "its swatch 1 is Lab, not RGB"},
        {aco, "\x00\x01\x00\x01"s + swatch(99, 0, 0, 0), "its swatch 1 is colour space 99, not RGB"},
        {aco, "\x00\x03\x00\x00"s, "its version is 3, not 1 or 2"},
        {aco, "\x00\x01"s, "its header is cut short"},
        {aco, "\x00\x01\x00\x02"s + red, "its swatch 2 is cut short"},
        {aco, "\x00\x01\x00\x01"s + red + "\x00\x02"s, "its version 2 header is cut short"},
        {aco, "\x00\x01\x00\x01"s + red + "\x00\x02\x00\x02"s,
         "its version 1 swatches are followed by no version 2 header of 1 swatches"},
        {aco, "\x00\x02\x00\x01"s + red + be(5, 4) + utf16z("Red"), "the name of its swatch 1 is cut short"},
        {aco, "\x00\x01\x00\x01"s + red + "\x00\x02\x00\x01"s + named(red, "Red") + "\x00"s,
         "it goes on past its last swatch"},
        {ase_format, ase(1, colour("Cyan", "CMYK", {1, 0, 0, 0})),
         "its colour entry 1 is CMYK, not RGB or grey"},
        {ase_format, ase(2, colour("a", "RGB ", {0, 0, 0}) + colour("b", "LAB ", {50, 0, 0})),
         "its colour entry 2 is Lab, not RGB or grey"},
        {ase_format, ase(1, colour("x", "HSV ", {0, 0, 0})),
         "its colour entry 1 is in no colour model ASE defines"},
        {ase_format, ase(1, colour("x", "RGB ", {0, std::numeric_limits<float>::quiet_NaN(), 0})),
         "its colour entry 1 holds a value that is not a number"},
        {ase_format, ase(1, block(1, "\x00\x01\x00\x41"s + "RGB " + bytes(14, '\0'))),
         "the name of its colour entry 1 has no terminating zero"},
        {ase_format, ase(1, block(0xC001, "\x00\x00"s)), "the name of its group 1 has no terminating zero"},
        {ase_format, ase(1, "\x00\x01\x7F\xFF\xFF\xFF"s + colour("x", "RGB ", {0, 0, 0}).substr(6)),
         "its colour entry 1 is cut short"},
        {ase_format, ase(1, block(1, ase_name("x") + "RGB " + f32(0))),
         "its colour entry 1 is longer than its block says"},
        {ase_format, ase(2, colour("x", "RGB ", {0, 0, 0})), "its block 2 is cut short"},
        {ase_format, ase(0, block(0xC002, "")), "it goes on past its last block"},
        {ase_format, ase(1, block(0x0002, "")), "its block 1 is of a type ASE does not define"},
        {ase_format, "ASEF\x00\x02\x00\x00\x00\x00\x00\x00"s, "its version is 2.0, not 1.0"},
        {ase_format, "ASEX\x00\x01\x00\x00\x00\x00\x00\x00"s, "it does not start with ASEF"},
    };
    for (const auto& each : cases) {
        const written refused = read(each.format, each.palette);
        EXPECT_EQ(refused.outcome.what, result::fault::refused) << each.detail;
        EXPECT_EQ(refused.outcome.detail, "is not a palette: "s + each.detail);
        EXPECT_EQ(refused.out, "") << each.detail;
    }
}

TEST(swatches, ase_names_its_group_after_the_output_in_utf16)
{
    // U+00E9 in two bytes, U+1F3A8 in four and so two units, and a stray
    // byte as U+FFFD.
    const written made = write(palette_format::ase, "", "dir/caf\xC3\xA9 \xF0\x9F\x8E\xA8\xFF.ase");
    ASSERT_TRUE(made.outcome.done());
    const bytes name = "\x00\x09\x00\x63\x00\x61\x00\x66\x00\xE9\x00\x20\xD8\x3C\xDF\xA8\xFF\xFD\x00\x00"s;
    EXPECT_EQ(made.out, ase(2, block(0xC001, name) + block(0xC002, "")));
}

} // namespace
