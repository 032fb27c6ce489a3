// What the PNG writer and reader share: the swatches' layout, the limits
// of a picture, and the decoding of any PNG to 8-bit RGBA.
#ifndef PALCONV_CONVERT_FORMATS_PNG_HPP
#define PALCONV_CONVERT_FORMATS_PNG_HPP

#include "codecs.hpp"
#include "result.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace formats::png {

constexpr std::size_t COLUMNS = 16;
constexpr std::size_t SWATCH = 16;
constexpr std::size_t CHANNELS = 4;
// What a palette of PNG_ENTRIES needs, written as palconv writes it; a
// header that asks for more is refused before anything is decoded.
constexpr std::size_t MOST_ON_A_SIDE = 4096;
constexpr std::size_t MOST_PIXELS = COLUMNS * SWATCH * MOST_ON_A_SIDE;
constexpr std::size_t MOST_BYTES = 16U << 20U;

struct picture {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::uint8_t> rgba; // 8 bits a channel

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): width then height, as a header gives them
    void resize(std::size_t wide, std::size_t high)
    {
        width = wide;
        height = high;
        rgba.resize(width * height * CHANNELS);
    }
};

// How large a picture may be decoded, and what its refusal says it is
// more than. A palette picture is held to what PNG_ENTRIES need; any other
// picture, read for its colours, to 4096 x 4096, 64 MiB decoded.
struct limits {
    std::size_t most_on_a_side;
    std::size_t most_pixels;
    const char* more_than;
};
constexpr limits PALETTE_PICTURE = {MOST_ON_A_SIDE, MOST_PIXELS, "a picture of 4096 entries needs"};
constexpr limits ANY_PICTURE = {MOST_ON_A_SIDE, MOST_ON_A_SIDE* MOST_ON_A_SIDE, "4096 x 4096"};

// Decodes the PNG `file`, of any colour type, bit depth and interlacing, to
// 8-bit RGBA; a 16-bit channel is rounded to the nearest 8-bit value.
// Returns done, or the refusal of a file that is damaged, is no PNG, or is
// larger than `within` allows, `decoded` then left empty. Beside
// the file, memory stays within a little more than the decoded picture,
// whatever the file says of itself.
result decode(std::string_view file, picture& decoded, const limits& within);
// The same within the limits of a palette picture.
result decode(std::string_view file, picture& decoded);

} // namespace formats::png

#endif
