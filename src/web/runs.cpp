#include "runs.hpp"

#include "bytes.hpp"
#include "refusals.hpp"
#include "signatures.hpp"

namespace web {

namespace {

// A refusal of the file the words go back into, told under its name, as
// unpalconv tells a file given with --into.
result about_into(result outcome)
{
    if (outcome.what == result::outcome::refused_input) {
        outcome.what = result::outcome::refused_into;
    }
    return outcome;
}

// What palconv checks of its input before it writes: the range, where
// given; else that the input is not a palette or a picture.
result check_words(std::string_view input, peeking_source& words, const std::optional<word_range>& range)
{
    if (range) {
        return check_word_range(input.size(), *range);
    }
    std::string_view head;
    if (!words.peek(SIGNATURE_HEAD_SIZE, head).done()) {
        return {};
    }
    return check_colour_words(head, input.size());
}

} // namespace

result convert_words(palette_format format, std::string_view input, const std::optional<word_range>& range,
                     std::string_view output_name, std::string& palette)
{
    memory_source bytes(input);
    peeking_source words(bytes);
    if (result checked = check_words(input, words, range); !checked.done()) {
        return checked;
    }
    string_sink out(palette);
    if (!range) {
        return write_palette(format, output_name, words, out);
    }
    word_range_source in_range(words, *range);
    return write_palette(format, output_name, in_range, out);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the palette and its name, then the file
result patch_back(std::string_view palette, std::string_view name, std::string_view file,
                  const word_range& range, std::string& patched)
{
    if (result fits = about_into(check_word_range(file.size(), range)); !fits.done()) {
        return fits;
    }
    memory_source bytes(palette);
    peeking_source input(bytes);
    palette_reader reader;
    result outcome = reader.start(std::nullopt, name, input, palette.size());
    const bool raw = reader.format() == palette_format::raw;
    // As in unpalconv: a palette whose first bytes could not be read is
    // told by its read fault, not taken for a raw one.
    if (outcome.done() && reader.told()) {
        outcome = check_palette_count(raw, range.count, std::nullopt);
    }
    if (!outcome.done()) {
        return outcome;
    }
    memory_source original(file);
    string_sink out(patched);
    patching_sink patch(original, range, raw, out);
    outcome = reader.finish(patch);
    return outcome.done() ? patch.finish() : outcome;
}

result patch_words(std::string_view file, const word_range& range, std::string_view words,
                   std::string& patched)
{
    if (result fits = about_into(check_word_range(file.size(), range)); !fits.done()) {
        return fits;
    }
    memory_source original(file);
    string_sink out(patched);
    patching_sink patch(original, range, false, out);
    result outcome = patch.write(reinterpret_cast<const std::uint8_t*>(words.data()), words.size());
    return outcome.done() ? patch.finish() : outcome;
}

} // namespace web
