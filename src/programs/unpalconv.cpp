// unpalconv: converts an RGB palette back into colour words, on their own
// or patched into the file they came from.
#include "file_source.hpp"
#include "formats/png_decoder.hpp"
#include "signatures.hpp"
#include "steps.hpp"
#include "unpalconv_run.hpp"
#include "within_memory.hpp"

#include <optional>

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

void print_option_lines(std::FILE* stream)
{
    static_cast<void>(
        std::fputs("  -f, --format=NAME  read the palette as NAME, not as its content or name tells\n"
                   "  --into=FILE        write FILE with the palette's words patched in\n"
                   "  --offset=N         patch them in from byte N of FILE (0x for hex), not 0\n"
                   "  --count=K          patch K words (a raw palette, padded to 256, needs it)\n",
                   stream));
}

constexpr program_texts UNPALCONV = {
    program_kind::unpalconv,
    "unpalconv " PALCONV_VERSION "\n",
    print_usage_text,
    print_option_lines,
};

// The output's first bytes, read from a file that the run would replace;
// the file patched into is the one output that may hold anything.
class file_to_replace final : public old_output {
public:
    explicit file_to_replace(const run_ends& ends) : ends_(ends) {}

    std::optional<first_bytes> head() override
    {
        if (ends_.into &&
            platform::same_file(platform::identity_of(ends_.into.get()), ends_.output.identity)) {
            return std::nullopt;
        }
        const platform::unique_file replaced = platform::open_replaced(ends_.output);
        if (!replaced) {
            return std::nullopt;
        }
        // Its size before the read, which moves on from where it is.
        first_bytes first{std::string(SIGNATURE_HEAD_SIZE, '\0'), platform::bytes_left(replaced.get())};
        std::size_t got = 0;
        file_source file(replaced.get());
        if (!file.read(reinterpret_cast<std::uint8_t*>(first.head.data()), first.head.size(), got).done()) {
            return std::nullopt;
        }
        first.head.resize(got);
        return first;
    }

private:
    const run_ends& ends_;
};

} // namespace

// The system's side of the run: the files looked up and opened, then the
// run itself, then its message and exit status.
int PALCONV_MAIN(int argc, arg_char** argv)
{
    const command_line parsed = parse_command_line(program_kind::unpalconv, argc, argv);
    if (parsed.what != command_line::action::run) {
        return answer_without_running(parsed, UNPALCONV);
    }
    run_ends ends;
    result outcome = open_ends(parsed, ends);
    if (outcome.done() && parsed.into != nullptr) {
        outcome = open_into(platform::native_path(parsed.into), ends);
    }
    if (outcome.done()) {
        file_source file(ends.input.get());
        peeking_source palette(file);
        file_source original(ends.into.get());
        into_file into = {original, ends.into_size};
        file_to_replace replaced(ends);
        file_end words(ends, ".unpalconv-", ends.into ? &original : nullptr);
        const formats::png::file_decoder pictures;
        // The palette's extension is read from the name the file has, as
        // palconv chooses an output's format: on Windows, "list.hex." is
        // list.hex.
        const std::string palette_name = platform::stored_file_name(ends.input_path);
        unpalconv_ends run = {palette,
                              platform::bytes_left(ends.input.get()),
                              palette_name,
                              pictures,
                              ends.into ? &into : nullptr,
                              &replaced,
                              words};
        outcome = within_memory([&] { return run_unpalconv({parsed.format, range_of(parsed)}, run); });
    }
    return exit_status(outcome, ends, UNPALCONV);
}
