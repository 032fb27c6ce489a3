// palconv: converts a file of colour words into an RGB palette file.
#include "file_source.hpp"
#include "formats.hpp"
#include "refusals.hpp"
#include "signatures.hpp"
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

// Looks at the input before the output is touched: the words asked for
// must lie within it, and without --offset it must not be a palette or a
// picture. A read fault is left for the conversion to meet, so that the
// output is opened alike.
result check_words(const command_line& parsed, const run_ends& ends, peeking_source& input)
{
    if (parsed.offset) {
        return check_word_range(platform::bytes_left(ends.input.get()), range_of(parsed));
    }
    // Before the peek, which reads on from it.
    const std::optional<std::uint64_t> size = platform::bytes_left(ends.input.get());
    std::string_view head;
    if (!input.peek(SIGNATURE_HEAD_SIZE, head).done()) {
        return {};
    }
    return check_colour_words(head, size);
}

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
    const command_line parsed = parse_command_line(program_kind::palconv, argc, argv);
    if (parsed.what != command_line::action::run) {
        return answer_without_running(parsed, PALCONV);
    }
    run_ends ends;
    result outcome = open_ends(parsed, ends);
    file_source file(ends.input.get());
    peeking_source input(file);
    word_range_source range(input, range_of(parsed));
    output_sink palette;
    const palette_format format =
        parsed.format ? *parsed.format : palette_format_for_output(ends.output_name);
    if (outcome.done()) {
        outcome = check_words(parsed, ends, input);
    }
    if (outcome.done() && !parsed.format) {
        outcome = check_output_name(ends.output_name, platform::display_name(ends.output_path));
    }
    if (outcome.done()) {
        outcome = palette.open(ends.output, ".palconv-");
    }
    if (outcome.done()) {
        // With --offset, only the words of the range are read.
        byte_source* const words = parsed.offset ? static_cast<byte_source*>(&range) : &input;
        outcome = write_palette(format, ends.output_name, *words, palette);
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
