// What palconv and unpalconv do alike: two paths in, one file converted
// into the other, every failure told in one message and the exit status.
#ifndef PALCONV_PROGRAMS_RUN_HPP
#define PALCONV_PROGRAMS_RUN_HPP

#include "arguments.hpp"
#include "files.hpp"

#include <cstdio>
#include <iosfwd>
#include <string>
#include <string_view>

enum class outcome {
    converted,
    cannot_open_input,
    cannot_read_input,
    refused_input, // the program found the input unfit; it says why
    same_file,
    cannot_open_output,
    cannot_write_output,
};

// Prints one failure message, "TEXT" with `name` in place of its %s. A
// failure to print it has nowhere further to be reported.
void print_message(std::FILE* stream, const char* format, const std::string& name);

// One program's own part of a run.
class program {
public:
    program() = default;
    program(const program&) = delete;
    program& operator=(const program&) = delete;
    virtual ~program() = default;

    // The start of the names of the program's files beside the output.
    [[nodiscard]] virtual std::string_view temporary_prefix() const = 0;
    virtual void print_usage(std::FILE* stream) const = 0;
    // Prints the message for `result`, which is not converted. The names are
    // the paths as given, ready to echo.
    virtual void print_failure(std::FILE* stream, outcome result, const std::string& input,
                               const std::string& output) const;

    // Whether the input, open as `file` and not yet read, can be taken at
    // all; asked before the output is touched.
    virtual bool accepts(platform::native_file file);
    // Converts `input` into `output`. Returns converted, cannot_read_input or
    // refused_input; a write error is seen on `output`.
    virtual outcome convert(std::istream& input, std::ostream& output) = 0;
};

// Runs `converter` on the command line and returns the exit status: 0 once
// the output is in place, 2 for a wrong number of arguments, 1 for every
// other failure. Messages go to standard output, followed by the usage
// text, except where the output itself is standard output: then to
// standard error, so that the output carries nothing but what was made.
int run_program(program& converter, int argc, const arg_char* const* argv);

#endif
