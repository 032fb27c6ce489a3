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

// Where the reader of a PNG palette takes the picture's pixels from: each
// host decodes in its own way, the programs with png_decoder.hpp's, the page
// with the browser's.
class decoder {
public:
    // Decodes the picture `file` to 8-bit RGBA within the limits above, as
    // decode() below does; returns done or the refusal, `decoded` then empty.
    virtual result decode(std::string_view file, picture& decoded) const = 0;

protected:
    decoder() = default;
    decoder(const decoder&) = default;
    decoder& operator=(const decoder&) = default;
    ~decoder() = default;
};

// Decodes the PNG `file`, of any colour type, bit depth and interlacing, to
// 8-bit RGBA; a 16-bit channel is rounded to the nearest 8-bit value.
// Returns done, or the refusal of a file that is damaged, is no PNG, or is
// larger than a palette picture can be, `decoded` then left empty. Beside
// the file, memory stays within a little more than the decoded picture,
// whatever the file says of itself. In the png_decoder library, which the
// programs link and the page does not.
result decode(std::string_view file, picture& decoded);

} // namespace formats::png

#endif
