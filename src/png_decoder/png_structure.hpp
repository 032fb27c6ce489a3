// What the PNG decoder reads from a file's chunks before it inflates
// anything: its header, its palette and transparency, where its image data
// begins, and whether each chunk is sound and one the decoder can take.
// Each refusal says what it found, in this program's words.
#ifndef PALCONV_PNG_DECODER_PNG_STRUCTURE_HPP
#define PALCONV_PNG_DECODER_PNG_STRUCTURE_HPP

#include "byte_order.hpp"
#include "formats/png.hpp"
#include "result.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace formats::png {

// No chunk but IDAT may hold more: far more than the metadata an editor
// adds (a colour profile, text), and far less than the memory bound.
constexpr std::size_t MOST_IN_A_CHUNK = 4U << 20U;

enum colour_type : std::uint8_t { grey = 0, rgb = 2, indexed = 3, grey_alpha = 4, rgba = 6 };

// What the chunks of a sound file say.
struct layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned depth = 0; // bits a sample
    colour_type colours = grey;
    bool interlaced = false;
    std::size_t image_data = 0; // the offset of the first IDAT chunk
    // PLTE's colours, no more than the depth can index, and tRNS's data;
    // `has_palette` and `has_transparency` say whether the chunk was there.
    std::string_view palette;
    std::string_view transparency;
    bool has_palette = false;
    bool has_transparency = false;
    // The offset of the first chunk that is sound but cannot be decoded
    // where it stands, up to the first IDAT chunk and after the image data;
    // 0 where there is none.
    std::size_t undecodable_before = 0;
    std::size_t undecodable_after = 0;
};

// Whether the four bytes of a chunk's type are all letters.
inline bool is_letters(std::string_view type)
{
    return std::all_of(type.begin(), type.end(), [](char byte) {
        return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
    });
}

inline unsigned channels(colour_type colours)
{
    switch (colours) {
    case grey:
    case indexed:
        return 1;
    case grey_alpha:
        return 2;
    case rgb:
        return 3;
    case rgba:
        return 4;
    }
    return 0;
}

// Checks `file` from its signature to IEND: every chunk whole and matching
// its CRC, IHDR first and within `bound`, the IDAT chunks one run, no chunk
// but IDAT over MOST_IN_A_CHUNK, and no critical chunk that PNG does not
// define. Returns done with `found` filled in, or the refusal.
result read_structure(std::string_view file, const limits& bound, layout& found);

// Whether the chunk at `offset`, sound and not the first, can be decoded
// where it stands, after the chunks `found` describes, and `after_image_data`
// or not. Its type is four letters; no chunk repeats IHDR; before the image
// data, PLTE and tRNS come once each, PLTE first, each of a length its
// colour type takes (after it, they are passed over, as any other chunk);
// IEND holds nothing; and the first IDAT chunk, which an indexed picture's
// PLTE precedes, is no longer than most_in_image_data_chunk. Takes PLTE's
// and tRNS's data into `found`.
bool is_decodable(std::string_view file, std::size_t offset, bool after_image_data, layout& found);

// The most an IDAT chunk of `found` may hold: MOST_IN_A_CHUNK, or the
// picture's rows with the framing of a deflate stream, if they are more.
std::uint64_t most_in_image_data_chunk(const layout& found);

// Where the pixels of a pass lie: from column `left` of row `top`, every
// `across` columns of every `down` rows.
struct pass {
    std::uint32_t left, top, across, down;
};
constexpr std::array<pass, 7> ADAM7 = {
    {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
constexpr pass WHOLE = {0, 0, 1, 1};

// The columns or rows of a pass starting at `start` every `step` of `size`.
inline std::size_t pass_extent(std::uint32_t size, std::uint32_t start, std::uint32_t step)
{
    return size > start ? (size - start - 1) / step + 1 : 0;
}

// The bytes the image data of `found` inflates to: its rows, or,
// interlaced, the rows of each of its seven passes, each row beginning
// with its filter byte.
std::uint64_t inflated_size(const layout& found);

// The two bytes that begin a zlib stream: deflate, with a window PNG allows
// and no preset dictionary.
bool is_zlib_header(std::string_view header);

// Inflates the image data of `file`, whose structure `found` describes,
// into nothing: done if it is one zlib stream, matching its checksum, of
// exactly the bytes the picture's rows need; otherwise the refusal, made as
// soon as the stream gives a byte past what they need. The decoder's own
// pass stops at the first thing amiss; this names it.
result check_image_data(std::string_view file, const layout& found);

// "its IDAT chunk, at offset 57, cannot be decoded": the refusal of the
// sound `file` whose chunk at `offset` cannot be decoded.
result undecodable(std::string_view file, std::size_t offset);

} // namespace formats::png

#endif
