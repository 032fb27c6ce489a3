#include "browser_picture.hpp"

#include "formats/common.hpp"

#include <string>

namespace web {

using formats::png::CHANNELS;

void browser_picture::hand_over(std::size_t width, std::size_t height, const std::uint8_t* rgba)
{
    forget();
    if (width != 0 && height != 0) {
        held_.width = width;
        held_.height = height;
        held_.rgba.assign(rgba, rgba + width * height * CHANNELS);
    }
}

void browser_picture::forget()
{
    held_ = {};
}

// Held to the limits palconv's decoder sets before it decodes, with its
// words, so that a picture too large for a palette is refused alike; one
// that the browser cannot decode is refused in the page's own words, since
// it tells nothing of why.
result browser_picture::decode(std::string_view file, const formats::png::limits& bound,
                               const formats::png::pixel_sink& take) const
{
    static_cast<void>(file);
    if (held_.rgba.empty()) {
        return formats::not_a_palette("not a PNG picture that can be read (the browser cannot decode it)");
    }
    const std::size_t width = held_.width;
    const std::size_t height = held_.height;
    if (width > bound.most_on_a_side || height > bound.most_on_a_side || width * height > bound.most_pixels) {
        return formats::not_a_palette("its " + std::to_string(width) + " x " + std::to_string(height) +
                                      " pixels are more than " + std::string(bound.more_than));
    }
    for (std::size_t row = 0; row < height; ++row) {
        take({width, height, row, 0, 1, width, &held_.rgba[row * width * CHANNELS]});
    }
    return {};
}

result browser_picture::decode(std::string_view file, formats::png::picture& decoded) const
{
    if (result fits = decode(file, formats::png::limits{}, [](const formats::png::pixel_run&) {});
        !fits.done()) {
        return fits;
    }
    decoded = held_;
    return {};
}

} // namespace web
