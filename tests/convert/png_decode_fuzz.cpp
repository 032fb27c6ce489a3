// Feeds arbitrary bytes, taken as a whole file, to the PNG decoder, limits
// and all, and holds it to what it promises: a picture within a palette
// picture's limits, with a pixel for each of its places, or a refusal that
// says why and leaves nothing decoded; and the same each time. Each file
// goes in twice: as it is, and with its CRCs and zlib checksum made right,
// so that a change reaches past them into the decoding. Where libpng is at
// hand, each is decoded through it too, as the decoder used it before it
// decoded on its own, and the two must agree byte for byte. Run with
// -malloc_limit_mb, no one allocation may pass the memory bound. The reader
// of palette pictures around the decoder is fuzzed with the other formats
// (formats_fuzz.cpp).
#include "formats/png.hpp"
#include "fuzz_case.hpp"
#ifdef PALCONV_LIBPNG_REFERENCE
#include "libpng_reference.hpp"
#endif

#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::uint32_t big_endian(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = offset; i < offset + 4; ++i) {
        value = value << 8U | static_cast<std::uint8_t>(bytes[i]);
    }
    return value;
}

void put_big_endian(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<char>(value >> (24 - 8 * i) & 0xFFU);
    }
}

// Writes the checksum of the zlib stream that fills `data`, where the
// stream ends within it and inflates to no more than a MiB.
void fix_checksum(std::string& file, std::size_t data, std::size_t length)
{
    constexpr std::size_t MOST = 1U << 20U;
    z_stream stream{};
    if (length < 6 || inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return;
    }
    std::array<Bytef, 65536> out{};
    uLong checksum = adler32(0, Z_NULL, 0);
    stream.next_in = reinterpret_cast<Bytef*>(&file[data + 2]);
    stream.avail_in = static_cast<uInt>(length - 2);
    int status = Z_OK;
    for (std::size_t total = 0; status == Z_OK && total <= MOST;) {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t made = out.size() - stream.avail_out;
        checksum = adler32(checksum, out.data(), static_cast<uInt>(made));
        total += made;
    }
    if (status == Z_STREAM_END && stream.avail_in >= 4) {
        put_big_endian(file, data + length - stream.avail_in, static_cast<std::uint32_t>(checksum));
    }
    inflateEnd(&stream);
}

// `file` with the CRC of every whole chunk, and the checksum of image data
// held in one IDAT chunk, made right.
std::string repaired(std::string file)
{
    for (std::size_t offset = 8; offset + 12 <= file.size();) {
        const std::uint32_t length = big_endian(file, offset);
        if (length > file.size() - offset - 12) {
            break;
        }
        if (file.compare(offset + 4, 4, "IDAT") == 0) {
            fix_checksum(file, offset + 8, length);
        }
        const auto* typed = reinterpret_cast<const Bytef*>(&file[offset + 4]);
        put_big_endian(file, offset + 8 + length,
                       static_cast<std::uint32_t>(crc32(crc32(0, Z_NULL, 0), typed, 4 + length)));
        offset += 12 + std::size_t{length};
    }
    return file;
}

void check(const std::string& file)
{
    formats::png::picture decoded;
    const result read = formats::png::decode(file, decoded);
    if (read.done()) {
        require(decoded.width > 0 && decoded.height > 0);
        require(decoded.width <= formats::png::MOST_ON_A_SIDE &&
                decoded.height <= formats::png::MOST_ON_A_SIDE);
        require(decoded.width * decoded.height <= formats::png::MOST_PIXELS);
        require(decoded.rgba.size() == decoded.width * decoded.height * formats::png::CHANNELS);
    } else {
        require(read.what == result::fault::refused && !read.detail.empty());
        require(decoded.rgba.empty() && decoded.width == 0 && decoded.height == 0);
    }
    // The same again, into fresh memory: nothing read comes from memory
    // the decoder did not fill.
    formats::png::picture again;
    const result second = formats::png::decode(file, again);
    require(second.detail == read.detail && again.rgba == decoded.rgba);
#ifdef PALCONV_LIBPNG_REFERENCE
    // And as libpng, as the decoder used it before, decodes it.
    formats::png::picture reference;
    const result through_libpng = libpng_reference::decode(file, reference);
    require(through_libpng.what == read.what && through_libpng.detail == read.detail);
    require(reference.rgba == decoded.rgba && reference.width == decoded.width);
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file(reinterpret_cast<const char*>(data), size);
    check(file);
    check(repaired(file));
    return 0;
}
