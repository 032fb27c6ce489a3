// palconv: converts a file of colour words into an RGB palette file.
#include "run.hpp"
#include "conversion.hpp"

#include <istream>

int run_converter(int argc, const arg_char* const* argv);
void print_usage_text(std::FILE* stream);

namespace {

class palconv final : public program {
public:
    [[nodiscard]] std::string_view temporary_prefix() const override { return ".palconv-"; }
    void print_usage(std::FILE* stream) const override { print_usage_text(stream); }

    void print_failure(std::FILE* stream, outcome result, const std::string& input,
                       const std::string& output) const override
    {
        // This program's own spelling, which scripts may match on.
        if (result == outcome::cannot_open_output) {
            print_message(stream, "Cant open \"%s\"\n", output);
            return;
        }
        program::print_failure(stream, result, input, output);
    }

    outcome convert(std::istream& input, std::ostream& output) override
    {
        convert_colour_words(input, output);
        return input.bad() ? outcome::cannot_read_input : outcome::converted;
    }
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
    palconv converter;
    return run_program(converter, argc, argv);
}

int PALCONV_MAIN(int argc, arg_char** argv)
{
    return run_converter(argc, argv);
}
