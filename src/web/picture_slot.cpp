// formats::png::decode for the page: the picture the browser decoded, in
// place of palconv's own decoder, which the module leaves out.
#include "picture_slot.hpp"

#include "formats/common.hpp"
#include "formats/png.hpp"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

formats::png::picture handed_over;
bool handed = false;

} // namespace

namespace web {

void hand_over_picture(std::size_t width, std::size_t height, const std::uint8_t* rgba)
{
    handed_over = {};
    handed = width != 0 && height != 0;
    if (handed) {
        handed_over.width = width;
        handed_over.height = height;
        handed_over.rgba.assign(rgba, rgba + width * height * formats::png::CHANNELS);
    }
}

void forget_picture()
{
    handed_over = {};
    handed = false;
}

} // namespace web

namespace formats::png {

// Held to the limits palconv's decoder sets before it decodes, with its
// words, so that a picture too large for a palette is refused alike; one
// that the browser cannot decode is refused in the page's own words, since
// it tells nothing of why.
result decode(std::string_view /*file*/, picture& decoded)
{
    if (!handed) {
        return not_a_palette("not a PNG picture that can be read (the browser cannot decode it)");
    }
    const std::size_t width = handed_over.width;
    const std::size_t height = handed_over.height;
    if (width > MOST_ON_A_SIDE || height > MOST_ON_A_SIDE || width * height > MOST_PIXELS) {
        return not_a_palette("its " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels are more than a picture of 4096 entries needs");
    }
    decoded = std::move(handed_over);
    web::forget_picture();
    return {};
}

} // namespace formats::png
