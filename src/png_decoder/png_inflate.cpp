// The reading and inflating of a PNG's image data in the decoder's pass:
// row by row, each row inflated by as many calls as the pieces it spans,
// so that a stream is taken or not whatever its chunks hold.
#include "png_rows.hpp"

#include <array>
#include <new>

namespace formats::png {

namespace {

// Hands the decoder its rows out of the run of IDAT chunks. The reader yields bytes in pieces that
// never cross a chunk's end, and the inflater takes off the zlib header, inflates raw deflate
// straight into the caller's row and keeps a running Adler-32. Calls go in stream order: fill()
// for each row, then ends() after the last. Once fill() has failed, sound_ stays false and later
// calls fail too.
constexpr std::size_t PIECE = 8192;

} // namespace

image_data_reader::image_data_reader(std::string_view file, const layout& found)
    : file_(file), most_in_a_chunk_(most_in_image_data_chunk(found)), chunk_(found.image_data),
      next_(found.image_data + 8), chunk_end_(next_ + big_endian(file, found.image_data))
{
}

std::string_view image_data_reader::pending()
{
    // Loops because an IDAT chunk may be empty; an empty result means that the run has ended.
    while (piece_.empty()) {
        if (next_ == chunk_end_) {
            // Steps over the four bytes of the chunk's CRC to the next chunk's length.
            const std::size_t following = chunk_end_ + 4;
            if (following + 8 > file_.size() || file_.compare(following + 4, 4, "IDAT") != 0) {
                return piece_;
            }
            const std::uint32_t length = big_endian(file_, following);
            // Zero can mean none, as the file's signature lies at offset 0. The chunk is still
            // read, so that a fault in the stream is told before its length.
            if (length > most_in_a_chunk_ && oversized_ == 0) {
                oversized_ = following;
            }
            chunk_ = following;
            next_ = following + 8;
            chunk_end_ = next_ + length;
            continue;
        }
        piece_ = file_.substr(next_, std::min(PIECE, chunk_end_ - next_));
        next_ += piece_.size();
    }
    return piece_;
}

row_inflater::row_inflater(image_data_reader& data) : data_(data)
{
    std::array<char, 2> header{};
    for (char& byte : header) {
        if (data_.pending().empty()) {
            return;
        }
        byte = data_.pending()[0];
        data_.take(1);
    }
    if (!is_zlib_header(std::string_view(header.data(), header.size()))) {
        return;
    }
    // A first byte of 0x78 gives 8 + 7 = 15, a window of 32768 bytes. The minus sign asks zlib for
    // raw deflate, as the header is already taken.
    const int window = 8 + (static_cast<std::uint8_t>(header[0]) >> 4U);
    if (inflateInit2(&stream_, -window) != Z_OK) {
        throw std::bad_alloc();
    }
    sound_ = true;
}

row_inflater::~row_inflater()
{
    if (stream_.state != Z_NULL) {
        inflateEnd(&stream_);
    }
}

bool row_inflater::fill(std::uint8_t* row, std::size_t size)
{
    stream_.next_out = row;
    stream_.avail_out = static_cast<uInt>(size);
    while (sound_ && stream_.avail_out > 0) {
        const std::string_view input = data_.pending();
        if (ended_ || input.empty()) {
            sound_ = false;
            break;
        }
        stream_.next_in = reinterpret_cast<const Bytef*>(input.data());
        stream_.avail_in = static_cast<uInt>(input.size());
        const int status = inflate(&stream_, Z_NO_FLUSH);
        if (status == Z_MEM_ERROR) {
            throw std::bad_alloc();
        }
        // Input that inflate left unread stays pending for the next row.
        data_.take(input.size() - stream_.avail_in);
        ended_ = status == Z_STREAM_END;
        sound_ = status == Z_OK || ended_;
    }
    // Summed here because the caller unfilters the row in place afterwards, and the checksum
    // covers the filtered bytes.
    checksum_ = adler32(checksum_, row, static_cast<uInt>(size - stream_.avail_out));
    return sound_;
}

// The last row can be full before the stream's end marker is read, so inflating goes on with one
// spare byte of output; a stream that fills it holds too much and fails.
bool row_inflater::ends()
{
    std::array<Bytef, 1> past{};
    while (sound_ && !ended_) {
        const std::string_view input = data_.pending();
        if (input.empty()) {
            return false;
        }
        stream_.next_in = reinterpret_cast<const Bytef*>(input.data());
        stream_.avail_in = static_cast<uInt>(input.size());
        stream_.next_out = past.data();
        stream_.avail_out = static_cast<uInt>(past.size());
        const int status = inflate(&stream_, Z_NO_FLUSH);
        if (status == Z_MEM_ERROR) {
            throw std::bad_alloc();
        }
        data_.take(input.size() - stream_.avail_in);
        ended_ = status == Z_STREAM_END;
        sound_ = stream_.avail_out == past.size() && (status == Z_OK || ended_);
    }
    std::uint32_t stored = 0;
    for (int i = 0; sound_ && i < 4; ++i) {
        if (data_.pending().empty()) {
            return false;
        }
        // Taken bytewise, as the big-endian checksum may straddle chunks.
        stored = stored << 8U | static_cast<std::uint8_t>(data_.pending()[0]);
        data_.take(1);
    }
    return sound_ && stored == checksum_ && data_.pending().empty();
}

} // namespace formats::png
