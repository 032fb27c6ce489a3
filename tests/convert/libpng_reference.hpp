// The PNG decoder as it was through libpng, kept for the tests alone: what
// the decoder of src/png_decoder is held to where libpng is at hand.
#ifndef PALCONV_TESTS_LIBPNG_REFERENCE_HPP
#define PALCONV_TESTS_LIBPNG_REFERENCE_HPP

#include "formats/png.hpp"

#include <string_view>

namespace libpng_reference {

// As formats::png::decode(file, decoded) was.
result decode(std::string_view file, formats::png::picture& decoded);

} // namespace libpng_reference

#endif
