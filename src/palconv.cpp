// palconv: converts a file of colour words into an RGB palette file.
#include "file_buffer.hpp"
#include "output.hpp"
#include "platform.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <istream>
#include <string>

namespace fs = std::filesystem;

int run_converter(int argc, const arg_char* const* argv);
void print_usage_text();

namespace {

constexpr int EXIT_USAGE = 2;

outcome convert_from(const fs::path& input_path, const platform::output_node& output,
                     const fs::path& output_path)
{
    const platform::native_file input_file = platform::open_for_reading(input_path);
    if (input_file == platform::NO_FILE) {
        return outcome::cannot_open_input;
    }
    outcome result = outcome::same_file;
    // Checked again once the input is open, since what was opened is what
    // counts.
    if (!platform::same_file(platform::identity_of(input_file), output.identity)) {
        file_buffer buffer(input_file);
        std::istream input(&buffer);
        result = put_palette(input, output, output_path);
    }
    // Nothing was written to the input, so its close has nothing to report.
    platform::close_file(input_file);
    return result;
}

outcome convert_file(const fs::path& input_path, const fs::path& output_path)
{
    const platform::output_node output = platform::look_up_output(output_path);
    outcome result = outcome::same_file;
    // Checked before the input is opened, since opening a FIFO waits for its
    // other end.
    if (!platform::same_file(platform::identity_of(input_path), output.identity)) {
        result = convert_from(input_path, output, output_path);
    }
    release_output(output);
    return result;
}

void print_failure(outcome result, const fs::path& input_path, const fs::path& output_path)
{
    const std::string input_name = platform::display_name(input_path);
    const std::string output_name = platform::display_name(output_path);
    switch (result) {
    case outcome::converted:
        break;
    case outcome::cannot_open_input:
        std::printf("Can't open \"%s\"\n", input_name.c_str());
        break;
    case outcome::cannot_read_input:
        std::printf("Can't read \"%s\"\n", input_name.c_str());
        break;
    case outcome::same_file:
        std::printf("Can't use \"%s\" as both input and output\n", output_name.c_str());
        break;
    case outcome::cannot_open_output:
        std::printf("Cant open \"%s\"\n", output_name.c_str());
        break;
    case outcome::cannot_write_output:
        std::printf("Can't write \"%s\"\n", output_name.c_str());
        break;
    }
}

} // namespace

void print_usage_text()
{
    std::printf("%s", "  Usage:\n"
                      "    .exe input.bin output.pal\n"
                      "\n"
                      "  palconv " PALCONV_VERSION ": colour words to an RGB palette\n"
                      "  last update 25.08.10\n");
}

// Returns the exit status: 0 once the palette is in place, 2 for a wrong
// number of arguments, 1 for every other failure.
int run_converter(int argc, const arg_char* const* argv)
{
    if (argc != 3) {
        print_usage_text();
        return EXIT_USAGE;
    }
    platform::prepare_signals();
    const fs::path input_path(argv[1]);
    const fs::path output_path(argv[2]);
    const outcome result = convert_file(input_path, output_path);
    if (result == outcome::converted) {
        return EXIT_SUCCESS;
    }
    print_failure(result, input_path, output_path);
    print_usage_text();
    return EXIT_FAILURE;
}

int PALCONV_MAIN(int argc, arg_char** argv)
{
    return run_converter(argc, argv);
}
