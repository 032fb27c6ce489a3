// palconv: converts a file of colour words into a 256-entry RGB palette file.
#include "palette.hpp"
#include "platform.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

int run_converter(int argc, const arg_char* const* argv);
void print_usage_text();

namespace {

constexpr int EXIT_USAGE = 2;
constexpr int TEMPORARY_NAME_ATTEMPTS = 100;

enum class outcome {
    converted,
    cannot_open_input,
    cannot_read_input,
    same_file,
    cannot_open_output,
    cannot_write_output,
};

bool same_file(const fs::path& input_path, const fs::path& output_path)
{
    std::error_code not_both_there;
    return fs::equivalent(input_path, output_path, not_both_there);
}

// Creates a file of its own beside `output_path`, so that renaming it into
// place never crosses file systems. Returns nullptr with errno set on failure.
std::FILE* create_temporary_beside(const fs::path& output_path, fs::path& temporary_path)
{
    const std::string prefix = ".palconv-" + std::to_string(platform::process_id()) + "-";
    for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
        temporary_path = output_path.parent_path() / (prefix + std::to_string(attempt) + ".tmp");
        std::FILE* file = platform::create_new_file(temporary_path);
        if (file != nullptr || errno != EEXIST) {
            return file;
        }
    }
    return nullptr;
}

// Converts `input` into `file` and closes it. Returns converted,
// cannot_read_input or cannot_write_output; a write error can surface as late
// as the sync or the close, so those are checked too.
outcome write_palette(std::istream& input, std::FILE* file)
{
    bool written = false;
    {
        // A standard stream cannot be made from a FILE*, which is the only
        // thing that can be created exclusively; libstdc++'s stdio_filebuf
        // bridges the two.
        __gnu_cxx::stdio_filebuf<char> buffer(file, std::ios::out | std::ios::binary);
        std::ostream output(&buffer);
        convert_colour_words(input, output);
        written = !output.flush().fail() && platform::sync_file(file);
    }
    const bool closed = std::fclose(file) == 0;
    if (input.bad()) {
        return outcome::cannot_read_input;
    }
    return written && closed ? outcome::converted : outcome::cannot_write_output;
}

// The output path shows either its old content or the whole new palette,
// never anything between: the palette is written to a temporary file that is
// renamed over the output only once it is complete, and removed otherwise.
outcome replace_output(std::istream& input, const fs::path& output_path)
{
    fs::path temporary_path;
    std::FILE* file = create_temporary_beside(output_path, temporary_path);
    if (file == nullptr) {
        return outcome::cannot_open_output;
    }
    platform::remove_on_interrupt(temporary_path);
    outcome result = write_palette(input, file);
    if (result == outcome::converted && !platform::replace_file(temporary_path, output_path)) {
        result = outcome::cannot_open_output;
    }
    if (result != outcome::converted) {
        std::error_code ignored;
        fs::remove(temporary_path, ignored);
    }
    platform::remove_on_interrupt({});
    return result;
}

// A terminal, device or pipe cannot be replaced; writing into it is what the
// user asks for, as with a palette sent to /dev/stdout or down a FIFO.
outcome write_into_device(std::istream& input, const fs::path& output_path)
{
    std::FILE* file = platform::open_for_writing(output_path);
    if (file == nullptr) {
        return outcome::cannot_open_output;
    }
    return write_palette(input, file);
}

outcome convert_file(const fs::path& input_path, const fs::path& output_path)
{
    std::ifstream input(input_path, std::ios::binary);
    if (!input.is_open()) {
        return outcome::cannot_open_input;
    }
    if (same_file(input_path, output_path)) {
        return outcome::same_file;
    }
    if (platform::is_stream_device(output_path)) {
        return write_into_device(input, output_path);
    }
    return replace_output(input, output_path);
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
                      "  palconv " PALCONV_VERSION ": colour words to a 256-entry RGB palette\n"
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
