// The walk over a PNG file's chunks, and its header, before decoding.
#include "png_structure.hpp"
#include "formats/common.hpp"
#include "text.hpp"

#include <zlib.h>

#include <string>

namespace formats::png {

namespace {

constexpr std::string_view SIGNATURE = "\x89PNG\r\n\x1A\n";
constexpr std::size_t FRAME = 12; // length, type and CRC
constexpr std::size_t HEADER = 13;

// A chunk's type as a message shows it: its four letters, or, where they
// are not letters, its bytes in hexadecimal.
std::string type_name(std::string_view type)
{
    if (is_letters(type)) {
        return std::string(type);
    }
    std::string hex = "0x";
    for (const char byte : type) {
        text::append_hex(hex, static_cast<std::uint8_t>(byte), 2, text::UPPER_HEX_DIGITS);
    }
    return hex;
}

std::string place(std::string_view type, std::size_t offset)
{
    return "its " + type_name(type) + " chunk, at offset " + std::to_string(offset);
}

// The chunks PNG defines that a reader must know; any other chunk whose
// type begins with a capital letter cannot be skipped.
bool is_unknown_critical(std::string_view type)
{
    const bool critical = type[0] >= 'A' && type[0] <= 'Z';
    return critical && type != "IHDR" && type != "PLTE" && type != "IDAT" && type != "IEND";
}

bool matches_crc(std::string_view file, std::size_t offset, std::uint32_t length)
{
    const auto* typed = reinterpret_cast<const Bytef*>(file.data() + offset + 4);
    const uLong crc = crc32(crc32(0, Z_NULL, 0), typed, 4 + length);
    return crc == big_endian(file, offset + 8 + length);
}

bool is_depth_of(colour_type colours, unsigned depth)
{
    switch (colours) {
    case grey:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case indexed:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case rgb:
    case grey_alpha:
    case rgba:
        return depth == 8 || depth == 16;
    }
    return false;
}

// Reads IHDR's fields into `found`, refusing a picture larger than a
// palette needs, or one that PNG does not have.
result read_header(std::string_view data, const limits& bound, layout& found)
{
    const std::uint64_t width = big_endian(data, 0);
    const std::uint64_t height = big_endian(data, 4);
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width > bound.most_on_a_side || height > bound.most_on_a_side || width * height > bound.most_pixels) {
        return not_a_palette("its " + size + " are more than " + std::string(bound.more_than));
    }
    if (width == 0 || height == 0) {
        return not_a_palette("its " + size + " make no picture");
    }
    const auto depth = static_cast<unsigned>(static_cast<std::uint8_t>(data[8]));
    const auto colours = static_cast<std::uint8_t>(data[9]);
    if (colours > rgba || !is_depth_of(static_cast<colour_type>(colours), depth)) {
        return not_a_palette("its colour type " + std::to_string(colours) + " at " + std::to_string(depth) +
                             " bits a sample is not one PNG has");
    }
    if (data[10] != 0 || data[11] != 0 || (data[12] != 0 && data[12] != 1)) {
        return not_a_palette(
            "its header names a compression, filter or interlace method that PNG does not have");
    }
    found.width = static_cast<std::uint32_t>(width);
    found.height = static_cast<std::uint32_t>(height);
    found.depth = depth;
    found.colours = static_cast<colour_type>(colours);
    found.interlaced = data[12] == 1;
    return {};
}

// Where a file's chunks stand against its run of IDAT chunks.
enum class image_data_run : std::uint8_t { before, within, after };

// Notes the chunk at `offset`, sound, where it cannot be decoded and no
// chunk before it on the same side of the image data could not.
void note_decodable(std::string_view file, std::size_t offset, image_data_run run, layout& found)
{
    const bool after = run == image_data_run::after;
    std::size_t& first = after ? found.undecodable_after : found.undecodable_before;
    const bool first_image_data = run == image_data_run::within && found.image_data == offset;
    if ((after || run == image_data_run::before || first_image_data) && first == 0 &&
        !is_decodable(file, offset, after, found)) {
        first = offset;
    }
}

// Checks the chunk at `offset`, which is whole, as the rest of the file's
// structure allows, following where it stands in `run`.
result check_chunk(std::string_view file, std::size_t offset, image_data_run& run, layout& found,
                   const limits& bound)
{
    const std::uint32_t length = big_endian(file, offset);
    const std::string_view type = file.substr(offset + 4, 4);
    if (offset == SIGNATURE.size() && type != "IHDR") {
        return not_a_palette("its first chunk is " + type_name(type) + ", not IHDR");
    }
    if (!matches_crc(file, offset, length)) {
        return not_a_palette(place(type, offset) + ", does not match its CRC");
    }
    if (offset == SIGNATURE.size()) {
        if (length != HEADER) {
            return not_a_palette("its IHDR chunk holds " + std::to_string(length) + " bytes, not 13");
        }
        return read_header(file.substr(offset + 8, HEADER), bound, found);
    }
    if (is_unknown_critical(type)) {
        return not_a_palette(place(type, offset) + ", is critical but not one PNG defines");
    }
    if (type != "IDAT") {
        if (length > MOST_IN_A_CHUNK) {
            return not_a_palette(place(type, offset) + ", holds more than the 4 MiB a chunk but IDAT may");
        }
        run = run == image_data_run::within ? image_data_run::after : run;
        note_decodable(file, offset, run, found);
        return {};
    }
    if (run == image_data_run::after) {
        return not_a_palette(place(type, offset) + ", follows other chunks after the image data");
    }
    if (run == image_data_run::before) {
        found.image_data = offset;
        run = image_data_run::within;
        note_decodable(file, offset, run, found);
    }
    return {};
}

} // namespace

result read_structure(std::string_view file, const limits& bound, layout& found)
{
    if (file.size() > bound.most_bytes) {
        constexpr std::size_t MIB = 1U << 20U;
        const bool in_mib = bound.most_bytes % MIB == 0;
        return not_a_palette("a PNG picture of more than " +
                             std::to_string(in_mib ? bound.most_bytes / MIB : bound.most_bytes) +
                             (in_mib ? " MiB" : " bytes"));
    }
    if (file.substr(0, SIGNATURE.size()) != SIGNATURE) {
        return not_a_palette("not a PNG picture");
    }
    image_data_run run = image_data_run::before;
    std::size_t offset = SIGNATURE.size();
    while (file.size() - offset >= FRAME && big_endian(file, offset) <= file.size() - offset - FRAME) {
        if (result checked = check_chunk(file, offset, run, found, bound); !checked.done()) {
            return checked;
        }
        if (file.compare(offset + 4, 4, "IEND") == 0) {
            return run == image_data_run::before ? not_a_palette("it has no IDAT chunk") : result{};
        }
        offset += FRAME + big_endian(file, offset);
    }
    return not_a_palette("its PNG chunks are cut short");
}

result undecodable(std::string_view file, std::size_t offset)
{
    return not_a_palette(place(file.substr(offset + 4, 4), offset) + ", cannot be decoded");
}

} // namespace formats::png
