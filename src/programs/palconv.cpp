// palconv: converts a file of colour words into an RGB palette file.
#include "file_source.hpp"
#include "palconv_run.hpp"
#include "steps.hpp"
#include "within_memory.hpp"

int run_converter(int argc, const arg_char* const* argv);
void print_usage_text(std::FILE* stream);

namespace {

void print_option_lines(std::FILE* stream)
{
    static_cast<void>(
        std::fputs("  -f, --format=NAME  write the palette as NAME, not as the output's name tells\n"
                   "  --offset=N         convert the words from byte N of the input (0x for hex)\n"
                   "  --count=K          convert K words from there, not all to the end\n",
                   stream));
}

constexpr program_texts PALCONV = {
    program_kind::palconv,
    "palconv " PALCONV_VERSION "\n",
    print_usage_text,
    print_option_lines,
};

// The range stays empty without --offset, and then the whole input is converted. With it, range_of
// fills in both numbers: --offset=0x10 --count=4 gives {16, 4}, while --offset=16 alone gives {16,
// no count}, which runs to the end.
palconv_request request_of(const command_line& parsed)
{
    palconv_request request{parsed.format, std::nullopt};
    if (parsed.offset) {
        request.range = range_of(parsed);
    }
    return request;
}

} // namespace

void print_usage_text(std::FILE* stream)
{
    static_cast<void>(std::fputs("  Usage:\n"
                                 "    .exe input.bin output.pal\n",
                                 stream));
    // The %s reads up to a null character, so palette_format_names() must give text that ends in
    // one.
    static_cast<void>(std::fprintf(stream, "    [--format=NAME] before the paths, NAME one of %s\n",
                                   palette_format_names().data()));
    static_cast<void>(std::fputs("\n"
                                 "  palconv " PALCONV_VERSION ": colour words to an RGB palette\n"
                                 "  last update 25.08.10\n",
                                 stream));
}

// The system's side of the run: the files looked up and opened, then the
// run itself, then its message and exit status.
int run_converter(int argc, const arg_char* const* argv)
{
    const command_line parsed = parse_command_line(program_kind::palconv, argc, argv);
    if (parsed.what != command_line::action::run) {
        return answer_without_running(parsed, PALCONV);
    }
    // Declared before the sources and the output below, which keep pointers or references into it,
    // and still needed by exit_status after they are gone.
    run_ends ends;
    result outcome = open_ends(parsed, ends);
    if (outcome.done()) {
        file_source file(ends.input.get());
        peeking_source input(file);
        // No original is passed, since palconv patches no file; finish() then skips its check for
        // a changed one.
        file_end palette(ends, ".palconv-");
        palconv_ends run = {input, platform::bytes_left(ends.input.get()), ends.output_name, palette};
        // The run's result replaces that of open_ends, so a file that could not be opened and a
        // conversion that failed both reach exit_status the same way.
        outcome = within_memory([&] { return run_palconv(request_of(parsed), run); });
    }
    return exit_status(outcome, ends, PALCONV);
}

int PALCONV_MAIN(int argc, arg_char** argv)
{
    return run_converter(argc, argv);
}
