// The stretches that the scan's filter hands on, marked from a block's
// breaks (see tops.hpp): where FEWEST_WORDS words of one bits 12-15 start,
// the words of the stretches that hold them, and those that go on. Each
// group's marks are of its breaks and the next group's and of the group
// before's starts alone, so they are made eight groups at a time with
// AVX-512 and four with AVX2 where the processor has them, and by a
// portable loop everywhere, which the tests hold to the same bits.
#ifndef PALCONV_FIND_STRETCHES_HPP
#define PALCONV_FIND_STRETCHES_HPP

#include "kernels.hpp"
#include "scan.hpp"
#include "tops.hpp"

#include <cstddef>

namespace find {

// Where mark_stretches puts the marks of group k: at k + 1, so that the
// group before the block, whose starts the caller puts at starts[0], is
// at 0.
struct stretch_marks {
    word_bits* starts;     // where FEWEST_WORDS words of one bits 12-15 start
    word_bits* long_words; // the words of the stretches that hold such starts
    word_bits* goes_on;    // those of long_words whose stretch goes on to the next word
    // Bit k % 64 of live[k / 64]: whether group k has any of long_words.
    word_bits* live;
};

// Marks groups 0 to `groups - 1` from breaks[0] to breaks[groups] and
// starts[0]; live holds (groups + 63) / 64 words, all of them set here.
void mark_stretches(const word_bits* breaks, std::size_t groups, const stretch_marks& marks);

// Whether this build and processor can mark stretches by `way`.
bool marks_stretches_by(kernel way);

// The same by `way`, which marks_stretches_by allows.
void mark_stretches_by(kernel way, const word_bits* breaks, std::size_t groups, const stretch_marks& marks);

// Marks group `group` alone, as mark_stretches does, once the starts of
// the group before are marked; its word of live keeps its other bits.
void mark_stretch_group(const word_bits* breaks, std::size_t group, const stretch_marks& marks);

} // namespace find

#endif
