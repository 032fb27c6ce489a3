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
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// What one run converts, as its command line gives it.
struct run_request {
    // The --format given, if one was.
    std::optional<palette_format> format;
    // The paths as they are echoed; the output's is empty where it is
    // standard output.
    std::string input_name;
    std::string output_name;
    // The bytes the input holds, where that is known before reading.
    std::optional<std::uint64_t> input_size;
};

// The rest of a run once its input has been taken: writes the output.
using conversion = std::function<result(std::ostream& output)>;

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
    // Takes the open `input` for `request`, reading no more than its first
    // bytes, before the output is touched: refuses it, or sets `then` to
    // its conversion. A write error is left for the output to report.
    result (*prepare)(const run_request& request, std::istream& input, conversion& then);
};

// Runs `program` on the command line and returns the exit status: 0 once
// the output is in place, and after --help or --version; 2 for a command
// line that is not one (see options.hpp); 1 for every other failure.
// Messages go to standard output, followed by the usage text, except where
// the output itself is standard output: then to standard error, so that
// the output carries nothing but what was made.
int run_program(const program& program, int argc, const arg_char* const* argv);

#endif
