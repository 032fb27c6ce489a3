#include "run.hpp"

#include "file_buffer.hpp"
#include "sink.hpp"
#include "target.hpp"
#include "signals.hpp"

#include <cstdlib>
#include <filesystem>
#include <istream>

namespace fs = std::filesystem;

namespace {

constexpr int EXIT_USAGE = 2;

outcome from_output(output_status status, outcome produced)
{
    switch (status) {
    case output_status::written:
        return outcome::converted;
    case output_status::cannot_open:
        return outcome::cannot_open_output;
    case output_status::cannot_write:
        return outcome::cannot_write_output;
    case output_status::producer_failed:
        break;
    }
    return produced;
}

outcome convert_between(program& converter, const fs::path& input_path, platform::output_target& output)
{
    const platform::unique_file input_file = platform::open_input(input_path);
    if (!input_file) {
        return outcome::cannot_open_input;
    }
    // Checked again once the input is open, since what was opened is what
    // counts.
    if (platform::same_file(platform::identity_of(input_file.get()), output.identity)) {
        return outcome::same_file;
    }
    if (!converter.accepts(input_file.get())) {
        return outcome::refused_input;
    }
    file_buffer buffer(input_file.get());
    std::istream input(&buffer);
    outcome produced = outcome::converted;
    const producer produce = [&](std::ostream& out) {
        produced = converter.convert(input, out);
        return produced == outcome::converted;
    };
    const output_status status = put_output(output, produce, converter.temporary_prefix());
    return from_output(status, produced);
}

outcome convert_file(program& converter, const fs::path& input_path, platform::output_target& output)
{
    if (output.kind == platform::output_kind::unusable) {
        return outcome::cannot_open_output;
    }
    // Checked before the input is opened, since opening a FIFO waits for its
    // other end.
    if (platform::same_file(platform::identity_of_input(input_path), output.identity)) {
        return outcome::same_file;
    }
    return convert_between(converter, input_path, output);
}

} // namespace

void print_message(std::FILE* stream, const char* format, const std::string& name)
{
    static_cast<void>(std::fprintf(stream, format, name.c_str()));
}

void program::print_failure(std::FILE* stream, outcome result, const std::string& input,
                            const std::string& output) const
{
    switch (result) {
    case outcome::converted:
    case outcome::refused_input:
        break;
    case outcome::cannot_open_input:
        print_message(stream, "Can't open \"%s\"\n", input);
        break;
    case outcome::cannot_read_input:
        print_message(stream, "Can't read \"%s\"\n", input);
        break;
    case outcome::same_file:
        print_message(stream, "Can't use \"%s\" as both input and output\n", output);
        break;
    case outcome::cannot_open_output:
        print_message(stream, "Can't open \"%s\"\n", output);
        break;
    case outcome::cannot_write_output:
        print_message(stream, "Can't write \"%s\"\n", output);
        break;
    }
}

bool program::accepts(platform::native_file /*file*/)
{
    return true;
}

int run_program(program& converter, int argc, const arg_char* const* argv)
{
    if (argc != 3) {
        converter.print_usage(stdout);
        return EXIT_USAGE;
    }
    platform::prepare_signals();
    const fs::path input_path(argv[1]);
    const fs::path output_path(argv[2]);
    platform::output_target output = platform::look_up_output(output_path);
    const outcome result = convert_file(converter, input_path, output);
    if (result == outcome::converted) {
        return EXIT_SUCCESS;
    }
    std::FILE* messages = output.is_standard_output ? stderr : stdout;
    converter.print_failure(messages, result, platform::display_name(input_path),
                            platform::display_name(output_path));
    converter.print_usage(messages);
    return EXIT_FAILURE;
}
