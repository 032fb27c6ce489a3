// The decoding of a PNG in one pass: its chunks walked and checked, then
// its image data inflated, unfiltered and turned to RGBA row by row. What
// is wrong is told in the order it would be met: the chunks' framing, the
// image data's stream, a chunk that cannot be decoded before the image
// data, a row, a palette index, and a chunk after the image data.
#include "formats/common.hpp"
#include "formats/png.hpp"
#include "png_rows.hpp"
#include "png_structure.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace formats::png {

namespace {

// What the pass over the rows found, beside the pixels it handed on.
struct rows_outcome {
    bool stream_sound = true;
    std::size_t stream_stopped_in = 0; // the chunk where it was not
    std::size_t undecodable = 0;       // the first chunk where a row could not be decoded
    // The first pixel, row by row, whose palette index is past PLTE.
    std::size_t stray_at = SIZE_MAX;
    std::size_t stray_index = 0;
};

// The decoder's pass over the rows of a sound file's image data.
class row_decoder {
public:
    row_decoder(const layout& found, image_data_reader& data, row_inflater& zlib, const pixel_sink& take)
        : found_(found), data_(data), zlib_(zlib), take_(take), colours_(found)
    {
    }

    // Decodes the rows of `where`; false once the stream fails.
    bool decode(const pass& where, rows_outcome& outcome)
    {
        const std::size_t columns = pass_extent(found_.width, where.left, where.across);
        const std::size_t rows = pass_extent(found_.height, where.top, where.down);
        const std::size_t bits = std::size_t{found_.depth} * channels(found_.colours);
        const std::size_t row_bytes = (columns * bits + 7) / 8;
        const std::size_t pixel_bytes = bits < 8 ? 1 : bits / 8;
        std::vector<std::uint8_t> row(1 + row_bytes);
        std::vector<std::uint8_t> above(1 + row_bytes);
        std::vector<std::uint8_t> pixels(columns * CHANNELS);
        for (std::size_t line = 0; columns > 0 && line < rows; ++line, row.swap(above)) {
            if (!zlib_.fill(row.data(), row.size())) {
                outcome.stream_sound = false;
                outcome.stream_stopped_in = data_.chunk();
                return false;
            }
            if (outcome.undecodable == 0 && data_.oversized() != 0) {
                outcome.undecodable = data_.oversized();
            }
            if (!unfilter(row[0], &row[1], &above[1], row_bytes, pixel_bytes) && outcome.undecodable == 0) {
                outcome.undecodable = data_.chunk();
            }
            const std::size_t picture_row = where.top + line * where.down;
            const std::size_t stray = colours_.expand(&row[1], columns, pixels.data());
            const std::size_t stray_at = picture_row * found_.width + where.left + stray * where.across;
            if (stray < columns && stray_at < outcome.stray_at) {
                outcome.stray_at = stray_at;
                outcome.stray_index = colours_.index_at(&row[1], stray);
            }
            take_(
                {found_.width, found_.height, picture_row, where.left, where.across, columns, pixels.data()});
        }
        return true;
    }

private:
    const layout& found_;
    image_data_reader& data_;
    row_inflater& zlib_;
    const pixel_sink& take_;
    colour_expander colours_;
};

rows_outcome decode_rows(std::string_view file, const layout& found, const pixel_sink& take)
{
    image_data_reader data(file, found);
    row_inflater zlib(data);
    rows_outcome outcome;
    if (!zlib.sound()) {
        outcome.stream_sound = false;
        return outcome;
    }
    row_decoder rows(found, data, zlib, take);
    const auto decoded = [&rows, &outcome](const pass& each) { return rows.decode(each, outcome); };
    if (!(found.interlaced ? std::all_of(ADAM7.begin(), ADAM7.end(), decoded) : decoded(WHOLE))) {
        return outcome;
    }
    outcome.stream_sound = zlib.ends();
    outcome.stream_stopped_in = data.chunk();
    if (outcome.undecodable == 0) {
        outcome.undecodable = data.oversized();
    }
    return outcome;
}

result stray_index(const layout& found, const rows_outcome& outcome)
{
    return not_a_palette("its pixel in row " + std::to_string(outcome.stray_at / found.width + 1) +
                         ", column " + std::to_string(outcome.stray_at % found.width + 1) +
                         " has palette index " + std::to_string(outcome.stray_index) + ", past the " +
                         std::to_string(found.palette.size() / 3) + " colours of its PLTE chunk");
}

} // namespace

result decode(std::string_view file, const limits& bound, const pixel_sink& take)
{
    layout found;
    if (result walked = read_structure(file, bound, found); !walked.done()) {
        return walked;
    }
    rows_outcome outcome = decode_rows(file, found, take);
    if (!outcome.stream_sound) {
        // The pass stops at the first thing amiss in the stream; the check
        // over all of it, with the widest window, names it. A stream that
        // it takes reaches further back than its own header's window.
        if (result checked = check_image_data(file, found); !checked.done()) {
            return checked;
        }
        outcome.undecodable = outcome.undecodable != 0 ? outcome.undecodable : outcome.stream_stopped_in;
    }
    if (found.undecodable_before != 0) {
        return undecodable(file, found.undecodable_before);
    }
    if (outcome.undecodable != 0) {
        return undecodable(file, outcome.undecodable);
    }
    if (outcome.stray_at != SIZE_MAX) {
        return stray_index(found, outcome);
    }
    if (found.undecodable_after != 0) {
        return undecodable(file, found.undecodable_after);
    }
    return {};
}

result decode(std::string_view file, picture& decoded)
{
    decoded = picture{};
    result read = decode(file, limits{}, [&decoded](const pixel_run& run) {
        if (decoded.rgba.empty()) {
            decoded.resize(run.width, run.height);
        }
        std::uint8_t* pixel = &decoded.rgba[CHANNELS * (run.row * run.width + run.first_column)];
        if (run.column_step == 1) {
            std::memcpy(pixel, run.rgba, CHANNELS * run.count);
            return;
        }
        for (std::size_t i = 0; i < run.count; ++i, pixel += CHANNELS * run.column_step) {
            std::memcpy(pixel, run.rgba + CHANNELS * i, CHANNELS);
        }
    });
    if (!read.done()) {
        decoded = picture{};
    }
    return read;
}

} // namespace formats::png
