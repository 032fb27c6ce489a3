// Where runs of wanted words start, from where wanted words are: for the
// searches, with the widest vectors this processor has.
#ifndef PALCONV_FIND_WINDOW_HPP
#define PALCONV_FIND_WINDOW_HPP

#include "kernels.hpp"
#include "tops.hpp"

#include <cstddef>

namespace find {

// Keeps each of the marks of `count` groups, at least one, where the mark
// `step` bits on is set too, `step` below 64; past the last group, none is.
void keep_with_bits_on(word_bits* marks, std::size_t count, std::size_t step);

// Whether this build and processor can keep marks by `way`.
bool keeps_marks_by(kernel way);

// The same by `way`, which keeps_marks_by allows.
void keep_with_bits_on_by(kernel way, word_bits* marks, std::size_t count, std::size_t step);

} // namespace find

#endif
