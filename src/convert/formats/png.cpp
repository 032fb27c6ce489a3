// png: a picture of swatches. Written as 16 swatches of 16 x 16 pixels a
// row; read as 16 columns of square one-colour cells, or as one row of one
// pixel an entry, the palette ending at the first fully transparent cell.
#include "codecs.hpp"
#include "common.hpp"

#define STBI_NO_STDIO
#define STBI_WRITE_NO_STDIO
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace formats {

namespace {

constexpr std::size_t COLUMNS = 16;
constexpr std::size_t SWATCH = 16;
constexpr std::size_t CHANNELS = 4;
// What a palette of PNG_ENTRIES needs, written as palconv writes it; a
// header that asks for more is refused before anything is decoded.
constexpr std::size_t MOST_ON_A_SIDE = 4096;
constexpr std::size_t MOST_PIXELS = COLUMNS * SWATCH * MOST_ON_A_SIDE;
constexpr std::size_t MOST_BYTES = 16U << 20U;

void append_to(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

struct freed {
    void operator()(void* pixels) const { stbi_image_free(pixels); }
};

struct picture {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::uint8_t> rgba; // 8 bits a channel

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): width then height, as stb gives them
    void resize(int wide, int high)
    {
        width = static_cast<std::size_t>(wide);
        height = static_cast<std::size_t>(high);
        rgba.resize(width * height * CHANNELS);
    }
};

std::uint32_t big_endian(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = offset; i < offset + 4; ++i) {
        value = value << 8U | static_cast<std::uint8_t>(bytes[i]);
    }
    return value;
}

// `file` without its empty IDAT chunks, which hold nothing, and on which
// stb copies from a null pointer; whatever is not a whole chunk is kept for
// stb to refuse.
std::string without_empty_data_chunks(const std::string& file)
{
    constexpr std::size_t SIGNATURE = 8;
    constexpr std::size_t CHUNK_FRAME = 12; // length, type and CRC
    std::string kept = file.substr(0, SIGNATURE);
    std::size_t offset = SIGNATURE;
    while (offset + CHUNK_FRAME <= file.size()) {
        const std::uint64_t length = big_endian(file, offset);
        if (length > file.size() - offset - CHUNK_FRAME) {
            break;
        }
        if (length != 0 || file.compare(offset + 4, 4, "IDAT") != 0) {
            kept.append(file, offset, CHUNK_FRAME + length);
        }
        offset += CHUNK_FRAME + length;
    }
    return kept.append(file, offset, std::string::npos);
}

// Decodes any colour type, bit depth and interlacing to 8-bit RGBA; a
// 16-bit channel is rounded to the nearest 8-bit value.
result decode(const std::string& original, picture& decoded)
{
    const std::string file = without_empty_data_chunks(original);
    const auto* bytes = reinterpret_cast<const stbi_uc*>(file.data());
    const auto length = static_cast<int>(file.size());
    if (file.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) {
        return not_a_palette("not a PNG picture");
    }
    if (file.size() >= 24 && file.compare(12, 4, "IHDR") == 0) {
        const std::uint64_t width = big_endian(file, 16);
        const std::uint64_t height = big_endian(file, 20);
        if (width > MOST_ON_A_SIDE || height > MOST_ON_A_SIDE || width * height > MOST_PIXELS) {
            return not_a_palette("its " + std::to_string(width) + " x " + std::to_string(height) +
                                 " pixels are more than a picture of 4096 entries needs");
        }
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_is_16_bit_from_memory(bytes, length) != 0) {
        const std::unique_ptr<stbi_us, freed> pixels(
            stbi_load_16_from_memory(bytes, length, &width, &height, &channels, CHANNELS));
        if (pixels) {
            decoded.resize(width, height);
            for (std::size_t i = 0; i < decoded.rgba.size(); ++i) {
                decoded.rgba[i] = static_cast<std::uint8_t>((pixels.get()[i] * 255U + 32767U) / 65535U);
            }
            return {};
        }
    } else {
        const std::unique_ptr<stbi_uc, freed> pixels(
            stbi_load_from_memory(bytes, length, &width, &height, &channels, CHANNELS));
        if (pixels) {
            decoded.resize(width, height);
            std::memcpy(decoded.rgba.data(), pixels.get(), decoded.rgba.size());
            return {};
        }
    }
    return not_a_palette(std::string("not a PNG picture that can be read (") + stbi_failure_reason() + ")");
}

std::string place(std::size_t row, std::size_t column)
{
    return "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1);
}

// How the cells lie: `side` pixels square, `columns` a row.
struct layout {
    std::size_t side;
    std::size_t columns;
};

const std::uint8_t* pixel_at(const picture& image, std::size_t left, std::size_t top)
{
    return &image.rgba[CHANNELS * (top * image.width + left)];
}

// Whether every pixel of the cell is the colour of its first, or every
// pixel is fully transparent, whatever its colour.
bool one_colour(const picture& image, const layout& cells, std::size_t row, std::size_t column)
{
    const std::uint8_t* first = pixel_at(image, column * cells.side, row * cells.side);
    const bool transparent = first[3] == 0;
    for (std::size_t line = row * cells.side; line < (row + 1) * cells.side; ++line) {
        const std::uint8_t* pixel = pixel_at(image, column * cells.side, line);
        for (std::size_t i = 0; i < cells.side; ++i, pixel += CHANNELS) {
            if (transparent ? pixel[3] != 0 : std::memcmp(pixel, first, CHANNELS) != 0) {
                return false;
            }
        }
    }
    return true;
}

result read_cells(const picture& image, const layout& cells, word_output& words)
{
    bool ended = false;
    std::size_t entries = 0;
    for (std::size_t row = 0; row < image.height / cells.side; ++row) {
        for (std::size_t column = 0; column < cells.columns; ++column) {
            if (!one_colour(image, cells, row, column)) {
                return not_a_palette("the cell in " + place(row, column) + " is not one colour");
            }
            const std::uint8_t* colour = pixel_at(image, column * cells.side, row * cells.side);
            if (colour[3] == 0) {
                ended = true;
            } else if (ended) {
                return not_a_palette("a colour follows a transparent cell, in " + place(row, column));
            } else if (++entries > PNG_ENTRIES) {
                return not_a_palette("it holds more than 4096 entries");
            } else {
                words.put(colour[0], colour[1], colour[2]);
            }
        }
    }
    return {};
}

} // namespace

result write_png(const write_request& request)
{
    std::vector<std::uint16_t> words;
    if (!read_words_up_to(request.words, PNG_ENTRIES, words)) {
        return read_failure_or(request.words, too_many_words(PNG_ENTRIES, "a palette picture"));
    }
    if (request.words.bad()) {
        return result::failed(result::outcome::cannot_read_input);
    }
    // A palette of no entries is one row of transparent cells.
    const std::size_t rows = std::max<std::size_t>(1, (words.size() + COLUMNS - 1) / COLUMNS);
    const std::size_t width = COLUMNS * SWATCH;
    std::vector<std::uint8_t> rgba(width * rows * SWATCH * CHANNELS);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const palette_entry entry = decode_colour_word(words[i]);
        const std::array<std::uint8_t, CHANNELS> colour = {entry[0], entry[1], entry[2], 0xFF};
        const std::size_t top = i / COLUMNS * SWATCH;
        const std::size_t left = i % COLUMNS * SWATCH;
        for (std::size_t line = top; line < top + SWATCH; ++line) {
            for (std::size_t column = left; column < left + SWATCH; ++column) {
                std::memcpy(&rgba[CHANNELS * (line * width + column)], colour.data(), CHANNELS);
            }
        }
    }
    std::string file;
    const int wide = static_cast<int>(width);
    if (stbi_write_png_to_func(append_to, &file, wide, static_cast<int>(rows * SWATCH), CHANNELS, rgba.data(),
                               wide * static_cast<int>(CHANNELS)) == 0) {
        return result::failed(result::outcome::cannot_write_output);
    }
    request.out.write(file.data(), static_cast<std::streamsize>(file.size()));
    return {};
}

result read_png(const read_request& request)
{
    // The whole file is needed to decode it: no more than a palette
    // picture can take is ever held.
    std::string file;
    std::array<char, 65536> block{};
    while (request.input && file.size() <= MOST_BYTES) {
        request.input.read(block.data(), block.size());
        file.append(block.data(), static_cast<std::size_t>(request.input.gcount()));
    }
    if (request.input.bad()) {
        return result::failed(result::outcome::cannot_read_input);
    }
    if (file.size() > MOST_BYTES) {
        return not_a_palette("a PNG picture of more than 16 MiB");
    }
    picture image;
    result decoded = decode(file, image);
    if (!decoded.done()) {
        return decoded;
    }
    word_output words(request.words, true);
    result read;
    if (image.height == 1) {
        read = read_cells(image, {1, image.width}, words);
    } else if (image.width % COLUMNS == 0 && image.height % (image.width / COLUMNS) == 0) {
        read = read_cells(image, {image.width / COLUMNS, COLUMNS}, words);
    } else {
        read = not_a_palette("its " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                             " pixels are neither one row of entries nor 16 columns of square cells");
    }
    if (read.done()) {
        words.finish();
    }
    return read;
}

} // namespace formats
