// palfind: where colour words lie in a file, where known colours are
// stored in it, and its words shown. The run is find::run_find's; this is
// the system's side of it: the files, standard output and the messages.
#include "file_source.hpp"
#include "find.hpp"
#include "formats/png_decoder.hpp"
#include "messages.hpp"
#include "palfind_options.hpp"
#include "printing.hpp"
#include "terminal.hpp"
#include "within_memory.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// grep's statuses: something found, nothing found, and trouble.
constexpr int EXIT_FOUND = 0;
constexpr int EXIT_NOT_FOUND = 1;
constexpr int EXIT_TROUBLE = 2;

// Takes the stream because --help prints this to standard output as the answer asked for, while a
// usage error prints it to standard error.
void print_usage_text(std::FILE* stream)
{
    static_cast<void>(std::fputs("  Usage:\n"
                                 "    palfind FILE\n"
                                 "    palfind --show [--offset=N] [--count=K] FILE\n"
                                 "    palfind --palette=PALETTE [--format=NAME] FILE\n"
                                 "    [--lines=K] [--colour=auto|always|never] before FILE\n",
                                 stream));
    static_cast<void>(std::fprintf(stream, "    NAME one of %s\n", palette_format_names().data()));
    static_cast<void>(std::fputs("\n"
                                 "  palfind " PALCONV_VERSION ": where colour words lie in a file\n",
                                 stream));
}

// main comes here only when the action is not run, so that case merely completes the switch. A
// usage error shares its status, 2, with a run that failed, which leaves 1 to mean that nothing
// was found.
int answer_without_running(const find_command_line& parsed)
{
    switch (parsed.what) {
    case find_command_line::action::help:
        print_usage_text(stdout);
        return EXIT_FOUND;
    case find_command_line::action::version:
        static_cast<void>(std::fputs("palfind " PALCONV_VERSION "\n", stdout));
        return EXIT_FOUND;
    case find_command_line::action::usage_error:
    case find_command_line::action::run:
        break;
    }
    static_cast<void>(std::fprintf(stderr, "%s\n", parsed.message.c_str()));
    print_usage_text(stderr);
    return EXIT_TROUBLE;
}

// Standard output as the run's sink for its lines.
class standard_output final : public byte_sink {
public:
    // A write that fails becomes a fault of the output, so that the message blames standard output
    // and not the file being searched.
    result write(const std::uint8_t* bytes, std::size_t count) override
    {
        return platform::write_all(platform::standard_output_file(), reinterpret_cast<const char*>(bytes),
                                   count)
                   ? result{}
                   : result::failed(result::fault::cannot_write, result::file::output);
    }
};

// The one message of a run that did not end, naming the file it was about.
int tell_failure(const result& outcome, const run_names& names)
{
    platform::write_message(stderr, failure_message(outcome, names, program_kind::palfind) + '\n');
    return EXIT_TROUBLE;
}

// Decides once, before the run, whether lines are coloured. With always the answer is true even if
// the terminal call fails, as when the output goes to a pipe.
bool colour_wanted(find_command_line::colouring colour)
{
    switch (colour) {
    case find_command_line::colouring::always:
        static_cast<void>(platform::colour_terminal_output()); // turns a console's colour on where it can
        return true;
    case find_command_line::colouring::never:
        return false;
    case find_command_line::colouring::automatic:
        break;
    }
    const char* no_colour = std::getenv("NO_COLOR");
    // An empty NO_COLOR counts as unset. With NO_COLOR=1 the test stops at the left side, so the
    // terminal's settings are not touched at all.
    return (no_colour == nullptr || *no_colour == '\0') && platform::colour_terminal_output();
}

// Gives an empty handle where the file cannot be opened; the callers test for it and tell the
// failure, since only they know which file it was.
platform::unique_file open_named(const platform::native_path& path)
{
    return platform::open_input(platform::look_up_input(path));
}

} // namespace

int PALCONV_MAIN(int argc, arg_char** argv)
{
    find_command_line parsed = parse_find_command_line(argc, argv);
    if (parsed.what != find_command_line::action::run) {
        return answer_without_running(parsed);
    }
    const platform::native_path file_path(parsed.file);
    // The names are made before either file is opened, so that a failed open can already be told
    // by name.
    const std::string file_name = platform::display_name(file_path);
    std::string palette_name;
    std::string palette_stored_name;
    platform::unique_file palette;
    if (parsed.palette != nullptr) {
        const platform::native_path palette_path(parsed.palette);
        palette_name = platform::display_name(palette_path);
        palette_stored_name = platform::stored_file_name(palette_path);
        palette = open_named(palette_path);
    }
    const run_names names = {file_name, {}, {}, palette_name};
    // An empty handle alone would not do as a test, since it is also what a run without --palette
    // has. The palette is opened first, so where neither file can be opened the message is about
    // the palette.
    if (parsed.palette != nullptr && !palette) {
        return tell_failure(result::failed(result::fault::cannot_open, result::file::palette), names);
    }
    const platform::unique_file input = open_named(file_path);
    if (!input) {
        return tell_failure(result::failed(result::fault::cannot_open, result::file::input), names);
    }
    file_source palette_bytes(palette.get());
    file_source file(input.get());
    // A reference, so what is filled in below lands in the parsed request beside the options
    // already there. The request points at palette_bytes and pictures, which must therefore live
    // until run_find returns.
    find::find_request& request = parsed.request;
    request.colour = colour_wanted(parsed.colour);
    request.palette = palette ? &palette_bytes : nullptr;
    request.palette_file_name = palette_stored_name;
    const formats::png::file_decoder pictures;
    request.pictures = &pictures;
    standard_output out;
    find::findings found;
    const result outcome = within_memory([&] { return find::run_find(request, file, out, found); });
    if (!outcome.done()) {
        return tell_failure(outcome, names);
    }
    // Reached only once the run has ended well, so a run that broke off gives 2 even if it had
    // found something by then.
    return found.found ? EXIT_FOUND : EXIT_NOT_FOUND;
}
