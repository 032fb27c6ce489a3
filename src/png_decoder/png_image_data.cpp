// The inflating of a PNG's image data into nothing, no further than the
// picture's rows need: the checks that name what is wrong with a stream
// the decoder's own pass could not take.
#include "formats/common.hpp"
#include "png_structure.hpp"

#define ZLIB_CONST
#include <zlib.h>

#include <array>
#include <new>
#include <numeric>
#include <string>

namespace formats::png {

namespace {

// The bytes of `high` rows of `wide` pixels of `bits` each, every row
// beginning with its filter byte; none where the rows are empty.
std::uint64_t rows_of(std::uint64_t wide, std::uint64_t high, std::uint64_t bits)
{
    return wide == 0 ? 0 : high * (1 + (wide * bits + 7) / 8);
}

} // namespace

std::uint64_t inflated_size(const layout& found)
{
    const std::uint64_t bits = std::uint64_t{found.depth} * channels(found.colours);
    if (!found.interlaced) {
        return rows_of(found.width, found.height, bits);
    }
    return std::accumulate(ADAM7.begin(), ADAM7.end(), std::uint64_t{0},
                           [&](std::uint64_t size, const pass& each) {
                               return size + rows_of(pass_extent(found.width, each.left, each.across),
                                                     pass_extent(found.height, each.top, each.down), bits);
                           });
}

namespace {

// The bytes of a file's run of IDAT chunks, as the one stream they hold.
class image_data {
public:
    image_data(std::string_view file, std::size_t first) : file_(file), next_(first) {}

    // The bytes not yet taken, up to the end of a chunk; empty once the run
    // has ended.
    std::string_view pending()
    {
        while (pending_.empty() && next_ + 8 <= file_.size() && file_.compare(next_ + 4, 4, "IDAT") == 0) {
            const std::uint32_t length = big_endian(file_, next_);
            pending_ = file_.substr(next_ + 8, length);
            next_ += 12 + std::size_t{length};
        }
        return pending_;
    }
    void take(std::size_t count) { pending_.remove_prefix(count); }
    // Takes the next `count` bytes into `bytes`; false if the run ends first.
    bool take_into(char* bytes, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i, take(1)) {
            if (pending().empty()) {
                return false;
            }
            bytes[i] = pending_[0];
        }
        return true;
    }

private:
    std::string_view file_;
    std::size_t next_;
    std::string_view pending_;
};

// zlib's state for a raw deflate stream, ended however the inflating ends.
class inflater {
public:
    inflater()
    {
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~inflater() { inflateEnd(&stream_); }
    inflater(const inflater&) = delete;
    inflater& operator=(const inflater&) = delete;
    inflater(inflater&&) = delete;
    inflater& operator=(inflater&&) = delete;

    z_stream& stream() { return stream_; }

private:
    z_stream stream_{};
};

} // namespace

bool is_zlib_header(std::string_view header)
{
    const auto method = static_cast<std::uint8_t>(header[0]);
    const auto flags = static_cast<std::uint8_t>(header[1]);
    return (method & 0x0FU) == Z_DEFLATED && method >> 4U <= 7 && big_endian_of<2>(header) % 31 == 0 &&
           (flags & 0x20U) == 0;
}

result check_image_data(std::string_view file, const layout& found)
{
    const std::uint64_t needed = inflated_size(found);
    const std::string pixels = std::to_string(found.width) + " x " + std::to_string(found.height) + " pixels";
    image_data data(file, found.image_data);
    std::array<char, 4> framing{};
    if (!data.take_into(framing.data(), 2) || !is_zlib_header(std::string_view(framing.data(), 2))) {
        return not_a_palette("its image data does not begin with a zlib header");
    }
    inflater zlib;
    z_stream& stream = zlib.stream();
    std::array<Bytef, 32768> out{};
    std::uint64_t inflated = 0;
    uLong checksum = adler32(0, Z_NULL, 0);
    for (int status = Z_OK; status != Z_STREAM_END;) {
        const std::string_view input = data.pending();
        if (input.empty()) {
            return not_a_palette("its image data ends before its zlib stream does");
        }
        stream.next_in = reinterpret_cast<const Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(input.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_MEM_ERROR) {
            throw std::bad_alloc();
        }
        if (status != Z_OK && status != Z_STREAM_END) {
            return not_a_palette("its image data is damaged: it does not inflate");
        }
        data.take(input.size() - stream.avail_in);
        const std::size_t made = out.size() - stream.avail_out;
        inflated += made;
        if (inflated > needed) {
            return not_a_palette("its image data inflates to more than its " + pixels + " need");
        }
        checksum = adler32(checksum, out.data(), static_cast<uInt>(made));
    }
    if (inflated < needed) {
        return not_a_palette("its image data inflates to less than its " + pixels + " need");
    }
    if (!data.take_into(framing.data(), 4)) {
        return not_a_palette("its image data ends before its zlib checksum");
    }
    if (checksum != big_endian(std::string_view(framing.data(), 4), 0)) {
        return not_a_palette("its image data does not match its zlib checksum");
    }
    if (!data.pending().empty()) {
        return not_a_palette("its image data goes on past the end of its zlib stream");
    }
    return {};
}

} // namespace formats::png
