// The kernels of tops.cpp for x86 processors with AVX2 or AVX-512BW, which
// only a processor that has them may run. Each marks whole groups alone:
// those with TOPS_READS bytes held from their first.
#ifndef PALCONV_FIND_TOPS_AVX_HPP
#define PALCONV_FIND_TOPS_AVX_HPP

#include "kernels.hpp"
#include "tops.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#ifdef PALCONV_FIND_X86_KERNELS

namespace find {

// The groups of the first `groups` that are whole within `held` bytes.
constexpr std::size_t whole_groups(std::size_t held, std::size_t groups)
{
    return held < TOPS_READS ? 0 : std::min(groups, (held - TOPS_READS) / BITS + 1);
}

// As mark_breaks for the whole groups among the first `groups`, which
// whole_groups counts.
void mark_breaks_avx2(const std::uint8_t* bytes, std::size_t held, word_bits* breaks, std::size_t groups);
void mark_breaks_avx512(const std::uint8_t* bytes, std::size_t held, word_bits* breaks, std::size_t groups);

// As colour_changes for a whole group.
word_bits colour_changes_avx2(const std::uint8_t* bytes);
word_bits colour_changes_avx512(const std::uint8_t* bytes);

} // namespace find

#endif

#endif
