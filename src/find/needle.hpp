// What --palette looks for, read from its file: a palette's entries in
// order, or the set of colours of a picture that is not a grid of swatches.
#ifndef PALCONV_FIND_NEEDLE_HPP
#define PALCONV_FIND_NEEDLE_HPP

#include "find.hpp"
#include "search.hpp"

#include <cstdint>
#include <vector>

namespace find {

struct needle {
    bool is_set = false;
    std::vector<std::uint16_t> palette; // colour words, one an entry
    colour_set colours;                 // for a picture: each pixel's colour, snapped to the nearest levels
};

// Reads the palette of `request`, as unpalconv reads one; a PNG it refuses
// is decoded as a picture instead, through the request's decoder, and a
// picture's fully transparent pixels count for no colour. Returns done,
// the read fault, or the refusal of a palette that unpalconv would refuse
// and that is no picture either, of one over MOST_PALETTE_BYTES or
// MOST_PALETTE_ENTRIES, or of a picture with no colour.
result read_needle(const find_request& request, needle& found);

} // namespace find

#endif
