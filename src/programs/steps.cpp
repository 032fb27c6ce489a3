#include "steps.hpp"

#include "signals.hpp"

#include <cstdlib>

namespace {

constexpr int EXIT_USAGE = 2;

result failed(result::outcome what)
{
    return result::failed(what);
}

void print_message(std::FILE* stream, const char* format, const std::string& name)
{
    // A failure to print it has nowhere further to be reported.
    static_cast<void>(std::fprintf(stream, format, name.c_str()));
}

void print_failure(std::FILE* stream, const result& failure, const run_ends& ends, const program_texts& texts)
{
    const std::string output_name = platform::display_name(ends.output_path);
    switch (failure.what) {
    case result::outcome::done:
        break;
    case result::outcome::cannot_open_input:
        print_message(stream, "Can't open \"%s\"\n", ends.input_name);
        break;
    case result::outcome::cannot_read_input:
        print_message(stream, "Can't read \"%s\"\n", ends.input_name);
        break;
    case result::outcome::refused_input:
        static_cast<void>(
            std::fprintf(stream, "\"%s\" %s\n", ends.input_name.c_str(), failure.detail.c_str()));
        break;
    case result::outcome::same_file:
        print_message(stream, "Can't use \"%s\" as both input and output\n", output_name);
        break;
    case result::outcome::cannot_open_output:
        print_message(stream, texts.cannot_open_output, output_name);
        break;
    case result::outcome::cannot_write_output:
        print_message(stream, "Can't write \"%s\"\n", output_name);
        break;
    case result::outcome::refused_output:
        static_cast<void>(std::fprintf(stream, "%s\n", failure.detail.c_str()));
        break;
    case result::outcome::cannot_open_into:
        print_message(stream, "Can't open \"%s\"\n", ends.into_name);
        break;
    case result::outcome::cannot_read_into:
        print_message(stream, "Can't read \"%s\"\n", ends.into_name);
        break;
    case result::outcome::refused_into:
        static_cast<void>(
            std::fprintf(stream, "\"%s\" %s\n", ends.into_name.c_str(), failure.detail.c_str()));
        break;
    }
}

} // namespace

int answer_without_running(const command_line& parsed, const program_texts& texts)
{
    switch (parsed.what) {
    case command_line::action::help:
        texts.print_usage(stdout);
        texts.print_options(stdout);
        return EXIT_SUCCESS;
    case command_line::action::version:
        static_cast<void>(std::fputs(texts.version_line, stdout));
        return EXIT_SUCCESS;
    case command_line::action::usage_error:
    case command_line::action::run:
        break;
    }
    if (!parsed.message.empty()) {
        static_cast<void>(std::fprintf(stdout, "%s\n", parsed.message.c_str()));
    }
    texts.print_usage(stdout);
    return EXIT_USAGE;
}

result open_ends(const command_line& parsed, run_ends& ends)
{
    platform::prepare_signals();
    ends.input_path = parsed.first;
    ends.output_path = parsed.second;
    ends.input_name = platform::display_name(ends.input_path);
    ends.output = platform::look_up_output(ends.output_path);
    if (!ends.output.is_standard_output) {
        ends.output_name = platform::stored_file_name(ends.output_path);
    }
    // Before the input is opened, since opening a FIFO waits for its other
    // end; and again once it is open, since what was opened is what counts.
    const platform::input_name input_name = platform::look_up_input(ends.input_path);
    if (platform::same_file(input_name.identity, ends.output.identity)) {
        return failed(result::outcome::same_file);
    }
    if (ends.output.kind == platform::output_kind::unusable) {
        return failed(result::outcome::cannot_open_output);
    }
    ends.input = platform::open_input(input_name);
    if (!ends.input) {
        return failed(result::outcome::cannot_open_input);
    }
    if (platform::same_file(platform::identity_of(ends.input.get()), ends.output.identity)) {
        return failed(result::outcome::same_file);
    }
    return {};
}

word_range range_of(const command_line& parsed)
{
    return {parsed.offset.value_or(0), parsed.count};
}

int exit_status(const result& outcome, const run_ends& ends, const program_texts& texts)
{
    if (outcome.done()) {
        return EXIT_SUCCESS;
    }
    std::FILE* messages = ends.output.is_standard_output ? stderr : stdout;
    print_failure(messages, outcome, ends, texts);
    texts.print_usage(messages);
    return EXIT_FAILURE;
}
