// The page's PNG decoder: the pixels the browser decoded, handed over before
// the palette that is that picture is read, held to the limits palconv's own
// decoder sets.
#ifndef PALCONV_WEB_BROWSER_PICTURE_HPP
#define PALCONV_WEB_BROWSER_PICTURE_HPP

#include "formats/png.hpp"

#include <cstddef>
#include <cstdint>

namespace web {

class browser_picture final : public formats::png::decoder {
public:
    // Keeps a copy of `width` by `height` 8-bit RGBA pixels; none at all
    // (the browser could not decode the file) when either is zero.
    void hand_over(std::size_t width, std::size_t height, const std::uint8_t* rgba);

    // Drops what was handed over, so that no later file is read as it.
    void forget();

    // The pixels handed over, whatever `file` holds, since the browser
    // decoded it.
    [[nodiscard]] result decode(std::string_view file, formats::png::picture& decoded) const override;
    // The same, one row at a time, within `bound`.
    [[nodiscard]] result decode(std::string_view file, const formats::png::limits& bound,
                                const formats::png::pixel_sink& take) const override;

private:
    formats::png::picture held_;
};

} // namespace web

#endif
