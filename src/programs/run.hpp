// What palconv and unpalconv do alike: two paths in, one file converted
// into the other, every failure told in one message and the exit status.
#ifndef PALCONV_PROGRAMS_RUN_HPP
#define PALCONV_PROGRAMS_RUN_HPP

#include "arguments.hpp"
#include "files.hpp"
#include "result.hpp"

#include <cstdio>
#include <iosfwd>
#include <string_view>

// One program's own part of a run.
struct program {
    // The start of the names of the program's files beside the output.
    std::string_view temporary_prefix;
    void (*print_usage)(std::FILE* stream);
    // The message for an output that cannot be opened, with %s for its name:
    // each program keeps its own spelling, which scripts may match on.
    const char* cannot_open_output;
    // Whether the input, open as `file` and not yet read, can be taken at
    // all; asked before the output is touched. May be null: any input is.
    result (*check)(platform::native_file file);
    // Converts `input` into `output`; a write error is left for the output
    // to report.
    result (*convert)(std::istream& input, std::ostream& output);
};

// Runs `program` on the command line and returns the exit status: 0 once
// the output is in place, 2 for a wrong number of arguments, 1 for every
// other failure. Messages go to standard output, followed by the usage
// text, except where the output itself is standard output: then to
// standard error, so that the output carries nothing but what was made.
int run_program(const program& program, int argc, const arg_char* const* argv);

#endif
