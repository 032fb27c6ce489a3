// The kernels of wanted.cpp for x86 processors with AVX2 or AVX-512VBMI,
// which only a processor that has them may run. Each marks whole groups
// alone: those with WANTED_READS bytes held from their first.
#ifndef PALCONV_FIND_WANTED_AVX_HPP
#define PALCONV_FIND_WANTED_AVX_HPP

#include "kernels.hpp"
#include "tops.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#ifdef PALCONV_FIND_X86_KERNELS

namespace find {

// Bytes a group reads: the words at its 64 bytes, the last word's high byte.
constexpr std::size_t WANTED_READS = BITS + 1;

// The groups of the first `groups` that are whole within `held` bytes.
constexpr std::size_t whole_wanted_groups(std::size_t held, std::size_t groups)
{
    return held < WANTED_READS ? 0 : std::min(groups, (held - WANTED_READS) / BITS + 1);
}

// As wanted_colours::mark for the whole groups among the first `groups`,
// which whole_wanted_groups counts, by `by_blue_green`: 64 bytes, one for
// each blue level and green (blue above), a bit of each for a red level.
void mark_wanted_avx2(const std::uint8_t* bytes, std::size_t held, const std::uint8_t* by_blue_green,
                      word_bits* marks, std::size_t groups);
void mark_wanted_avx512(const std::uint8_t* bytes, std::size_t held, const std::uint8_t* by_blue_green,
                        word_bits* marks, std::size_t groups);

} // namespace find

#endif

#endif
