/*
 * One result is carried through checks, opening, conversion and finish, so the first failure skips
 * every later step and is what the caller gets.
 */
#include "palconv_run.hpp"

#include "refusals.hpp"
#include "signatures.hpp"

namespace {

result check_words(const palconv_request& request, palconv_ends& ends)
{
    // A range skips the look at the first bytes, so words can be taken from inside a file that
    // would be refused as a whole.
    if (request.range) {
        return check_word_range(ends.input_size, *request.range);
    }
    std::string_view head;
    if (!ends.input.peek(SIGNATURE_HEAD_SIZE, head).done()) {
        return {};
    }
    return check_colour_words(head, ends.input_size);
}

} // namespace

result run_palconv(const palconv_request& request, palconv_ends& ends)
{
    result outcome = check_words(request, ends);
    if (outcome.done() && !request.format) {
        outcome = check_output_name(ends.output_name);
    }
    if (outcome.done()) {
        outcome = ends.output.open();
    }
    if (outcome.done()) {
        const palette_format format =
            request.format ? *request.format : palette_format_for_output(ends.output_name);
        // With --offset, only the words of the range are read.
        if (request.range) {
            word_range_source words(ends.input, *request.range);
            outcome = write_palette(format, ends.output_name, words, ends.output.sink());
        } else {
            outcome = write_palette(format, ends.output_name, ends.input, ends.output.sink());
        }
    }
    // After a failed conversion finish() is not called, so partly written output is not put in
    // place.
    return outcome.done() ? ends.output.finish() : outcome;
}
