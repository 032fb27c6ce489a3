// The fixture both ways of the formats' tests share: three colour words,
// and the palette they make in each format, worked out by hand.
#ifndef PALCONV_TESTS_FORMATS_FIXTURE_HPP
#define PALCONV_TESTS_FORMATS_FIXTURE_HPP

#include "bytes.hpp"
#include "formats.hpp"
#include "formats/png_decoder.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formats_fixture {

using bytes = std::string;
using namespace std::string_literals;

// Three colour words: codes (1, 2, 4), (14, 10, 8) with a high nibble that
// is ignored, and (15, 15, 15); and the entries they make, from the level
// table: (0x00, 0x20, 0x4A), (0xFF, 0xBD, 0x94), (0xFF, 0xFF, 0xFF).
inline const bytes WORDS = "\x21\x04\xAE\xF8\xFF\x0F"s;
// What comes back: the even code of each level, bits 12-15 zero.
inline const bytes WORDS_BACK = "\x20\x04\xAE\x08\xEE\x0E"s;
inline const bytes ENTRIES = "\x00\x20\x4A\xFF\xBD\x94\xFF\xFF\xFF"s;

struct written {
    result outcome;
    bytes out;
};

inline written write_from(palette_format format, byte_source& words,
                          std::string_view name = "colours/fixture.pal")
{
    written made;
    string_sink out(made.out);
    made.outcome = write_palette(format, name, words, out);
    return made;
}

inline written write(palette_format format, const bytes& words, std::string_view name = "colours/fixture.pal")
{
    memory_source source(words);
    return write_from(format, source, name);
}

// Reads as a program does: the format told first, then the whole palette.
inline written read_from(std::optional<palette_format> format, byte_source& palette,
                         std::string_view name = "in.pal")
{
    written back;
    string_sink out(back.out);
    peeking_source input(palette);
    const formats::png::file_decoder pictures;
    palette_reader reader(pictures);
    back.outcome = reader.start(format, name, input);
    if (back.outcome.done()) {
        back.outcome = reader.finish(out);
    }
    return back;
}

inline written read(std::optional<palette_format> format, const bytes& palette,
                    std::string_view name = "in.pal")
{
    memory_source source(palette);
    return read_from(format, source, name);
}

// `text`, ASCII, as UTF-16 big-endian with its terminating zero.
inline bytes utf16z(std::string_view text)
{
    bytes units;
    for (const char letter : text) {
        units += '\0';
        units += letter;
    }
    return units + "\0\0"s;
}

struct fixture {
    palette_format format;
    bytes palette; // the fixture's three words in this format
};

inline std::vector<fixture> fixtures()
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
        // Version 1, then version 2 with names; RGB, each level x 257.
        {palette_format::aco,
         "\x00\x01\x00\x03"
         "\x00\x00\x00\x00\x20\x20\x4A\x4A\x00\x00"
         "\x00\x00\xFF\xFF\xBD\xBD\x94\x94\x00\x00"
         "\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00"
         "\x00\x02\x00\x03"
         "\x00\x00\x00\x00\x20\x20\x4A\x4A\x00\x00\x00\x00\x00\x08"s +
             utf16z("Index 0") + "\x00\x00\xFF\xFF\xBD\xBD\x94\x94\x00\x00\x00\x00\x00\x08"s +
             utf16z("Index 1") + "\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x00\x08"s +
             utf16z("Index 2")},
        // Five blocks: the group, named as the GIMP palette is, its three
        // global RGB colours of level / 255 as floats, and its end.
        {palette_format::ase,
         "ASEF\x00\x01\x00\x00\x00\x00\x00\x05"
         "\xC0\x01\x00\x00\x00\x12\x00\x08"s +
             utf16z("fixture") + "\x00\x01\x00\x00\x00\x24\x00\x08"s + utf16z("Index 0") +
             "RGB \x00\x00\x00\x00\x3E\x00\x80\x81\x3E\x94\x94\x95\x00\x00"s +
             "\x00\x01\x00\x00\x00\x24\x00\x08"s + utf16z("Index 1") +
             "RGB \x3F\x80\x00\x00\x3F\x3D\xBD\xBE\x3F\x14\x94\x95\x00\x00"s +
             "\x00\x01\x00\x00\x00\x24\x00\x08"s + utf16z("Index 2") +
             "RGB \x3F\x80\x00\x00\x3F\x80\x00\x00\x3F\x80\x00\x00\x00\x00"s + "\xC0\x02\x00\x00\x00\x00"s},
    };
}

} // namespace formats_fixture

#endif
