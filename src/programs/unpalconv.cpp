// unpalconv: converts an RGB palette back into colour words.
#include "formats.hpp"
#include "run.hpp"

#include <istream>

namespace {

void print_usage_text(std::FILE* stream)
{
    static_cast<void>(std::fputs("  Usage:\n"
                                 "    unpalconv input.pal output.bin\n",
                                 stream));
    static_cast<void>(std::fprintf(stream, "    [--format=NAME] before the paths, NAME one of %s\n",
                                   palette_format_names().data()));
    static_cast<void>(std::fputs("\n"
                                 "  unpalconv " PALCONV_VERSION ": an RGB palette back to colour words\n",
                                 stream));
}

// Reads the palette's first bytes, which tell its format, and for a raw
// palette whose length is known before anything is written, checks that
// length: a palette refused here changes nothing at all, even in a stream
// output.
result check(conversion_request& request, platform::native_file file, std::istream& input)
{
    request.input_size = platform::bytes_left(file);
    return start_reading_palette(request, input);
}

constexpr program unpalconv = {
    "unpalconv " PALCONV_VERSION "\n",
    ".unpalconv-",
    print_usage_text,
    "Can't open \"%s\"\n",
    check,
    read_palette,
};

} // namespace

int PALCONV_MAIN(int argc, arg_char** argv)
{
    return run_program(unpalconv, argc, argv);
}
