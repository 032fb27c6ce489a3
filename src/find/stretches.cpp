#include "stretches.hpp"

#include "stretches_avx.hpp"

#include <algorithm>

namespace find {

namespace {

// By doubling, as bits of one row from group to group, the next group's
// lowest bits shifted in: a start is where none of the words 0-8 bytes on
// breaks, so that the FEWEST_WORDS words 0-10 bytes on are alike; a word
// is of a long stretch where one starts 0-10 bytes back. The kernels in
// stretches_avx.cpp take the same steps.
static_assert(FEWEST_WORDS == 6);

// `breaks` of a group and `next` of the next.
word_bits starts_of(word_bits breaks, word_bits next)
{
    const word_bits pairs = breaks | breaks >> 2U | next << 62U; // 0-2 bytes on
    const word_bits next_pairs = next | next >> 2U;
    const word_bits fours = pairs | pairs >> 4U | next_pairs << 60U; // 0-6 bytes on
    return ~(fours | breaks >> 8U | next << 56U);
}

// `starts` of a group and `last` of the group before.
word_bits long_words_of(word_bits starts, word_bits last)
{
    const word_bits twos = starts | starts << 2U | last >> 62U; // 0-2 bytes back
    const word_bits last_twos = last | last << 2U;
    const word_bits sixes = twos | twos << 4U | last_twos >> 60U; // 0-6 bytes back
    return sixes | twos << 8U | last_twos >> 56U;
}

} // namespace

void mark_stretch_group(const word_bits* breaks, std::size_t group, const stretch_marks& marks)
{
    const word_bits starts = starts_of(breaks[group], breaks[group + 1]);
    const word_bits words = long_words_of(starts, marks.starts[group]);
    marks.starts[group + 1] = starts;
    marks.long_words[group + 1] = words;
    marks.goes_on[group + 1] = words & ~breaks[group];
    marks.live[group / BITS] |= word_bits{words != 0 ? 1U : 0U} << (group % BITS);
}

bool marks_stretches_by(kernel way)
{
    const vector_support here = processor_vectors();
    switch (way) {
    case kernel::portable:
        return true;
    case kernel::sse:
        return false; // two groups at a time gain little on the portable loop
    case kernel::avx2:
        return here.avx2;
    case kernel::avx512:
        return here.avx512bw;
    }
    return false;
}

void mark_stretches_by(kernel way, const word_bits* breaks, std::size_t groups, const stretch_marks& marks)
{
    std::fill_n(marks.live, (groups + BITS - 1) / BITS, word_bits{0});
    std::size_t marked = 0; // by the kernel, from the first group
    switch (way) {
#ifdef PALCONV_FIND_X86_KERNELS
    case kernel::avx2:
        marked = mark_stretches_avx2(breaks, groups, marks);
        break;
    case kernel::avx512:
        marked = mark_stretches_avx512(breaks, groups, marks);
        break;
#endif
    default:
        break;
    }
    for (std::size_t k = marked; k < groups; ++k) {
        mark_stretch_group(breaks, k, marks);
    }
}

void mark_stretches(const word_bits* breaks, std::size_t groups, const stretch_marks& marks)
{
    mark_stretches_by(widest_allowed(marks_stretches_by), breaks, groups, marks);
}

} // namespace find
