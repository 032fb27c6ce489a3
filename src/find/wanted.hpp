// Which words of a block have a colour that a search looks for, a bit a
// word: on x86 processors with AVX-512VBMI, AVX2 or SSSE3, chosen at run
// time, and a portable loop everywhere, which the tests hold to the same
// bits.
#ifndef PALCONV_FIND_WANTED_HPP
#define PALCONV_FIND_WANTED_HPP

#include "kernels.hpp"
#include "search.hpp"
#include "tops.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace find {

// The colours looked for, as the marking looks them up.
class wanted_colours {
public:
    explicit wanted_colours(const colour_set& wanted);

    // Sets bit i of marks[k], for each k below `groups`, where the word
    // that starts at byte 64k + i is whole within the `held` bytes and has
    // a wanted colour; clears it elsewhere.
    void mark(const std::uint8_t* bytes, std::size_t held, word_bits* marks, std::size_t groups) const;

    // Whether this build and processor can mark by `way`.
    static bool marks_by(kernel way);

    // The same by `way`, which marks_by allows.
    void mark_by(kernel way, const std::uint8_t* bytes, std::size_t held, word_bits* marks,
                 std::size_t groups) const;

private:
    // By bits 0-11 of a word.
    std::array<bool, 1U << 12U> by_low_bits_{};
    // By the blue level and the green, 8 x 8 bytes, a bit for each red level.
    alignas(64) std::array<std::uint8_t, 64> by_blue_green_{};
};

} // namespace find

#endif
