// The mistakes that would destroy an edit, refused by what a file's first
// bytes or its name say it is, before anything is written: a palette, a
// picture or text given to palconv as colour words, a picture or text that
// unpalconv would read as a raw palette, and an output that holds a
// palette, a picture or text, or is named for a picture palconv does not
// write. Text is where swapped paths end with the two text palettes that
// have no header line, hex and Paint.NET.
#ifndef PALCONV_CONVERT_REFUSALS_HPP
#define PALCONV_CONVERT_REFUSALS_HPP

#include "formats.hpp"
#include "result.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

// Done, or the refusal of colour words whose first bytes `head` are a
// palette or a picture that unpalconv reads:
// `is a PNG picture, not colour words (unpalconv reads it)`; or text, in
// UTF-8 or UTF-16: `is text, not colour words`. `size`, where known, is
// the input's, which tells an Adobe Color Swatch file.
result check_colour_words(std::string_view head, std::optional<std::uint64_t> size = std::nullopt);

// Done, or the refusal of a palette told as `told` (not forced by
// --format) whose first bytes `head` are a picture other than PNG, whatever
// its name; text told as raw; or UTF-16 text, which no format is read from.
result check_palette(palette_format told, std::string_view head);

// Done, or the refusal to replace an output whose first bytes `head` are a
// palette, a picture or text, `size` being the output's where known:
// `won't replace "colours.png": it holds a PNG picture, not colour words`,
// `won't replace "colours.hex": it holds text, not colour words`.
result check_replaced(std::string_view head, std::optional<std::uint64_t> size = std::nullopt);

// Done, or the refusal to write a raw palette into a file whose name
// `file_name` is for a picture palconv does not write, such as photo.jpg.
result check_output_name(std::string_view file_name);

#endif
