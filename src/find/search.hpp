// The searches for known colours in a file, at both alignments, each word
// compared by its colour alone (see colours.hpp).
#ifndef PALCONV_FIND_SEARCH_HPP
#define PALCONV_FIND_SEARCH_HPP

#include "bytes.hpp"
#include "colours.hpp"
#include "result.hpp"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace find {

// A place where entries of a palette follow one another as words.
struct palette_match {
    std::uint64_t offset = 0;
    std::uint64_t count = 0;       // of words, each matching one entry
    std::uint64_t first_entry = 0; // the entry the first word matches
};

// A palette is found where at least this many of its entries follow one
// another, or all of a palette of fewer.
constexpr std::size_t FEWEST_ENTRIES = 4;

// The `most` longest places of `file` where at least FEWEST_ENTRIES
// entries of `palette` (colour words) follow one another in its order,
// each as long as it goes on both sides: longest first, then by offset. A
// palette stored in two pieces is two places. Read once, in memory that
// grows with the palette, not the file. Returns done or the read fault.
result search_in_order(byte_source& file, const std::vector<std::uint16_t>& palette, std::size_t most,
                       std::vector<palette_match>& best);

// A run of words whose colours are all in a set.
struct set_match {
    std::uint64_t offset = 0;
    std::uint64_t count = 0;   // of words
    std::uint32_t colours = 0; // distinct colours of the set among them
};

// Fewer words in a row are no match.
constexpr std::size_t FEWEST_IN_SET = 8;

using colour_set = std::bitset<COLOUR_KEYS>;

// The `most` best runs of at least FEWEST_IN_SET words of `file` whose
// colours are all in `colours`: most distinct colours first, then
// longest, then by offset. Read once, in constant memory.
result search_colour_set(byte_source& file, const colour_set& colours, std::size_t most,
                         std::vector<set_match>& best);

} // namespace find

#endif
