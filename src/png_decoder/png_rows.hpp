// The pieces of the decoder's one pass over a sound file: its image data
// read as it comes, inflated row by row, unfiltered and turned to RGBA.
#ifndef PALCONV_PNG_DECODER_PNG_ROWS_HPP
#define PALCONV_PNG_DECODER_PNG_ROWS_HPP

#include "png_structure.hpp"

#define ZLIB_CONST
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace formats::png {

// The image data of a file's run of IDAT chunks, read in pieces of at most
// 8 KiB of one chunk each, the next read only once the last is used up.
class image_data_reader {
public:
    image_data_reader(std::string_view file, const layout& found);

    // What is left of the piece, reading the next where it is used up;
    // empty once the run has ended.
    std::string_view pending();
    void take(std::size_t count) { piece_.remove_prefix(count); }
    // The offset of the chunk the last piece came from.
    [[nodiscard]] std::size_t chunk() const { return chunk_; }
    // The first chunk after the first longer than most_in_image_data_chunk
    // that reading reached; 0 if none.
    [[nodiscard]] std::size_t oversized() const { return oversized_; }

private:
    std::string_view file_;
    std::uint64_t most_in_a_chunk_;
    std::size_t chunk_;
    std::size_t next_;      // where the chunk's next piece begins
    std::size_t chunk_end_; // where the chunk's data ends
    std::size_t oversized_ = 0;
    std::string_view piece_;
};

// The image data's zlib stream, inflated with the window its header asks
// for, a row at a time; its checksum kept as it goes.
class row_inflater {
public:
    // Reads the stream's header from `data`; sound() says whether it was one.
    explicit row_inflater(image_data_reader& data);
    ~row_inflater();
    row_inflater(const row_inflater&) = delete;
    row_inflater& operator=(const row_inflater&) = delete;
    row_inflater(row_inflater&&) = delete;
    row_inflater& operator=(row_inflater&&) = delete;

    [[nodiscard]] bool sound() const { return sound_; }
    // Fills the `size` bytes of `row`; false where the stream fails or ends
    // first, and from then on.
    bool fill(std::uint8_t* row, std::size_t size);
    // Whether the stream ends here, its checksum matching, nothing after it.
    bool ends();

private:
    image_data_reader& data_;
    z_stream stream_{};
    bool sound_ = false;
    bool ended_ = false;
    uLong checksum_ = adler32(0, Z_NULL, 0);
};

// Undoes the filter `type` of the `size` bytes of `row`, against the row
// `above` it, pixels of `pixel_bytes` bytes (at least 1). False if PNG has
// no such filter; `row` is then left as it is.
bool unfilter(std::uint8_t type, std::uint8_t* row, const std::uint8_t* above, std::size_t size,
              std::size_t pixel_bytes);

// Turns rows of the samples of `found` into 8-bit RGBA.
class colour_expander {
public:
    explicit colour_expander(const layout& found);
    // Writes the `count` pixels of `row` to `out`; returns the first
    // whose palette index is past PLTE, or `count` if none is.
    std::size_t expand(const std::uint8_t* row, std::size_t count, std::uint8_t* out) const;
    // The palette index of the pixel at `column` of `row`.
    [[nodiscard]] std::size_t index_at(const std::uint8_t* row, std::size_t column) const;

private:
    void expand_grey(const std::uint8_t* row, std::size_t count, std::uint8_t* out) const;
    void expand_rgb(const std::uint8_t* row, std::size_t count, std::uint8_t* out) const;
    std::size_t expand_indexed(const std::uint8_t* row, std::size_t count, std::uint8_t* out) const;
    void expand_alpha(const std::uint8_t* row, std::size_t count, std::uint8_t* out) const;

    const layout& found_;
    bool keyed_;                         // a tRNS colour key
    std::array<std::uint32_t, 3> key_{}; // its samples, as the depth compares them
};

} // namespace formats::png

#endif
