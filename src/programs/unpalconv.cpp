// unpalconv: converts an RGB palette back into colour words.
#include "formats.hpp"
#include "run.hpp"

#include <istream>
#include <memory>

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
// palette whose size is known, checks that size: a palette refused here
// changes nothing at all, even in a stream output.
result prepare(const run_request& request, std::istream& input, conversion& then)
{
    auto reader = std::make_shared<palette_reader>();
    if (result started = reader->start(request.format, request.input_name, input, request.input_size);
        !started.done()) {
        return started;
    }
    then = [reader](std::ostream& output) { return reader->finish(output); };
    return {};
}

constexpr program unpalconv = {
    "unpalconv " PALCONV_VERSION "\n", ".unpalconv-", print_usage_text, "Can't open \"%s\"\n", prepare,
};

} // namespace

int PALCONV_MAIN(int argc, arg_char** argv)
{
    return run_program(unpalconv, argc, argv);
}
