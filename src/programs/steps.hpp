// The steps palconv and unpalconv both take, as plain functions: what the
// command line asks for, the two ends of a run opened and checked, and the
// one message and exit status a run ends with.
#ifndef PALCONV_PROGRAMS_STEPS_HPP
#define PALCONV_PROGRAMS_STEPS_HPP

#include "arguments.hpp"
#include "files.hpp"
#include "options.hpp"
#include "patch.hpp"
#include "result.hpp"
#include "target.hpp"

#include <cstdio>
#include <string>

// What a program says of itself, for the steps to say it.
struct program_texts {
    // What --version prints, line end included.
    const char* version_line;
    void (*print_usage)(std::FILE* stream);
    // One line for each option, which --help alone prints after the usage
    // text: the usage text itself is kept byte for byte, since scripts
    // match it.
    void (*print_options)(std::FILE* stream);
    // The message for an output that cannot be opened, with %s for its name:
    // each program keeps its own spelling, which scripts may match on.
    const char* cannot_open_output;
};

// The exit status of a command line that asks for no run: --help, --version
// or a usage error, which is named on a line before the usage text.
int answer_without_running(const command_line& parsed, const program_texts& texts);

// The two ends of one run, from the paths given to the input opened.
struct run_ends {
    platform::native_path input_path;
    platform::native_path output_path;
    // The output, looked up before anything is opened, since opening a FIFO
    // waits for its other end.
    platform::output_target output;
    // The output file's name as the system stores it, or empty for
    // standard output, which names nothing: it chooses a format and names
    // a GIMP palette.
    std::string output_name;
    std::string input_name; // as echoed in messages
    std::string into_name;  // the file given with --into, as echoed
    platform::unique_file input;
};

// Looks up both ends of `parsed`, refuses one file as both and an output
// that cannot be used, and opens the input.
result open_ends(const command_line& parsed, run_ends& ends);

// Tells `outcome` in its one message and the usage text, and returns the
// exit status: 0 once the output is in place, 1 for every failure.
// Messages go to standard output, except where the output itself is
// standard output: then to standard error, so that the output carries
// nothing but what was made.
int exit_status(const result& outcome, const run_ends& ends, const program_texts& texts);

// The words' place that --offset and --count give.
word_range range_of(const command_line& parsed);

#endif
