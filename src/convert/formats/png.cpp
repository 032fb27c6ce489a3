// png: a picture of swatches. Written as 16 swatches of 16 x 16 pixels a
// row; read as 16 columns of square one-colour cells, or as one row of one
// pixel an entry, the palette ending at the first fully transparent cell.
#include "png.hpp"
#include "codecs.hpp"
#include "common.hpp"

#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace formats {

namespace {

using png::CHANNELS;
using png::COLUMNS;
using png::MOST_BYTES;
using png::picture;
using png::SWATCH;

// Callback for stb_image_write, which may hand over the encoded PNG in several pieces; each is
// appended in order to the std::string that write_png passes as `context`.
void append_to(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

// Takes zero-based indices and gives one-based ones for messages: row 0, column 2 becomes "row 1,
// column 3".
std::string place(std::size_t row, std::size_t column)
{
    return "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1);
}

// How the cells lie: `side` pixels square, `columns` a row.
struct layout {
    std::size_t side;
    std::size_t columns;
};

// Rows are packed without padding, so in a picture 256 wide the pixel at left 16, top 16 starts at
// byte 4 * (16 * 256 + 16) = 16448. Nothing is bounds-checked: the caller keeps both coordinates
// inside the picture.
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
            // Transparent pixels are compared by alpha alone, since editors may leave differing
            // colours under them; otherwise all four channels must match.
            if (transparent ? pixel[3] != 0 : std::memcmp(pixel, first, CHANNELS) != 0) {
                return false;
            }
        }
    }
    return true;
}

// Walks the cells row by row, left to right, which is the order of the entries. The caller ensures
// that the cells cover the picture exactly.
result read_cells(const picture& image, const layout& cells, word_output& words)
{
    bool ended = false;
    std::size_t entries = 0;
    for (std::size_t row = 0; row < image.height / cells.side; ++row) {
        for (std::size_t column = 0; column < cells.columns; ++column) {
            // Checked even after the palette has ended, so a mixed cell there is still refused.
            if (!one_colour(image, cells, row, column)) {
                return not_a_palette("the cell in " + place(row, column) + " is not one colour");
            }
            const std::uint8_t* colour = pixel_at(image, column * cells.side, row * cells.side);
            // Only alpha 0 ends the palette; a partly transparent cell counts as an entry and its
            // alpha is dropped.
            if (colour[3] == 0) {
                ended = true;
            } else if (ended) {
                return not_a_palette("a colour follows a transparent cell, in " + place(row, column));
            } else if (++entries > PNG_ENTRIES) {
                return not_a_palette("it holds more than 4096 entries");
            } else if (result added = words.add(colour[0], colour[1], colour[2]); !added.done()) {
                return added;
            }
        }
    }
    return {};
}

} // namespace

result write_png(const write_request& request)
{
    std::vector<std::uint16_t> words;
    if (result read = read_words_up_to(request.words, PNG_ENTRIES, "a palette picture", words);
        !read.done()) {
        return read;
    }
    // A palette of no entries is one row of transparent cells.
    const std::size_t rows = std::max<std::size_t>(1, (words.size() + COLUMNS - 1) / COLUMNS);
    const std::size_t width = COLUMNS * SWATCH;
    // Zero-filled, hence fully transparent: cells past the last entry stay so, and read_cells
    // takes them as the end.
    std::vector<std::uint8_t> rgba(width * rows * SWATCH * CHANNELS);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const palette_entry entry = decode_colour_word(words[i]);
        // The opaque alpha is what tells a black entry from an unused cell.
        const std::array<std::uint8_t, CHANNELS> colour = {entry[0], entry[1], entry[2], 0xFF};
        // Entry 17, for example, goes to the second row and second column: top 16, left 16.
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
        return result::failed(result::fault::cannot_write, result::file::output);
    }
    return request.out.write(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
}

result read_png(const read_request& request)
{
    // The whole file is needed to decode it: no more than a palette
    // picture can take is ever held.
    constexpr std::size_t STEP = 65536;
    std::string file;
    // `got` starts at STEP to enter the loop; a short read then marks the end of input. A file of
    // exactly MOST_BYTES takes one more read, which shows whether anything follows, so at most one
    // STEP beyond the limit is held.
    for (std::size_t got = STEP; got == STEP && file.size() <= MOST_BYTES;) {
        const std::size_t start = file.size();
        file.resize(start + STEP);
        result read = request.input.read(reinterpret_cast<std::uint8_t*>(&file[start]), STEP, got);
        // Drops the unfilled tail, so that the size counts only bytes really read.
        file.resize(start + got);
        if (!read.done()) {
            return read;
        }
    }
    if (file.size() > MOST_BYTES) {
        return not_a_palette("a PNG picture of more than 16 MiB");
    }
    picture image;
    result decoded = request.pictures.decode(file, image);
    if (!decoded.done()) {
        return decoded;
    }
    // Holds the words back until finish(), so a refusal at a late cell leaves no partial palette
    // written.
    word_output words(request.words, true);
    result read;
    // Height 1 is tested first, so a 32 x 1 picture is 32 entries rather than a failed grid of
    // 2-pixel cells.
    if (image.height == 1) {
        read = read_cells(image, {1, image.width}, words);
    } else if (image.width % COLUMNS == 0 && image.height % (image.width / COLUMNS) == 0) {
        // A 256 x 512 picture has cells of side 256 / 16 = 16, and 512 / 16 = 32 rows of them.
        read = read_cells(image, {image.width / COLUMNS, COLUMNS}, words);
    } else {
        read = not_a_palette("its " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                             " pixels are neither one row of entries nor 16 columns of square cells");
    }
    return read.done() ? words.finish() : read;
}

} // namespace formats
