// The decoding of a PNG through stb, with the checks that keep stb to
// what a palette picture can need.
#include "common.hpp"
#include "png.hpp"

#define STBI_NO_STDIO
#include <stb_image.h>

#include <cstring>
#include <memory>
#include <string>

namespace formats::png {

namespace {

struct freed {
    void operator()(void* pixels) const { stbi_image_free(pixels); }
};

std::uint32_t big_endian(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = offset; i < offset + 4; ++i) {
        value = value << 8U | static_cast<std::uint8_t>(bytes[i]);
    }
    return value;
}

// Puts `file`'s chunks up to IEND into `kept`, less its empty IDAT chunks,
// which hold nothing and on which stb copies from a null pointer. False if
// a chunk runs past the end of the file: stb would make room for what its
// length says before finding that it is not there.
bool whole_chunks(const std::string& file, std::string& kept)
{
    constexpr std::size_t SIGNATURE = 8;
    constexpr std::size_t CHUNK_FRAME = 12; // length, type and CRC
    kept = file.substr(0, SIGNATURE);
    for (std::size_t offset = SIGNATURE; offset + CHUNK_FRAME <= file.size();) {
        const std::uint64_t length = big_endian(file, offset);
        if (length > file.size() - offset - CHUNK_FRAME) {
            return false;
        }
        const auto chunk = static_cast<std::size_t>(CHUNK_FRAME + length); // within the file
        if (length != 0 || file.compare(offset + 4, 4, "IDAT") != 0) {
            kept.append(file, offset, chunk);
        }
        if (file.compare(offset + 4, 4, "IEND") == 0) {
            return true;
        }
        offset += chunk;
    }
    return false;
}

} // namespace

result decode(const std::string& file, picture& decoded)
{
    std::string chunks;
    if (file.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) {
        return not_a_palette("not a PNG picture");
    }
    if (!whole_chunks(file, chunks)) {
        return not_a_palette("its PNG chunks are cut short");
    }
    const auto* bytes = reinterpret_cast<const stbi_uc*>(chunks.data());
    const auto length = static_cast<int>(chunks.size());
    if (chunks.size() >= 24 && chunks.compare(12, 4, "IHDR") == 0) {
        const std::uint64_t width = big_endian(chunks, 16);
        const std::uint64_t height = big_endian(chunks, 20);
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

} // namespace formats::png
