// The system's side of a run, which palconv and unpalconv share: what the
// command line asks for, the ends of a run looked up and opened, the output
// as a new file or a stream, and the one message and exit status a run ends
// with. The run itself is src/run/'s, the same as the page's.
#ifndef PALCONV_PROGRAMS_STEPS_HPP
#define PALCONV_PROGRAMS_STEPS_HPP

#include "arguments.hpp"
#include "file_source.hpp"
#include "files.hpp"
#include "messages.hpp"
#include "options.hpp"
#include "output_end.hpp"
#include "patch.hpp"
#include "result.hpp"
#include "sink.hpp"
#include "target.hpp"

#include <cstdio>
#include <optional>
#include <string>

// What a program says of itself, for the steps to say it.
struct program_texts {
    program_kind program;
    // What --version prints, line end included.
    const char* version_line;
    void (*print_usage)(std::FILE* stream);
    // One line for each option, which --help alone prints after the usage
    // text: the usage text itself is kept byte for byte, since scripts
    // match it.
    void (*print_options)(std::FILE* stream);
};

// The exit status of a command line that asks for no run: --help, --version
// or a usage error, which is named on a line before the usage text.
int answer_without_running(const command_line& parsed, const program_texts& texts);

// The ends of one run, from the paths given to the input opened.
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
    // The file given with --into, once open, and what it was then.
    platform::unique_file into;
    platform::file_state into_state;
    std::optional<std::uint64_t> into_size;
};

// Looks up both ends of `parsed`, refuses one file as both and an output
// that cannot be used, and opens the input.
result open_ends(const command_line& parsed, run_ends& ends);

// Opens the file that --into names, refusing one that is the output where
// the output is written as the file is read: a stream, or a descriptor
// such as /dev/stdout appending to it, which would read back its own
// output, or wait on itself. Only a new file may take the place of the
// file patched into.
result open_into(const platform::native_path& path, run_ends& ends);

// The output of a run on the system: a new file that takes the old one's
// place when finished, or the stream the output names. Where words are
// patched into a file, read through `original`, the new file takes no
// place if that file changed while it was read, and the file is closed
// first, since it may be the very file, which Windows will not replace
// while it is open.
class file_end final : public output_end {
public:
    file_end(run_ends& ends, const char* temporary_prefix, const file_source* original = nullptr)
        : ends_(ends), prefix_(temporary_prefix), original_(original)
    {
    }
    result open() override { return sink_.open(ends_.output, prefix_); }
    byte_sink& sink() override { return sink_; }
    result finish() override;

private:
    run_ends& ends_;
    const char* prefix_;
    const file_source* original_;
    output_sink sink_;
};

// Tells `outcome` in its one message and the usage text, and returns the
// exit status: 0 once the output is in place, 1 for every failure.
// Messages go to standard output, except where the output itself is
// standard output: then to standard error, so that the output carries
// nothing but what was made.
int exit_status(const result& outcome, const run_ends& ends, const program_texts& texts);

// The words' place that --offset and --count give.
word_range range_of(const command_line& parsed);

#endif
