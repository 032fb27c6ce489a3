// palconv: converts a file of colour words into an RGB palette file.
#include "file_source.hpp"
#include "formats.hpp"
#include "sink.hpp"
#include "steps.hpp"

int run_converter(int argc, const arg_char* const* argv);
void print_usage_text(std::FILE* stream);

namespace {

constexpr program_texts PALCONV = {
    "palconv " PALCONV_VERSION "\n",
    print_usage_text,
    "Cant open \"%s\"\n",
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
    const command_line parsed = parse_command_line(argc, argv);
    if (parsed.what != command_line::action::run) {
        return answer_without_running(parsed, PALCONV);
    }
    run_ends ends;
    result outcome = open_ends(parsed, ends);
    file_source words(ends.input.get());
    output_sink palette;
    const palette_format format =
        parsed.format ? *parsed.format : palette_format_for_output(ends.output_name);
    if (outcome.done()) {
        outcome = palette.open(ends.output, ".palconv-");
    }
    if (outcome.done()) {
        outcome = write_palette(format, ends.output_name, words, palette);
    }
    if (outcome.done()) {
        outcome = palette.finish();
    }
    return exit_status(outcome, ends, PALCONV);
}

int PALCONV_MAIN(int argc, arg_char** argv)
{
    return run_converter(argc, argv);
}
