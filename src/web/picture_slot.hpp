// The pixels of a PNG palette, decoded by the browser, waiting for the
// palette reader: the page decodes with the browser's own decoder, and the
// module reads the swatches from its pixels with palconv's code.
#ifndef PALCONV_WEB_PICTURE_SLOT_HPP
#define PALCONV_WEB_PICTURE_SLOT_HPP

#include <cstddef>
#include <cstdint>

namespace web {

// Keeps a copy of `width` by `height` 8-bit RGBA pixels for the next
// decoding; none at all (the browser could not decode the file) when
// either is zero.
void hand_over_picture(std::size_t width, std::size_t height, const std::uint8_t* rgba);

// Drops what was handed over, so that no later file is read as it.
void forget_picture();

} // namespace web

#endif
