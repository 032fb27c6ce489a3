// Sound PNG files that break a rule of the order or the lengths of their
// chunks, or whose rows cannot be decoded: what the decoder refuses beyond
// their framing and their zlib stream, each with its refusal. The decoder's
// tests pin the words; where libpng is at hand, it is held to agree.
#ifndef PALCONV_TESTS_PNG_RULE_CASES_HPP
#define PALCONV_TESTS_PNG_RULE_CASES_HPP

#include "png_maker.hpp"

#include <zlib.h>

#include <string>
#include <vector>

namespace png_rule_cases {

using bytes = std::string;
using namespace std::string_literals;
using png_maker::chunk;

// Builds whole PNG files in memory, each paired with the refusal the decoder should give. The
// helpers work from the inside out: one makes the IHDR chunk, others pack rows into zlib data, and
// png() sets a run of chunks between the signature and an IEND. cases() joins these into a table,
// and nothing is shared or kept between calls. The chunks go in exactly the order given, since a
// wrong order is often the very breach.
struct rule_case {
    const char* what;
    bytes file;
    // Offsets in these words count from the file's first byte and are fixed by hand, so a change
    // in one chunk's length moves those of the chunks after it.
    const char* detail; // after "is not a palette: "
};

// `depth` and `colours` are appended as raw bytes, so callers pass the number 8, not the character
// '8'.
inline bytes header(std::uint32_t width, std::uint32_t height, char depth, char colours, char interlace = 0)
{
    bytes data;
    png_maker::put_be(data, width);
    png_maker::put_be(data, height);
    // The two zeros are the compression and filter methods; without the `s` suffix the literal
    // would end at its first zero and add nothing. The data comes to 4 + 4 + 1 + 1 + 2 + 1 = 13
    // bytes.
    return chunk("IHDR", data + depth + colours + "\0\0"s + interlace);
}

inline bytes png(const bytes& chunks)
{
    // The signature takes 8 bytes and IHDR 12 + 13 = 25, so the chunk after IHDR starts at offset
    // 33. A case that needs a faulty IEND can't use this function and joins its parts itself.
    return "\x89PNG\r\n\x1A\n"s + chunks + chunk("IEND", "");
}

// 4 x 1 grey at 8 bits, its one row unfiltered.
inline bytes grey_data()
{
    return chunk("IDAT", png_maker::stored("\0\x10\x20\x30\x40"s));
}

// The rows of `rows`, deflated with a window of 32 KiB, under a zlib header
// that asks for one of 256 bytes.
inline bytes with_small_window(const bytes& rows)
{
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    bytes out(size, '\0');
    // `size` goes in as the room in `out` and comes back as the length written.
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
              static_cast<uLong>(rows.size()), 9);
    out.resize(size);
    // 0x08 asks for deflate with a 256-byte window, and 0x1D makes the header pass zlib's check:
    // 0x081D is 2077, or 31 x 67. The Adler-32 at the end covers the inflated rows, so it still
    // holds.
    return "\x08\x1D"s + out.substr(2);
}

inline std::vector<rule_case> cases()
{
    const bytes rgb_data = chunk("IDAT", png_maker::stored("\0"s + bytes(3, '\x11')));
    const bytes indexed_data = chunk("IDAT", png_maker::stored("\0\x00\x01"s));
    // Two RGB entries, 6 bytes, so a PLTE chunk of them is 18 bytes long and the next chunk starts
    // at 33 + 18 = 51.
    const bytes two = "\x20\x4A\x94\xFF\xBD\x00"s;
    // 700 x 2 grey: the second row repeats the first, 701 bytes back.
    bytes repeated = "\0"s;
    for (int i = 0; i < 700; ++i) {
        // The values cycle every 251 bytes, which a 256-byte window still reaches; only the
        // doubling below brings in a match too far back.
        repeated += static_cast<char>(i * 7 % 251);
    }
    repeated += repeated;
    const bytes grey = header(4, 1, 8, 0);
    // The second row's filter byte is 7, where PNG defines 0 to 4. Cutting after 12 bytes (2 of
    // zlib header, 5 of block header, 5 of the first row) puts that byte first in the second IDAT,
    // at 33 + 12 + 12 = 57.
    const bytes rows_in_two = png_maker::stored("\0\x10\x20\x30\x40\x07\x10\x20\x30\x40"s);
    return {
        {"a second IHDR", png(grey + grey + grey_data()), "its IHDR chunk, at offset 33, cannot be decoded"},
        {"PLTE in a grey picture", png(grey + chunk("PLTE", two) + grey_data()),
         "its PLTE chunk, at offset 33, cannot be decoded"},
        {"an empty PLTE", png(header(1, 1, 8, 2) + chunk("PLTE", "") + rgb_data),
         "its PLTE chunk, at offset 33, cannot be decoded"},
        {"a PLTE of part of an entry", png(header(2, 1, 8, 3) + chunk("PLTE", two + "\x01") + indexed_data),
         "its PLTE chunk, at offset 33, cannot be decoded"},
        {"a PLTE of 257 entries", png(header(1, 1, 8, 2) + chunk("PLTE", bytes(771, '\x01')) + rgb_data),
         "its PLTE chunk, at offset 33, cannot be decoded"},
        {"two PLTE chunks", png(header(1, 1, 8, 2) + chunk("PLTE", two) + chunk("PLTE", two) + rgb_data),
         "its PLTE chunk, at offset 51, cannot be decoded"},
        {"tRNS before PLTE, indexed",
         png(header(2, 1, 8, 3) + chunk("tRNS", "\x80"s) + chunk("PLTE", two) + indexed_data),
         "its tRNS chunk, at offset 33, cannot be decoded"},
        {"tRNS before PLTE, RGB",
         png(header(1, 1, 8, 2) + chunk("tRNS", bytes(6, '\0')) + chunk("PLTE", two) + rgb_data),
         "its PLTE chunk, at offset 51, cannot be decoded"},
        {"more alphas than PLTE has colours",
         png(header(2, 1, 8, 3) + chunk("PLTE", two) + chunk("tRNS", "\x80\x80\x80"s) + indexed_data),
         "its tRNS chunk, at offset 51, cannot be decoded"},
        {"more alphas than a 1-bit index reaches",
         png(header(2, 1, 1, 3) + chunk("PLTE", two + two) + chunk("tRNS", "\x80\x80\x80"s) +
             chunk("IDAT", png_maker::stored("\0\x40"s))),
         "its tRNS chunk, at offset 57, cannot be decoded"},
        {"a grey key of 3 bytes", png(grey + chunk("tRNS", "\0\0\0"s) + grey_data()),
         "its tRNS chunk, at offset 33, cannot be decoded"},
        {"tRNS with alpha",
         png(header(1, 1, 8, 6) + chunk("tRNS", bytes(8, '\0')) +
             chunk("IDAT", png_maker::stored(bytes(5, '\0')))),
         "its tRNS chunk, at offset 33, cannot be decoded"},
        {"two tRNS chunks", png(grey + chunk("tRNS", "\0\x10"s) + chunk("tRNS", "\0\x10"s) + grey_data()),
         "its tRNS chunk, at offset 47, cannot be decoded"},
        {"IEND that holds a byte", "\x89PNG\r\n\x1A\n"s + grey + grey_data() + chunk("IEND", "x"),
         "its IEND chunk, at offset 61, cannot be decoded"},
        {"a type not of letters, before", png(grey + chunk("ab1d", "") + grey_data()),
         "its 0x61623164 chunk, at offset 33, cannot be decoded"},
        {"a type not of letters, after", png(grey + grey_data() + chunk("ab1d", "")),
         "its 0x61623164 chunk, at offset 61, cannot be decoded"},
        {"a filter PNG does not have, in the second IDAT chunk",
         png(header(4, 2, 8, 0) + chunk("IDAT", rows_in_two.substr(0, 12)) +
             chunk("IDAT", rows_in_two.substr(12))),
         "its IDAT chunk, at offset 57, cannot be decoded"},
        {"an index past PLTE, before a PLTE after the image data",
         png(header(2, 1, 8, 3) + chunk("PLTE", two) + chunk("IDAT", png_maker::stored("\0\x00\x02"s)) +
             chunk("PLTE", two)),
         "its pixel in row 1, column 2 has palette index 2, past the 2 colours of its PLTE chunk"},
        {"indices past PLTE, interlaced: the first by row, not by pass",
         png(header(2, 2, 8, 3, 1) + chunk("PLTE", two) +
             chunk("IDAT", png_maker::stored("\0\x00"s + "\0\x03"s + "\0\x05\x01"s))),
         "its pixel in row 1, column 2 has palette index 3, past the 2 colours of its PLTE chunk"},
        {"a match past the window the zlib header asks for",
         png(header(700, 2, 8, 0) + chunk("IDAT", with_small_window(repeated))),
         "its IDAT chunk, at offset 33, cannot be decoded"},
    };
}

} // namespace png_rule_cases

#endif
