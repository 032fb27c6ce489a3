// A block of an Adobe Swatch Exchange file, read a part at a time: each
// read held to the length the block gives, and each refusal naming the
// block by what it is and its number, the message made only then.
#ifndef PALCONV_CONVERT_FORMATS_ASE_BLOCK_HPP
#define PALCONV_CONVERT_FORMATS_ASE_BLOCK_HPP

#include "byte_order.hpp"
#include "common.hpp"
#include "swatches.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace formats {

// The part of a block still to read, and what it is: "its block ", "its
// colour entry " or "its group ", and its number.
struct block_body {
    buffered_source& input;
    std::uint64_t left;
    const char* kind;
    std::size_t number;

    [[nodiscard]] std::string what() const { return kind + std::to_string(number); }
    // Reads `count` of its bytes, refusing where the block or the file ends first.
    result take(std::uint8_t* bytes, std::size_t count)
    {
        if (count > left) {
            return not_a_palette(what() + " is longer than its block says");
        }
        left -= count;
        std::size_t got = 0;
        if (result read = input.read(bytes, count, got); !read.done()) {
            return read;
        }
        return got == count ? result{} : not_a_palette(what() + " is cut short");
    }
    // A name, which must end in a zero.
    result take_name()
    {
        std::array<std::uint8_t, 2> units{};
        if (result read = take(units.data(), units.size()); !read.done()) {
            return read;
        }
        const std::uint32_t count = big_endian_of<2>(units);
        if (count == 0) {
            return not_a_palette("the name of " + what() + " has no terminating zero");
        }
        const std::uint64_t before_last = 2 * std::uint64_t{count - 1};
        if (before_last > left) {
            return not_a_palette(what() + " is longer than its block says");
        }
        left -= before_last;
        if (result skipped = skip_whole(before_last); !skipped.done()) {
            return skipped;
        }
        if (result read = take(units.data(), units.size()); !read.done()) {
            return read;
        }
        return units[0] == 0 && units[1] == 0
                   ? result{}
                   : not_a_palette("the name of " + what() + " has no terminating zero");
    }
    result skip_rest()
    {
        const std::uint64_t rest = left;
        left = 0;
        return skip_whole(rest);
    }
    result skip_whole(std::uint64_t count)
    {
        bool whole = false;
        if (result skipped = input.skip(count, whole); !skipped.done()) {
            return skipped;
        }
        return whole ? result{} : not_a_palette(what() + " is cut short");
    }
};

} // namespace formats

#endif
