// The programs' own PNG decoder, as the palette reader takes it.
#ifndef PALCONV_CONVERT_FORMATS_PNG_DECODER_HPP
#define PALCONV_CONVERT_FORMATS_PNG_DECODER_HPP

#include "png.hpp"

namespace formats::png {

class file_decoder final : public decoder {
public:
    result decode(std::string_view file, picture& decoded) const override
    {
        return png::decode(file, decoded);
    }
    [[nodiscard]] result decode(std::string_view file, const limits& bound,
                                const pixel_sink& take) const override
    {
        return png::decode(file, bound, take);
    }
};

} // namespace formats::png

#endif
