// Each format's writer and reader, one file each, as the table in
// table.cpp lists them. A writer takes colour words and writes the
// palette; a reader takes the palette and writes colour words. Both keep
// the contracts of write_palette and palette_reader in formats.hpp.
#ifndef PALCONV_CONVERT_FORMATS_CODECS_HPP
#define PALCONV_CONVERT_FORMATS_CODECS_HPP

#include "formats.hpp"
#include "result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace formats {

// What a writer is given besides the words and the palette's bytes: the
// palette's name, for the formats that carry one.
struct write_request {
    byte_source& words;
    byte_sink& out;
    std::string_view palette_name;
};

// What a reader is given besides the palette's bytes and the words: the
// size of the input, where it is known before reading, and what decodes a
// picture.
struct read_request {
    byte_source& input;
    byte_sink& words;
    std::optional<std::uint64_t> size;
    const picture_decoder& pictures;
};

using writer = result (*)(const write_request&);
using reader = result (*)(const read_request&);

// The most entries each count-first format, and the picture, holds.
constexpr std::size_t ACT_ENTRIES = 256;
constexpr std::size_t JASC_ENTRIES = 65535;
constexpr std::size_t RIFF_ENTRIES = 65535;
constexpr std::size_t PNG_ENTRIES = 4096;
// ACO counts its swatches in 16 bits; ASE, which counts in 32, is held to
// the same, so that either goes into the other.
constexpr std::size_t ACO_ENTRIES = 65535;
constexpr std::size_t ASE_ENTRIES = ACO_ENTRIES;

// In words_to_palette.cpp, beside the conversion it is.
result write_raw(const write_request& request);
// Refuses a raw palette whose size, where known, is not one.
result check_raw(std::optional<std::uint64_t> size);
result read_raw(const read_request& request);
result write_act(const write_request& request);
result read_act(const read_request& request);
// Refuses an Adobe Color Table whose size, where known, is not one.
result check_act(std::optional<std::uint64_t> size);
result write_jasc(const write_request& request);
result read_jasc(const read_request& request);
result write_gpl(const write_request& request);
result read_gpl(const read_request& request);
result write_riff(const write_request& request);
result read_riff(const read_request& request);
result write_hex(const write_request& request);
result read_hex(const read_request& request);
result write_paintnet(const write_request& request);
result read_paintnet(const read_request& request);
result write_png(const write_request& request);
result read_png(const read_request& request);
result write_aco(const write_request& request);
result read_aco(const read_request& request);
result write_ase(const write_request& request);
result read_ase(const read_request& request);

// The format that the first bytes `head` of an input of `size` bytes,
// where known, and then the extension of `file_name`, tell; raw if neither
// does.
palette_format told_format(std::string_view head, std::optional<std::uint64_t> size,
                           std::string_view file_name);

reader reader_for(palette_format format);
writer writer_for(palette_format format);

// The name a GIMP palette written to `output_name` carries: the file's
// name without its extension.
std::string palette_name_of(std::string_view output_name);

} // namespace formats

#endif
