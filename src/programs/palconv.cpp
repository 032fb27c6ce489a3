// palconv: converts a file of colour words into an RGB palette file.
#include "formats.hpp"
#include "run.hpp"

int run_converter(int argc, const arg_char* const* argv);
void print_usage_text(std::FILE* stream);

namespace {

constexpr program palconv = {
    "palconv " PALCONV_VERSION "\n",
    ".palconv-",
    print_usage_text,
    "Cant open \"%s\"\n",
    nullptr,
    write_palette,
};

} // namespace

void print_usage_text(std::FILE* stream)
{
    static_cast<void>(std::fputs("  Usage:\n"
                                 "    .exe input.bin output.pal\n",
                                 stream));
    static_cast<void>(std::fprintf(stream, "    [--format=NAME] before the paths, NAME one of %s\n",
                                   palette_format_names().data()));
    static_cast<void>(std::fputs("\n"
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
