// What the PNG writer and reader share: the swatches' layout, the limits
// of a picture, and the decoding of any PNG to 8-bit RGBA, which the
// png_decoder library does (src/png_decoder).
#ifndef PALCONV_CONVERT_FORMATS_PNG_HPP
#define PALCONV_CONVERT_FORMATS_PNG_HPP

#include "codecs.hpp"
#include "result.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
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

// How large a picture a decode takes; a file or header past them is
// refused before anything is decoded. `more_than` ends the refusal of too
// many pixels: "its 5000 x 1 pixels are more than " and these words.
struct limits {
    std::size_t most_on_a_side = MOST_ON_A_SIDE;
    std::size_t most_pixels = MOST_PIXELS;
    std::size_t most_bytes = MOST_BYTES; // of the file
    std::string_view more_than = "a picture of 4096 entries needs";
};
// Any other picture, read for its colours: up to 4096 x 4096, 64 MiB of
// pixels, which the row form decodes without holding them.
constexpr std::size_t ANY_PICTURE_PIXELS = MOST_ON_A_SIDE * MOST_ON_A_SIDE;
constexpr limits ANY_PICTURE = {MOST_ON_A_SIDE, ANY_PICTURE_PIXELS, MOST_BYTES, "4096 x 4096"};

// `count` decoded pixels of the picture's row `row`, 8-bit RGBA, at the
// columns `first_column`, `first_column + column_step`, and so on: a whole
// row, or one pass of an interlaced picture of `width` x `height` pixels.
struct pixel_run {
    std::size_t width;
    std::size_t height;
    std::size_t row;
    std::size_t first_column;
    std::size_t column_step;
    std::size_t count;
    const std::uint8_t* rgba;
};
using pixel_sink = std::function<void(const pixel_run&)>;

// Decodes the PNG `file`, of any colour type, bit depth and interlacing, to
// 8-bit RGBA, handing each run of pixels to `take` as it is decoded,
// interlaced pictures pass by pass: every pixel once, in no promised order.
// Grey becomes RGB; a tRNS colour key or an indexed colour's tRNS entry
// becomes alpha, and no alpha an opaque one; a 16-bit channel is rounded to
// the nearest 8-bit value; no gamma is applied. Returns done, or the
// refusal of a file that is damaged, is no PNG, or is past `bound`; the
// runs already handed on then count for nothing. Beside the file, the
// decoder keeps two rows.
result decode(std::string_view file, const limits& bound, const pixel_sink& take);

// The same into `decoded`, within the limits of a palette picture; on a
// refusal, `decoded` is left empty. In the png_decoder library, which the
// programs link and the page does not.
result decode(std::string_view file, picture& decoded);

// Where the reader of a PNG palette takes the picture's pixels from: each
// host decodes in its own way, the programs with png_decoder.hpp's, the page
// with the browser's.
class decoder {
public:
    // Decodes the picture `file` to 8-bit RGBA within the limits above, as
    // decode() above does; returns done or the refusal, `decoded` then empty.
    [[nodiscard]] virtual result decode(std::string_view file, picture& decoded) const = 0;
    // The same within `bound`, the pixels handed to `take` as they come,
    // as the row form of decode() above does.
    [[nodiscard]] virtual result decode(std::string_view file, const limits& bound,
                                        const pixel_sink& take) const = 0;

protected:
    decoder() = default;
    decoder(const decoder&) = default;
    decoder& operator=(const decoder&) = default;
    ~decoder() = default;
};

} // namespace formats::png

#endif
