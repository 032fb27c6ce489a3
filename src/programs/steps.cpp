/*
 * Carries a run from the parsed command line to its exit status, with run_ends as the state the
 * steps share. open_ends comes first, since it looks up the output that open_into and exit_status
 * consult. open_into then adds the file to be patched and records its state, which
 * file_end::finish compares before it lets the output be completed. Each step returns a result,
 * and exit_status turns the last one into a message and a number.
 */
#include "steps.hpp"

#include "printing.hpp"
#include "signals.hpp"

#include <cstdlib>

namespace {

constexpr int EXIT_USAGE = 2;

} // namespace

int answer_without_running(const command_line& parsed, const program_texts& texts)
{
    switch (parsed.what) {
    case command_line::action::help:
        texts.print_usage(stdout);
        texts.print_options(stdout);
        return EXIT_SUCCESS;
    case command_line::action::version:
        static_cast<void>(std::fputs(texts.version_line, stdout));
        return EXIT_SUCCESS;
    case command_line::action::usage_error:
    case command_line::action::run:
        break;
    }
    // Messages and usage text go to standard output here, even for a usage error, since no output
    // has been looked up yet.
    if (!parsed.message.empty()) {
        platform::write_message(stdout, parsed.message + '\n');
    }
    texts.print_usage(stdout);
    return EXIT_USAGE;
}

result open_ends(const command_line& parsed, run_ends& ends)
{
    platform::prepare_signals();
    // The paths, the input's name and the output are set before the first return that can fail,
    // because exit_status needs them to word that failure.
    ends.input_path = parsed.first;
    ends.output_path = parsed.second;
    ends.input_name = platform::display_name(ends.input_path);
    ends.output = platform::look_up_output(ends.output_path);
    if (!ends.output.is_standard_output) {
        ends.output_name = platform::stored_file_name(ends.output_path);
    }
    // Before the input is opened, since opening a FIFO waits for its other
    // end; and again once it is open, since what was opened is what counts.
    const platform::input_name input_name = platform::look_up_input(ends.input_path);
    // Comes before the test for an unusable output, so one path given twice is told as the same
    // file whatever its kind.
    if (platform::same_file(input_name.identity, ends.output.identity)) {
        return result::failed(result::fault::same_file, result::file::output);
    }
    if (ends.output.kind == platform::output_kind::unusable) {
        return result::failed(result::fault::cannot_open, result::file::output);
    }
    ends.input = platform::open_input(input_name);
    if (!ends.input) {
        return result::failed(result::fault::cannot_open, result::file::input);
    }
    if (platform::same_file(platform::identity_of(ends.input.get()), ends.output.identity)) {
        return result::failed(result::fault::same_file, result::file::output);
    }
    return {};
}

result open_into(const platform::native_path& path, run_ends& ends)
{
    ends.into_name = platform::display_name(path);
    // False where a new file will replace the old one: `--into a.bin` with a.bin as the output
    // then passes both tests, since the old bytes stay readable until finish.
    const bool written_as_read = ends.output.kind != platform::output_kind::replace;
    // Before the file is opened, since opening a FIFO waits for its other
    // end; and again once it is open.
    const platform::input_name into_name = platform::look_up_input(path);
    if (written_as_read && platform::same_file(into_name.identity, ends.output.identity)) {
        return result::failed(result::fault::same_file, result::file::into);
    }
    ends.into = platform::open_input(into_name);
    if (!ends.into) {
        return result::failed(result::fault::cannot_open, result::file::into);
    }
    if (written_as_read &&
        platform::same_file(platform::identity_of(ends.into.get()), ends.output.identity)) {
        return result::failed(result::fault::same_file, result::file::into);
    }
    // Both are taken before a byte is read: finish compares the size with the total read, and
    // bytes_left would give less later on.
    ends.into_state = platform::state_of(ends.into.get());
    ends.into_size = platform::bytes_left(ends.into.get());
    return {};
}

result file_end::finish()
{
    // A regular file must end the run as it began, read to the end it had
    // where that was known.
    if (original_ != nullptr && ends_.into_state.identity.known) {
        // Asked through the open handle, so this must come before the reset below. Any return from
        // this block skips sink_.finish(), and the output is not put in place.
        const platform::file_state now = platform::state_of(ends_.into.get());
        if (!now.identity.known) {
            return result::failed(result::fault::cannot_read, result::file::into);
        }
        // With a known size of 100, a read that stopped at 96 is refused even if the state looks
        // the same. Without a known size, the state alone decides.
        const bool unchanged = platform::same_state(now, ends_.into_state) &&
                               (!ends_.into_size || original_->bytes_read() == *ends_.into_size);
        if (!unchanged) {
            return result::refused("changed while it was read", result::file::into);
        }
    }
    ends_.into.reset();
    return sink_.finish();
}

word_range range_of(const command_line& parsed)
{
    // A missing count is passed on as missing, not as 0, and means all words to the end.
    return {parsed.offset.value_or(0), parsed.count};
}

int exit_status(const result& outcome, const run_ends& ends, const program_texts& texts)
{
    if (outcome.done()) {
        return EXIT_SUCCESS;
    }
    std::FILE* messages = ends.output.is_standard_output ? stderr : stdout;
    // Made afresh from the path, since ends.output_name is empty for standard output and holds the
    // stored name otherwise.
    const std::string output_name = platform::display_name(ends.output_path);
    const run_names names = {ends.input_name, output_name, ends.into_name, {}};
    platform::write_message(messages, failure_message(outcome, names, texts.program) + '\n');
    texts.print_usage(messages);
    return EXIT_FAILURE;
}
