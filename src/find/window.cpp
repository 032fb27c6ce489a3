// One loop, which the compiler turns into vectors as wide as the target it
// is built for allows: so each kernel is that loop built for its target.
#include "window.hpp"

namespace find {

namespace {

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): how many, then how far, as the callers have them
[[gnu::always_inline]] inline void keep_each(word_bits* marks, std::size_t count, std::size_t step)
{
    const std::size_t last = count - 1;
    for (std::size_t k = 0; k < last; ++k) {
        marks[k] &= marks[k] >> step | marks[k + 1] << (BITS - step);
    }
    marks[last] &= marks[last] >> step;
}

#ifdef PALCONV_FIND_X86_KERNELS
__attribute__((target("avx2"))) void keep_each_avx2(word_bits* marks, std::size_t count, std::size_t step)
{
    keep_each(marks, count, step);
}

__attribute__((target("avx512f"))) void keep_each_avx512(word_bits* marks, std::size_t count,
                                                         std::size_t step)
{
    keep_each(marks, count, step);
}
#endif

} // namespace

bool keeps_marks_by(kernel way)
{
    const vector_support here = processor_vectors();
    switch (way) {
    case kernel::portable:
        return true;
    case kernel::sse:
        return false; // the portable loop is built for SSE2 where it can be
    case kernel::avx2:
        return here.avx2;
    case kernel::avx512:
        return here.avx512bw;
    }
    return false;
}

void keep_with_bits_on_by(kernel way, word_bits* marks, std::size_t count, std::size_t step)
{
    switch (way) {
#ifdef PALCONV_FIND_X86_KERNELS
    case kernel::avx2:
        return keep_each_avx2(marks, count, step);
    case kernel::avx512:
        return keep_each_avx512(marks, count, step);
#endif
    default:
        return keep_each(marks, count, step);
    }
}

void keep_with_bits_on(word_bits* marks, std::size_t count, std::size_t step)
{
    keep_with_bits_on_by(widest_allowed(keeps_marks_by), marks, count, step);
}

} // namespace find
