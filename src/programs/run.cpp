/*
 * Takes one program from its command line to its exit status. run_program answers help, version
 * and a bad line at once; for a run it looks up the output, fills a conversion_request and passes
 * both to convert_file. That opens the input, lets the program check it, converts it through an
 * output_sink and finishes, returning at the first step that is not done. The result comes back
 * up, where print_failure words it and the usage text follows. What differs between programs comes
 * in through the texts and function pointers of `program`.
 */
#include "run.hpp"

#include "file_buffer.hpp"
#include "options.hpp"
#include "signals.hpp"
#include "sink.hpp"
#include "target.hpp"

#include <cstdlib>
#include <filesystem>
#include <istream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int EXIT_USAGE = 2;

// An `error` of 0 means that no system error goes with the failure; only a failed opening of the
// input passes one.
result failed(result::outcome what, int error = 0)
{
    return result::failed(what, error);
}

// The run from the looked-up output to the output in place, each step
// taken only if the one before it was done.
result convert_file(const program& program, conversion_request& request, const fs::path& input_path,
                    const platform::output_target& output)
{
    // Before the input is opened, since opening a FIFO waits for its other
    // end; and again once it is open, since what was opened is what counts.
    const platform::input_name input_name = platform::look_up_input(input_path);
    if (platform::same_file(input_name.identity, output.identity)) {
        return failed(result::outcome::same_file);
    }
    // Asked before the input is opened, so that a run with nowhere to write does not wait on a
    // FIFO.
    if (output.kind == platform::output_kind::unusable) {
        return failed(result::outcome::cannot_open_output);
    }
    const platform::unique_file input_file = platform::open_input(input_name);
    if (!input_file) {
        // The system's error is read straight after the failed opening, before another call can
        // replace it.
        return failed(result::outcome::cannot_open_input, platform::last_error());
    }
    if (platform::same_file(platform::identity_of(input_file.get()), output.identity)) {
        return failed(result::outcome::same_file);
    }
    // The buffer reads through a handle that input_file still owns, so the declarations must keep
    // this order: the stream goes first, then the buffer, then the file.
    file_buffer buffer(input_file.get());
    std::istream input(&buffer);
    if (program.check != nullptr) {
        if (result checked = program.check(request, input_file.get(), input); !checked.done()) {
            return checked;
        }
    }
    output_sink sink(output, program.temporary_prefix);
    if (!sink.opened().done()) {
        return sink.opened();
    }
    if (result converted = program.convert(request, input, sink.stream()); !converted.done()) {
        return converted;
    }
    // Reached only after a conversion that is done; its result is the run's, so a fault found
    // while finishing still makes the run fail.
    return sink.finish();
}

// `format` must hold exactly one %s. The name is passed as an argument, so a percent sign in a
// file name is printed as it stands.
void print_message(std::FILE* stream, const char* format, const std::string& name)
{
    // A failure to print it has nowhere further to be reported.
    static_cast<void>(std::fprintf(stream, format, name.c_str()));
}

void print_failure(std::FILE* stream, const program& program, const result& failure, const fs::path& input,
                   const fs::path& output)
{
    const std::string input_name = platform::display_name(input);
    const std::string output_name = platform::display_name(output);
    switch (failure.what) {
    case result::outcome::done:
        break;
    case result::outcome::cannot_open_input:
        print_message(stream, "Can't open \"%s\"\n", input_name);
        break;
    case result::outcome::cannot_read_input:
        print_message(stream, "Can't read \"%s\"\n", input_name);
        break;
    case result::outcome::refused_input:
        // The detail continues a sentence that the quoted name begins, so it starts with a verb
        // and carries no name of its own.
        static_cast<void>(std::fprintf(stream, "\"%s\" %s\n", input_name.c_str(), failure.detail.c_str()));
        break;
    case result::outcome::same_file:
        print_message(stream, "Can't use \"%s\" as both input and output\n", output_name);
        break;
    case result::outcome::cannot_open_output:
        print_message(stream, program.cannot_open_output, output_name);
        break;
    case result::outcome::cannot_write_output:
        print_message(stream, "Can't write \"%s\"\n", output_name);
        break;
    }
}

} // namespace

int run_program(const program& program, int argc, const arg_char* const* argv)
{
    const command_line parsed = parse_command_line(argc, argv);
    switch (parsed.what) {
    case command_line::action::help:
        program.print_usage(stdout);
        return EXIT_SUCCESS;
    case command_line::action::version:
        static_cast<void>(std::fputs(program.version_line, stdout));
        return EXIT_SUCCESS;
    case command_line::action::usage_error:
        program.print_usage(stdout);
        return EXIT_USAGE;
    case command_line::action::run:
        break;
    }
    platform::prepare_signals();
    const fs::path input_path(parsed.first);
    const fs::path output_path(parsed.second);
    // Looked up once and handed on, so that both comparisons with the input and the sink work from
    // the same target.
    const platform::output_target output = platform::look_up_output(output_path);
    conversion_request request;
    request.format = parsed.format;
    request.input_name = platform::display_name(input_path);
    request.output_name = output.is_standard_output ? std::string() : platform::display_name(output_path);
    const result outcome = convert_file(program, request, input_path, output);
    if (outcome.done()) {
        return EXIT_SUCCESS;
    }
    std::FILE* messages = output.is_standard_output ? stderr : stdout;
    // Given the paths rather than the request's names, since the request's output name is empty
    // for standard output.
    print_failure(messages, program, outcome, input_path, output_path);
    program.print_usage(messages);
    return EXIT_FAILURE;
}
