// Standard output as palfind writes its results to it: where it is, and
// whether it is a terminal that draws 24-bit colour.
#ifndef PALCONV_PLATFORM_TERMINAL_HPP
#define PALCONV_PLATFORM_TERMINAL_HPP

#include "files.hpp"

namespace platform {

native_file standard_output_file();

// Whether standard output is a terminal that draws colour escapes: on
// POSIX any terminal; on Windows a console where virtual terminal
// processing is on, or can be turned on, which this does.
bool colour_terminal_output();

} // namespace platform

#endif
