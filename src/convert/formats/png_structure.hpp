// What the PNG decoder checks before libpng is given a file: its chunks,
// whole and matching their CRCs, its header, and its image data, inflated
// no further than the header's picture needs. Each refusal says what it
// found, in this program's words; libpng, which checks the same again,
// then meets only a file whose size and soundness are known.
#ifndef PALCONV_CONVERT_FORMATS_PNG_STRUCTURE_HPP
#define PALCONV_CONVERT_FORMATS_PNG_STRUCTURE_HPP

#include "png.hpp"
#include "result.hpp"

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
};

// The big-endian number in the four bytes of `bytes` at `offset`.
inline std::uint32_t big_endian(std::string_view bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = offset; i < offset + 4; ++i) {
        value = value << 8U | static_cast<std::uint8_t>(bytes[i]);
    }
    return value;
}

// Checks `file` from its signature to IEND: every chunk whole and matching
// its CRC, IHDR first and within `within`, the IDAT
// chunks one run, no chunk but IDAT over MOST_IN_A_CHUNK, and no critical
// chunk that PNG does not define. Returns done with `found` filled in, or
// the refusal.
result read_structure(std::string_view file, layout& found, const limits& within);

// Inflates the image data of `file`, whose structure `found` describes,
// into nothing: done if it is one zlib stream, matching its checksum, of
// exactly the bytes the picture's rows need; otherwise the refusal, made as
// soon as the stream gives a byte past what they need.
result check_image_data(std::string_view file, const layout& found);

// "its IDAT chunk, at offset 57": the chunk of the sound `file` that holds
// its byte at `offset`, as a refusal names it.
std::string chunk_holding(std::string_view file, std::size_t offset);

} // namespace formats::png

#endif
