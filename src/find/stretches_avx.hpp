// The kernels of stretches.cpp for x86 processors with AVX2 or AVX-512,
// which only a processor that has them may run.
#ifndef PALCONV_FIND_STRETCHES_AVX_HPP
#define PALCONV_FIND_STRETCHES_AVX_HPP

#include "kernels.hpp"
#include "stretches.hpp"

#include <cstddef>

#ifdef PALCONV_FIND_X86_KERNELS

namespace find {

// As mark_stretches, four or eight groups at a time from the first, for
// as many as there are whole: returns how many it marked. The bits of
// live that they have are set on the bits there.
std::size_t mark_stretches_avx2(const word_bits* breaks, std::size_t groups, const stretch_marks& marks);
std::size_t mark_stretches_avx512(const word_bits* breaks, std::size_t groups, const stretch_marks& marks);

} // namespace find

#endif

#endif
