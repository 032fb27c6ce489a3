// GIMP palettes read fast where their lines are as GIMP and palconv write
// them, so that reading one back costs little more than reading the file.
#ifndef PALCONV_CONVERT_FORMATS_GPL_LINES_HPP
#define PALCONV_CONVERT_FORMATS_GPL_LINES_HPP

#include "common.hpp"

namespace formats {

// Takes the entry lines whose numbers are right-aligned in three columns,
// followed by nothing or by a blank and a name, straight from what `lines`
// has buffered, up to the first line that is anything else or is not
// whole there; the general reading takes that one.
result take_aligned_entry_lines(line_reader& lines, word_output& words);

} // namespace formats

#endif
