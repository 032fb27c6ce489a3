// The decoding of a PNG through libpng, once its structure and image data
// are known to be sound and within the limits of a palette picture.
#include "common.hpp"
#include "png.hpp"
#include "png_structure.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

namespace formats::png {

namespace {

// The file as libpng reads it, and how far it has read.
struct source {
    std::string_view file;
    std::size_t taken = 0;
};

void read_from(png_structp png, png_bytep bytes, std::size_t count)
{
    auto* from = static_cast<source*>(png_get_io_ptr(png));
    if (count > from->file.size() - from->taken) {
        png_error(png, "read past the end");
    }
    std::memcpy(bytes, from->file.data() + from->taken, count);
    from->taken += count;
}

// libpng's errors end the reading; its own message is not ours to show.
[[noreturn]] void stop(png_structp png, png_const_charp /*message*/)
{
    png_longjmp(png, 1);
}

void ignore(png_structp /*png*/, png_const_charp /*message*/) {}

// A libpng reader and its information, destroyed however the reading ends.
class reader {
public:
    reader()
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, stop, ignore)),
          info_(png_ == nullptr ? nullptr : png_create_info_struct(png_))
    {
        if (info_ == nullptr) {
            png_destroy_read_struct(&png_, nullptr, nullptr);
            throw std::bad_alloc();
        }
    }
    ~reader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;
    reader(reader&&) = delete;
    reader& operator=(reader&&) = delete;

    [[nodiscard]] png_structp png() const { return png_; }
    [[nodiscard]] png_infop info() const { return info_; }

private:
    png_structp png_;
    png_infop info_;
};

// Has libpng, held to the same limits and checks as the structure was,
// decode the file into `rows`, one byte an index for an indexed picture
// and 8-bit RGBA for any other. False if libpng stops on an error. Its
// errors jump back here, past libpng's own frames alone: nothing here or
// in the callbacks has a destructor to skip.
bool read_rows(const reader& reading, source& from, const layout& found, png_bytep* rows)
{
    png_structp png = reading.png();
    png_infop info = reading.info();
    // NOLINTNEXTLINE(cert-err52-cpp): libpng's errors come back only by longjmp
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_read_fn(png, &from, read_from);
    static_assert(ANY_PICTURE.most_on_a_side == MOST_ON_A_SIDE, "one side limit for every picture");
    png_set_user_limits(png, MOST_ON_A_SIDE, MOST_ON_A_SIDE);
    png_set_chunk_malloc_max(png, MOST_IN_A_CHUNK);
    png_set_chunk_cache_max(png, 1); // keeps no chunk it does not use
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    // The zlib checksum stays checked: png_set_option takes a truth value,
    // and PNG_OPTION_OFF, which it returns, would turn the option on.
    png_set_option(png, PNG_IGNORE_ADLER32, 0);
    png_set_benign_errors(png, 0);
    // Every chunk but IHDR, PLTE, tRNS, IDAT and IEND is skipped, its CRC
    // checked and nothing else of it read.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    std::size_t row_bytes = found.width;
    if (found.colours == indexed) {
        png_set_packing(png);
    } else {
        // 8 bits a sample, grey as RGB, tRNS as alpha, and where there is no
        // alpha an opaque one; 16 bits rounded to the nearest 8-bit value.
        png_set_expand(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
        png_set_scale_16(png);
        row_bytes *= CHANNELS;
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != row_bytes) {
        png_error(png, "rows of another size");
    }
    png_read_image(png, rows);
    return true;
}

// Has libpng read the chunks after the image data; false on an error.
bool read_end(const reader& reading)
{
    // NOLINTNEXTLINE(cert-err52-cpp): libpng's errors come back only by longjmp
    if (setjmp(png_jmpbuf(reading.png())) != 0) {
        return false;
    }
    png_read_end(reading.png(), nullptr);
    return true;
}

// The colours of `indices`, from PLTE and, where it has them, tRNS.
result colour_indices(const reader& reading, const std::vector<std::uint8_t>& indices, picture& decoded)
{
    png_colorp palette = nullptr;
    int colours = 0;
    png_get_PLTE(reading.png(), reading.info(), &palette, &colours);
    png_bytep alpha = nullptr;
    int alphas = 0;
    png_get_tRNS(reading.png(), reading.info(), &alpha, &alphas, nullptr);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const int index = indices[i];
        if (index >= colours) {
            return not_a_palette("its pixel in row " + std::to_string(i / decoded.width + 1) + ", column " +
                                 std::to_string(i % decoded.width + 1) + " has palette index " +
                                 std::to_string(index) + ", past the " + std::to_string(colours) +
                                 " colours of its PLTE chunk");
        }
        std::uint8_t* pixel = &decoded.rgba[CHANNELS * i];
        pixel[0] = palette[index].red;
        pixel[1] = palette[index].green;
        pixel[2] = palette[index].blue;
        pixel[3] = index < alphas ? alpha[index] : 0xFF;
    }
    return {};
}

result decode_sound(std::string_view file, const layout& found, picture& decoded)
{
    const reader reading;
    source from{file};
    decoded.resize(found.width, found.height);
    std::vector<std::uint8_t> indices(found.colours == indexed ? decoded.width * decoded.height : 0);
    std::uint8_t* first = found.colours == indexed ? indices.data() : decoded.rgba.data();
    const std::size_t stride = found.colours == indexed ? decoded.width : decoded.width * CHANNELS;
    std::vector<png_bytep> rows(decoded.height);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        rows[row] = first + row * stride;
    }
    if (!read_rows(reading, from, found, rows.data())) {
        return not_a_palette(chunk_holding(file, from.taken - 1) + ", cannot be decoded");
    }
    if (found.colours == indexed) {
        if (result coloured = colour_indices(reading, indices, decoded); !coloured.done()) {
            return coloured;
        }
    }
    if (!read_end(reading)) {
        return not_a_palette(chunk_holding(file, from.taken - 1) + ", cannot be decoded");
    }
    return {};
}

} // namespace

result decode(std::string_view file, picture& decoded, const limits& within)
{
    layout found;
    result checked = read_structure(file, found, within);
    if (checked.done()) {
        checked = check_image_data(file, found);
    }
    if (checked.done()) {
        checked = decode_sound(file, found, decoded);
    }
    if (!checked.done()) {
        decoded = picture{};
    }
    return checked;
}

result decode(std::string_view file, picture& decoded)
{
    return decode(file, decoded, PALETTE_PICTURE);
}

} // namespace formats::png
