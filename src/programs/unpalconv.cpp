// unpalconv: converts an RGB palette back into colour words, on their own
// or patched into the file they came from.
#include "file_source.hpp"
#include "formats.hpp"
#include "refusals.hpp"
#include "signatures.hpp"
#include "sink.hpp"
#include "steps.hpp"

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

constexpr program_texts UNPALCONV = {
    "unpalconv " PALCONV_VERSION "\n",
    print_usage_text,
    "Can't open \"%s\"\n",
};

result about_into(result outcome)
{
    if (outcome.what == result::outcome::refused_input) {
        outcome.what = result::outcome::refused_into;
    }
    return outcome;
}

// Opens the file that --into names, which must hold the words' place.
result open_into(const command_line& parsed, run_ends& ends, platform::unique_file& into)
{
    const platform::native_path path(parsed.into);
    ends.into_name = platform::display_name(path);
    into = platform::open_input(platform::look_up_input(path));
    if (!into) {
        return result::failed(result::outcome::cannot_open_into);
    }
    return about_into(check_word_range(platform::bytes_left(into.get()), range_of(parsed)));
}

// Refuses to replace an output that holds a palette or a picture, which is
// where swapped paths end; the file that the words go back into is the one
// output that may hold anything.
result check_output(const run_ends& ends, const platform::unique_file& into)
{
    if (into && platform::same_file(platform::identity_of(into.get()), ends.output.identity)) {
        return {};
    }
    const platform::unique_file replaced = platform::open_replaced(ends.output);
    if (!replaced) {
        return {};
    }
    // Before the peek, which reads on from it.
    const std::optional<std::uint64_t> size = platform::bytes_left(replaced.get());
    file_source file(replaced.get());
    peeking_source old_output(file);
    std::string_view head;
    // What cannot be read cannot be judged, and is replaced as ever.
    if (!old_output.peek(SIGNATURE_HEAD_SIZE, head).done()) {
        return {};
    }
    return check_replaced(head, platform::display_name(ends.output_path), size);
}

} // namespace

int PALCONV_MAIN(int argc, arg_char** argv)
{
    const command_line parsed = parse_command_line(program_kind::unpalconv, argc, argv);
    if (parsed.what != command_line::action::run) {
        return answer_without_running(parsed, UNPALCONV);
    }
    run_ends ends;
    platform::unique_file into;
    result outcome = open_ends(parsed, ends);
    if (outcome.done() && parsed.into != nullptr) {
        outcome = open_into(parsed, ends, into);
    }
    if (outcome.done()) {
        outcome = check_output(ends, into);
    }
    file_source file(ends.input.get());
    peeking_source palette(file);
    palette_reader reader;
    // The palette's first bytes tell its format, and a raw palette's
    // length, where known before anything is written, is checked: a palette
    // refused there changes nothing at all, even in a stream output. Its
    // extension is read from the name the file has, as palconv chooses an
    // output's format: on Windows, "list.hex." is list.hex.
    if (outcome.done()) {
        outcome = reader.start(parsed.format, platform::stored_file_name(ends.input_path), palette,
                               platform::bytes_left(ends.input.get()));
    }
    const bool raw = reader.format() == palette_format::raw;
    // A palette whose first bytes could not be read is told by its read
    // fault, not taken for a raw one.
    if (outcome.done() && into && reader.told()) {
        outcome = check_palette_count(raw, parsed.count, std::nullopt);
    }
    output_sink words;
    file_source original(into.get());
    std::optional<patching_sink> patch;
    if (into) {
        patch.emplace(original, range_of(parsed), raw, words);
    }
    if (outcome.done()) {
        outcome = words.open(ends.output, ".unpalconv-");
    }
    if (outcome.done()) {
        outcome = reader.finish(patch ? static_cast<byte_sink&>(*patch) : words);
    }
    if (outcome.done() && patch) {
        outcome = patch->finish();
        // Read whole by now; and the output may be the very file, which
        // Windows will not replace while it is open.
        into.reset();
    }
    if (outcome.done()) {
        outcome = words.finish();
    }
    return exit_status(outcome, ends, UNPALCONV);
}
