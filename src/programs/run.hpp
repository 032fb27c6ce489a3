// What palconv and unpalconv do alike: two paths in, one file converted
// into the other, every failure told in one message and the exit status.
#ifndef PALCONV_PROGRAMS_RUN_HPP
#define PALCONV_PROGRAMS_RUN_HPP

#include "arguments.hpp"
#include "files.hpp"
#include "formats.hpp"
#include "result.hpp"

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// One program's own part of a run.
struct program {
    // What --version prints, line end included.
    const char* version_line;
    // The start of the names of the program's files beside the output.
    std::string_view temporary_prefix;
    void (*print_usage)(std::FILE* stream);
    // The message for an output that cannot be opened, with %s for its name:
    // each program keeps its own spelling, which scripts may match on.
    const char* cannot_open_output;
    // Looks at the open input, by its file or its first bytes, before the
    // output is touched, and may refuse it; null where any input is taken.
    result (*check)(conversion_request& request, platform::native_file file, std::istream& input);
    // Converts `input` into `output`; a write error is left for the output
    // to report.
    result (*convert)(conversion_request& request, std::istream& input, std::ostream& output);
};

// Runs `program` on the command line and returns the exit status: 0 once
// the output is in place, and after --help or --version; 2 for a command
// line that is not one (see options.hpp); 1 for every other failure.
// Messages go to standard output, followed by the usage text, except where
// the output itself is standard output: then to standard error, so that
// the output carries nothing but what was made.
int run_program(const program& program, int argc, const arg_char* const* argv);

#endif
