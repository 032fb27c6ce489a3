// unpalconv: converts an RGB palette back into colour words.
#include "file_source.hpp"
#include "formats.hpp"
#include "sink.hpp"
#include "steps.hpp"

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

constexpr program_texts UNPALCONV = {
    "unpalconv " PALCONV_VERSION "\n",
    print_usage_text,
    "Can't open \"%s\"\n",
};

} // namespace

int PALCONV_MAIN(int argc, arg_char** argv)
{
    const command_line parsed = parse_command_line(argc, argv);
    if (parsed.what != command_line::action::run) {
        return answer_without_running(parsed, UNPALCONV);
    }
    run_ends ends;
    result outcome = open_ends(parsed, ends);
    file_source file(ends.input.get());
    peeking_source palette(file);
    palette_reader reader;
    output_sink words;
    // The palette's first bytes tell its format, and a raw palette's
    // length, where known before anything is written, is checked: a palette
    // refused there changes nothing at all, even in a stream output.
    if (outcome.done()) {
        outcome =
            reader.start(parsed.format, ends.input_name, palette, platform::bytes_left(ends.input.get()));
    }
    if (outcome.done()) {
        outcome = words.open(ends.output, ".unpalconv-");
    }
    if (outcome.done()) {
        outcome = reader.finish(words);
    }
    if (outcome.done()) {
        outcome = words.finish();
    }
    return exit_status(outcome, ends, UNPALCONV);
}
