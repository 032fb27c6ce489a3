// What the page calls in the module: the same conversions palconv and
// unpalconv run, on bytes in the module's memory. Each call that can be
// refused returns 1 when done and 0 when refused, and leaves what it made
// in the output, or the refusal, in the programs' own words, in the
// message; both stay until the next call. The page owns what it allocates.
#include "conversion.hpp"
#include "formats.hpp"
#include "picture_slot.hpp"
#include "region.hpp"
#include "stream_buffers.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#define PALCONV_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

std::string output;
std::string message;

std::string_view text(const char* bytes, std::size_t size)
{
    return {bytes, size};
}

// Begins a call: what the last one made is let go first, so that no two
// outputs are held at once.
std::string& begin()
{
    std::string().swap(output);
    message.clear();
    return output;
}

// Ends a call: 1 and the output kept when done, 0 and the message when
// refused, in the words the programs print before their usage text.
int finish(const result& outcome, std::string_view input_name)
{
    switch (outcome.what) {
    case result::outcome::done:
        return 1;
    case result::outcome::refused_input:
        message = "\"" + std::string(input_name) + "\" " + outcome.detail;
        break;
    default:
        message = "Can't read \"" + std::string(input_name) + "\"";
        break;
    }
    std::string().swap(output);
    return 0;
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

// The palette `palconv --format=FORMAT INPUT OUTPUT` writes, INPUT being the
// file whose words these are; OUTPUT names a GIMP palette.
PALCONV_EXPORT(palconv_write)
int palconv_write(const char* format, std::size_t format_size, const std::uint8_t* words, std::size_t size,
                  const char* output_name, std::size_t output_size, const char* input_name,
                  std::size_t input_size)
{
    // Room for a raw palette, the smallest a format makes of many words,
    // so that a large one is not copied as it grows.
    begin().reserve((size + 1) / WORD_SIZE * ENTRY_SIZE + PALETTE_ENTRY_COUNT * ENTRY_SIZE);
    web::string_buffer out_buffer(output);
    const std::optional<palette_format> named = palette_format_named(text(format, format_size));
    if (!named) {
        return finish(result::refused("is no format's name"), text(format, format_size));
    }
    web::memory_buffer in_buffer(words, size);
    std::istream input(&in_buffer);
    std::ostream out(&out_buffer);
    return finish(write_palette(*named, text(output_name, output_size), input, out),
                  text(input_name, input_size));
}

// The colour words `unpalconv PALETTE WORDS` writes, PALETTE being the file
// NAME that holds these bytes; a PNG's pixels are the ones handed over by
// palconv_picture just before, if any.
PALCONV_EXPORT(palconv_read)
int palconv_read(const std::uint8_t* bytes, std::size_t size, const char* name, std::size_t name_size)
{
    web::string_buffer out_buffer(begin());
    web::memory_buffer in_buffer(bytes, size);
    std::istream input(&in_buffer);
    std::ostream words(&out_buffer);
    const result read = read_palette(std::nullopt, text(name, name_size), input, words, size);
    web::forget_picture();
    return finish(read, text(name, name_size));
}

// Hands over the browser's decoding of the next palette read, as 8-bit
// RGBA, `width` by `height`; no pixels when the browser could not read it.
PALCONV_EXPORT(palconv_picture)
void palconv_picture(std::size_t width, std::size_t height, const std::uint8_t* rgba)
{
    web::hand_over_picture(width, height, rgba);
}

// One red, green and blue level for each word, three bytes an entry.
PALCONV_EXPORT(palconv_colours) void palconv_colours(const std::uint8_t* words, std::size_t size)
{
    web::string_buffer out_buffer(begin());
    web::memory_buffer in_buffer(words, size);
    std::istream input(&in_buffer);
    std::ostream entries(&out_buffer);
    convert_colour_words(input, entries);
    output.resize((size + 1) / WORD_SIZE * ENTRY_SIZE);
}

// Every colour a word can hold, each once, as the word of its even codes:
// eight squares of eight by eight, red across and green down, blue rising
// from square to square, four squares a row; two bytes a word, in the order
// they are shown.
PALCONV_EXPORT(palconv_picker) void palconv_picker()
{
    constexpr unsigned LEVELS = 8;
    constexpr unsigned SQUARES_ACROSS = 4;
    std::string& words = begin();
    for (unsigned row = 0; row < LEVELS * LEVELS / SQUARES_ACROSS; ++row) {
        for (unsigned column = 0; column < LEVELS * SQUARES_ACROSS; ++column) {
            const unsigned blue = row / LEVELS * SQUARES_ACROSS + column / LEVELS;
            const unsigned word = 2U * (column % LEVELS) | 2U * (row % LEVELS) << 4U | 2U * blue << 8U;
            words.push_back(static_cast<char>(word & 0xFFU));
            words.push_back(static_cast<char>(word >> 8U));
        }
    }
}

// The file with `count` words at byte `offset` made `words` (of which
// there may be more), as unpalconv writes them into it; NAME is what holds
// the words, for a refusal.
PALCONV_EXPORT(palconv_patch)
int palconv_patch(const std::uint8_t* file, std::size_t size, std::size_t offset, std::size_t count,
                  const std::uint8_t* words, std::size_t words_size, const char* name, std::size_t name_size)
{
    std::string& patched = begin();
    const result put = web::patch_words(text(reinterpret_cast<const char*>(file), size), offset, count,
                                        text(reinterpret_cast<const char*>(words), words_size), patched);
    return finish(put, text(name, name_size));
}

// Whether `count` words at byte `offset` lie within the file NAME of `size`
// bytes.
PALCONV_EXPORT(palconv_region)
int palconv_region(std::size_t size, std::size_t offset, std::size_t count, const char* name,
                   std::size_t name_size)
{
    begin();
    return finish(web::check_region(size, offset, count), text(name, name_size));
}
