// The palette formats that editors read and write, both ways: which one a
// name, an output's file name or an input's first bytes mean, and the
// conversions into and out of each. The front end hands over names and
// bytes and gets a result; it never learns a format's name.
#ifndef PALCONV_CONVERT_FORMATS_HPP
#define PALCONV_CONVERT_FORMATS_HPP

#include "bytes.hpp"
#include "result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace formats::png {
class decoder;
}
// What turns a PNG file into its pixels, for the palette reader: the
// programs' own decoder or the browser's.
using picture_decoder = formats::png::decoder;

enum class palette_format { raw, act, jasc, gpl, riff, hex, paintnet, png, aco, ase };

// The format a --format NAME means, or none for a name that is no format's.
std::optional<palette_format> palette_format_named(std::string_view name);

// The names a --format takes, comma-separated, for the usage text.
std::string_view palette_format_names();

// The format of a file of that name, as palconv writes it without
// --format and as unpalconv reads it where the first bytes have not told:
// gpl, hex, png, paintnet, aco or ase for a name that ends in .gpl, .hex,
// .png, .txt, .aco or .ase in any case, raw for every other name.
palette_format palette_format_for_output(std::string_view file_name);

// Writes one entry for each colour word of `words` (two bytes, low byte
// first; a lone last byte is a word whose high byte is zero) to `out` in
// `format`. `output_name` is the output's file name as given, which names a
// GIMP palette; empty for standard output. Returns done, cannot_read of the input,
// cannot_write of the output, or refused for more words than the format
// holds; nothing is written before a refusal.
result write_palette(palette_format format, std::string_view output_name, byte_source& words, byte_sink& out);

// Reads a palette back into colour words, in two steps, so that what its
// first bytes tell is known before the output is touched.
class palette_reader {
public:
    // A PNG palette's pixels come from `pictures`, which must outlive the
    // reader.
    explicit palette_reader(const picture_decoder& pictures) : pictures_(pictures) {}

    // Looks at the first bytes of `input`, which must outlive the reader,
    // and tells the format: `forced`, or else what those bytes, and then the
    // extension of `file_name`, tell. `size` is the number of bytes `input`
    // holds, where that is known before reading: a raw palette or an Adobe
    // Color Table of a wrong size is refused here. Returns done, or
    // refused with the words that follow the quoted input name in the
    // message. A read fault is told by finish(), as one later in the input
    // would be, so that the output is opened alike.
    result start(std::optional<palette_format> forced, std::string_view file_name, peeking_source& input,
                 std::optional<std::uint64_t> size = std::nullopt);
    // Writes one colour word for each entry of the whole palette, its first
    // bytes included, to `words`. A refused palette that counts its entries
    // first, or that has at most a block of entries, has written nothing.
    // Returns done, cannot_read of the input, cannot_write of the output or refused.
    result finish(byte_sink& words);

    // The format start() told.
    [[nodiscard]] palette_format format() const { return format_; }

    // Whether start() read the first bytes that tell the format: not after
    // a read fault there, which finish() returns.
    [[nodiscard]] bool told() const { return head_fault_.done(); }

private:
    const picture_decoder& pictures_;
    peeking_source* input_ = nullptr;
    palette_format format_ = palette_format::raw;
    std::optional<std::uint64_t> size_;
    result head_fault_;
};

#endif
