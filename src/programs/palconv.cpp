// palconv: converts a file of colour words into an RGB palette file.
#include "conversion.hpp"
#include "run.hpp"

#include <istream>

int run_converter(int argc, const arg_char* const* argv);
void print_usage_text(std::FILE* stream);

namespace {

result convert(std::istream& input, std::ostream& output)
{
    convert_colour_words(input, output);
    return input.bad() ? result::failed(result::outcome::cannot_read_input) : result{};
}

constexpr program palconv = {
    ".palconv-", print_usage_text, "Cant open \"%s\"\n", nullptr, convert,
};

} // namespace

void print_usage_text(std::FILE* stream)
{
    static_cast<void>(std::fputs("  Usage:\n"
                                 "    .exe input.bin output.pal\n"
                                 "\n"
                                 "  palconv " PALCONV_VERSION ": colour words to an RGB palette\n"
                                 "  last update 25.08.10\n",
                                 stream));
}

int run_converter(int argc, const arg_char* const* argv)
{
    return run_program(palconv, argc, argv);
}

int PALCONV_MAIN(int argc, arg_char** argv)
{
    return run_converter(argc, argv);
}
