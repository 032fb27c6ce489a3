// Which sound chunks the decoder can take where they stand: the rules of
// PNG on the order and the lengths of the chunks it reads, beyond their
// framing. A file that breaks one is refused as one that cannot be decoded.
#include "png_structure.hpp"

#include <algorithm>

namespace formats::png {

namespace {

constexpr std::size_t MOST_PALETTE_ENTRIES = 256;

// PLTE, once, in a picture with colour, of whole entries, none of them
// after tRNS; it keeps no more entries than an index of the depth reaches.
bool take_palette(std::string_view data, layout& found)
{
    if (found.has_palette) {
        return false;
    }
    found.has_palette = true;
    const bool coloured = found.colours == rgb || found.colours == indexed || found.colours == rgba;
    if (!coloured || data.empty() || data.size() % 3 != 0 || data.size() > 3 * MOST_PALETTE_ENTRIES ||
        found.has_transparency) {
        return false;
    }
    const std::size_t most = found.colours == indexed ? std::size_t{1} << found.depth : MOST_PALETTE_ENTRIES;
    found.palette = data.substr(0, 3 * std::min(data.size() / 3, most));
    return true;
}

// tRNS, once: a grey level, an RGB colour, or, after PLTE, an alpha for
// some of its entries; a picture with alpha of its own has none.
bool take_transparency(std::string_view data, layout& found)
{
    if (found.has_transparency) {
        return false;
    }
    bool fits = false;
    switch (found.colours) {
    case grey:
        fits = data.size() == 2;
        break;
    case rgb:
        fits = data.size() == 6;
        break;
    case indexed:
        fits = found.has_palette && !data.empty() && data.size() <= found.palette.size() / 3;
        break;
    case grey_alpha:
    case rgba:
        break;
    }
    found.has_transparency = fits;
    found.transparency = data;
    return fits;
}

} // namespace

std::uint64_t most_in_image_data_chunk(const layout& found)
{
    constexpr std::uint64_t MOST_LENGTH = 0x7FFFFFFFU;
    constexpr std::uint64_t MOST_ROW_OF_BLOCKS = 32566;
    const std::uint64_t row =
        std::uint64_t{found.width} * channels(found.colours) * (found.depth > 8 ? 2 : 1) + 1 +
        (found.interlaced ? 6 : 0);
    std::uint64_t most = found.height * row;
    // A deflate stream's own bytes: its header and checksum, and a block
    // header for every row or so.
    most += 6 + 5 * (most / std::min(row, MOST_ROW_OF_BLOCKS) + 1);
    return std::max<std::uint64_t>(MOST_IN_A_CHUNK, std::min(most, MOST_LENGTH));
}

bool is_decodable(std::string_view file, std::size_t offset, bool after_image_data, layout& found)
{
    const std::uint32_t length = big_endian(file, offset);
    const std::string_view type = file.substr(offset + 4, 4);
    const std::string_view data = file.substr(offset + 8, length);
    if (!is_letters(type) || type == "IHDR") {
        return false;
    }
    if (after_image_data) {
        return type != "IEND" || length == 0;
    }
    if (type == "IDAT") {
        return length <= most_in_image_data_chunk(found) && (found.colours != indexed || found.has_palette);
    }
    if (type == "PLTE") {
        return take_palette(data, found);
    }
    if (type == "tRNS") {
        return take_transparency(data, found);
    }
    return true;
}

} // namespace formats::png
