// What the page calls in the module: the same conversions palconv and
// unpalconv run, on bytes in the module's memory (and palfind's finding, in
// find_exports.cpp). Each call that can be refused returns 1 when done and
// 0 when refused, and leaves what it made in the output, or the refusal, in
// the programs' own words, in the message; both stay until the next call.
// The page owns what it allocates.
// An offset or a count below zero is one not given, as an option left out.
#include "call.hpp"
#include "conversion.hpp"
#include "messages.hpp"
#include "palconv_run.hpp"
#include "picker.hpp"
#include "unpalconv_run.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

using namespace web::call;

namespace {

std::optional<std::uint64_t> given(std::int64_t number)
{
    return number < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(number));
}

word_range range_of(std::int64_t offset, std::int64_t count)
{
    return {given(offset).value_or(0), given(count)};
}

// How many bytes of words a run reads from a file of `size` bytes: those
// of `range` that the file holds, or every byte without a range.
std::size_t bytes_of_words(std::size_t size, const std::optional<word_range>& range)
{
    if (!range) {
        return size;
    }
    const std::uint64_t left = size - std::min<std::uint64_t>(range->offset, size);
    return static_cast<std::size_t>(range->count ? std::min(*range->count * WORD_SIZE, left) : left);
}

} // namespace

PALCONV_EXPORT(palconv_alloc) void* palconv_alloc(std::size_t size)
{
    return std::malloc(size == 0 ? 1 : size);
}

PALCONV_EXPORT(palconv_free) void palconv_free(void* bytes)
{
    std::free(bytes);
}

PALCONV_EXPORT(palconv_output) const char* palconv_output()
{
    return output.data();
}

PALCONV_EXPORT(palconv_output_size) std::size_t palconv_output_size()
{
    return output.size();
}

PALCONV_EXPORT(palconv_message) const char* palconv_message()
{
    return message.data();
}

PALCONV_EXPORT(palconv_message_size) std::size_t palconv_message_size()
{
    return message.size();
}

// The palette `palconv --format=FORMAT [--offset=OFFSET [--count=COUNT]]
// INPUT OUTPUT` writes, INPUT naming the file of `size` bytes at `file`;
// OUTPUT names a GIMP palette.
PALCONV_EXPORT(palconv_write)
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): in the order module.js passes them
int palconv_write(const char* format, std::size_t format_size, const std::uint8_t* file, std::size_t size,
                  std::int64_t offset, std::int64_t count, const char* output_name, std::size_t output_size,
                  const char* input_name, std::size_t input_size)
{
    const std::optional<word_range> range =
        offset < 0 ? std::nullopt : std::optional<word_range>(range_of(offset, count));
    // Room for a raw palette of those words, the smallest a format makes
    // of many, so that a large one is not copied as it grows.
    begin().reserve((bytes_of_words(size, range) + 1) / WORD_SIZE * ENTRY_SIZE +
                    PALETTE_ENTRY_COUNT * ENTRY_SIZE);
    const run_names names = {text(input_name, input_size), text(output_name, output_size), {}, {}};
    const std::optional<palette_format> named = palette_format_named(text(format, format_size));
    if (!named) {
        return finish(result::refused("is no format's name"), {text(format, format_size), {}, {}, {}});
    }
    memory_source bytes(text(file, size));
    peeking_source input(bytes);
    memory_end palette(output);
    palconv_ends ends = {input, size, names.output, palette};
    return finish(run_palconv({named, range}, ends), names);
}

// The file `unpalconv --into=FILE --offset=OFFSET [--count=COUNT] PALETTE
// OUTPUT` writes, FILE being `file_name`, of `file_size` bytes at `file`,
// and PALETTE `name`, of `size` bytes at `bytes`; a PNG's pixels are the
// ones handed over by palconv_picture just before, if any.
PALCONV_EXPORT(palconv_import)
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): in the order module.js passes them
int palconv_import(const std::uint8_t* file, std::size_t file_size, std::int64_t offset, std::int64_t count,
                   const char* file_name, std::size_t file_name_size, const std::uint8_t* bytes,
                   std::size_t size, const char* name, std::size_t name_size)
{
    begin().reserve(file_size);
    memory_source palette_bytes(text(bytes, size));
    peeking_source palette(palette_bytes);
    memory_source original(text(file, file_size));
    into_file into = {original, file_size};
    memory_end patched(output);
    unpalconv_ends ends = {palette, size, text(name, name_size), pictures, &into, nullptr, patched};
    const result outcome = run_unpalconv({std::nullopt, range_of(offset, count)}, ends);
    pictures.forget();
    return finish(outcome, {text(name, name_size), {}, text(file_name, file_name_size), {}});
}

// Hands over the browser's decoding of the next palette read, as 8-bit
// RGBA, `width` by `height`; no pixels when the browser could not read it.
PALCONV_EXPORT(palconv_picture)
void palconv_picture(std::size_t width, std::size_t height, const std::uint8_t* rgba)
{
    pictures.hand_over(width, height, rgba);
}

// The file NAME of `size` bytes at `file` with the COUNT words at byte
// OFFSET made the `words_size` bytes at `words`, as unpalconv --into patches
// them from a palette of those words.
PALCONV_EXPORT(palconv_patch)
int palconv_patch(const std::uint8_t* file, std::size_t size, std::int64_t offset, std::int64_t count,
                  const std::uint8_t* words, std::size_t words_size, const char* name, std::size_t name_size)
{
    begin().reserve(size);
    memory_end patched(output);
    const result put =
        run_patch_words(text(file, size), range_of(offset, count), text(words, words_size), patched);
    return finish(put, {"the words", {}, text(name, name_size), {}});
}

// Done when the file NAME, of `size` bytes, holds COUNT words at byte
// OFFSET; refused in palconv's words otherwise.
PALCONV_EXPORT(palconv_range)
int palconv_range(std::size_t size, std::int64_t offset, std::int64_t count, const char* name,
                  std::size_t name_size)
{
    begin();
    return finish(check_word_range(size, range_of(offset, count)), {text(name, name_size), {}, {}, {}});
}

// One red, green and blue level for each word, three bytes an entry.
PALCONV_EXPORT(palconv_colours) void palconv_colours(const std::uint8_t* words, std::size_t size)
{
    memory_source input(text(words, size));
    string_sink entries(begin());
    // Memory is read and written without a fault.
    static_cast<void>(convert_colour_words(input, entries));
    output.resize((size + 1) / WORD_SIZE * ENTRY_SIZE);
}

// Every colour a word can hold, as web::picker_words lays them out.
PALCONV_EXPORT(palconv_picker) void palconv_picker()
{
    begin() = web::picker_words();
}
