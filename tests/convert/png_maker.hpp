// Makes PNG files of any colour type, bit depth and interlacing, stored
// without compression, so that the reader's tests can hold it to every
// variant an editor may save and to headers no encoder would write; and
// the image data of a bomb, small and inflating to much.
#ifndef PALCONV_TESTS_PNG_MAKER_HPP
#define PALCONV_TESTS_PNG_MAKER_HPP

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace png_maker {

inline std::uint32_t crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return ~crc;
}

inline void put_be(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>(value >> static_cast<unsigned>(shift) & 0xFFU);
    }
}

inline std::string chunk(const std::string& type, const std::string& data)
{
    std::string out;
    put_be(out, static_cast<std::uint32_t>(data.size()));
    out += type + data;
    put_be(out, crc32(type + data));
    return out;
}

// A zlib stream of stored blocks.
inline std::string stored(const std::string& data)
{
    std::string out = "\x78\x01";
    std::size_t at = 0;
    do {
        const std::size_t size = std::min<std::size_t>(65535, data.size() - at);
        out += static_cast<char>(at + size == data.size() ? 1 : 0);
        out += static_cast<char>(size & 0xFFU);
        out += static_cast<char>(size >> 8U);
        out += static_cast<char>(~size & 0xFFU);
        out += static_cast<char>(~size >> 8U & 0xFFU);
        out += data.substr(at, size);
        at += size;
    } while (at < data.size());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char byte : data) {
        a = (a + static_cast<std::uint8_t>(byte)) % 65521U;
        b = (b + a) % 65521U;
    }
    put_be(out, b << 16U | a);
    return out;
}

// A zlib stream of 1 + 258 x `matches` zero bytes, in one fixed-Huffman
// block: a zero, then that many copies of the 258 bytes before.
inline std::string zeros_deflated(std::size_t matches)
{
    std::string out = "\x78\x01";
    unsigned held = 0;
    unsigned count = 0;
    const auto put = [&](unsigned code, unsigned length, bool huffman) {
        for (unsigned i = 0; i < length; ++i) {
            const unsigned bit = huffman ? code >> (length - 1 - i) & 1U : code >> i & 1U;
            held |= bit << count;
            if (++count == 8) {
                out += static_cast<char>(held);
                held = count = 0;
            }
        }
    };
    put(1, 1, false);   // the last block
    put(1, 2, false);   // of fixed codes
    put(0x30, 8, true); // the literal 0
    for (std::size_t i = 0; i < matches; ++i) {
        put(0xC5, 8, true); // length 258
        put(0, 5, true);    // distance 1
    }
    put(0, 7, true); // the end of the block
    if (count > 0) {
        out += static_cast<char>(held);
    }
    const std::size_t zeros = 1 + 258 * matches;
    put_be(out, static_cast<std::uint32_t>(zeros % 65521U) << 16U | 1U);
    return out;
}

struct image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int depth = 8;       // bits a sample
    int colour_type = 6; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;
    std::string palette;      // PLTE's data
    std::string transparency; // tRNS's data
    int filter = 0;           // each row's filter type, or 5 for each type in turn
    // The zlib stream of the filtered rows; stored blocks where there is none.
    std::function<std::string(const std::string&)> deflate;
    std::size_t most_in_a_chunk = 0; // the image data split into IDAT chunks of this; 0, one chunk
    // The samples of the pixel at x, y: as many as the colour type has.
    std::function<std::vector<unsigned>(std::uint32_t, std::uint32_t)> pixel;
};

inline int channels(int colour_type)
{
    constexpr std::array<int, 7> count = {1, 0, 3, 1, 2, 0, 4};
    return count[static_cast<std::size_t>(colour_type)];
}

// `row` stored with filter `type` against the row `above` it, each pixel
// `pixel_bytes` wide: the filter byte, then each byte less its prediction.
inline std::string filtered(int type, const std::string& row, const std::string& above,
                            std::size_t pixel_bytes)
{
    std::string out(1, static_cast<char>(type));
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int left = i >= pixel_bytes ? static_cast<std::uint8_t>(row[i - pixel_bytes]) : 0;
        const int up = static_cast<std::uint8_t>(above[i]);
        const int up_left = i >= pixel_bytes ? static_cast<std::uint8_t>(above[i - pixel_bytes]) : 0;
        int prediction = 0;
        if (type == 1) {
            prediction = left;
        } else if (type == 2) {
            prediction = up;
        } else if (type == 3) {
            prediction = (left + up) / 2;
        } else if (type == 4) {
            const int p = left + up - up_left;
            const int pa = std::abs(p - left);
            const int pb = std::abs(p - up);
            const int pc = std::abs(p - up_left);
            prediction = pa <= pb && pa <= pc ? left : pb <= pc ? up : up_left;
        }
        out += static_cast<char>((static_cast<std::uint8_t>(row[i]) - prediction) & 0xFF);
    }
    return out;
}

inline std::string encode(const image& picture)
{
    struct pass {
        std::uint32_t x0, y0, dx, dy;
    };
    const std::vector<pass> passes =
        picture.interlaced ? std::vector<pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                           : std::vector<pass>{{0, 0, 1, 1}};
    std::string rows;
    const std::size_t pixel_bytes =
        std::max<std::size_t>(1, static_cast<std::size_t>(picture.depth * channels(picture.colour_type)) / 8);
    std::size_t row_number = 0;
    for (const pass& p : passes) {
        if (p.x0 >= picture.width || p.y0 >= picture.height) {
            continue; // an empty pass has no rows at all
        }
        std::string above;
        for (std::uint32_t y = p.y0; y < picture.height; y += p.dy) {
            std::string raw;
            unsigned bits = 0;
            unsigned held = 0;
            for (std::uint32_t x = p.x0; x < picture.width; x += p.dx) {
                for (const unsigned sample : picture.pixel(x, y)) {
                    if (picture.depth == 16) {
                        raw += static_cast<char>(sample >> 8U);
                        raw += static_cast<char>(sample & 0xFFU);
                        continue;
                    }
                    held = held << static_cast<unsigned>(picture.depth) | sample;
                    bits += static_cast<unsigned>(picture.depth);
                    if (bits == 8) {
                        raw += static_cast<char>(held);
                        bits = held = 0;
                    }
                }
            }
            if (bits > 0) {
                raw += static_cast<char>(held << (8 - bits));
            }
            above.resize(raw.size(), '\0');
            const int type = picture.filter == 5 ? static_cast<int>(row_number % 5) : picture.filter;
            rows += filtered(type, raw, above, pixel_bytes);
            above = raw;
            ++row_number;
        }
    }
    std::string header;
    put_be(header, picture.width);
    put_be(header, picture.height);
    header += static_cast<char>(picture.depth);
    header += static_cast<char>(picture.colour_type);
    header += std::string("\0\0", 2);
    header += static_cast<char>(picture.interlaced ? 1 : 0);
    std::string file = "\x89PNG\r\n\x1A\n" + chunk("IHDR", header);
    if (!picture.palette.empty()) {
        file += chunk("PLTE", picture.palette);
    }
    if (!picture.transparency.empty()) {
        file += chunk("tRNS", picture.transparency);
    }
    const std::string stream = picture.deflate ? picture.deflate(rows) : stored(rows);
    const std::size_t most = picture.most_in_a_chunk == 0 ? stream.size() : picture.most_in_a_chunk;
    for (std::size_t at = 0; at < stream.size(); at += most) {
        file += chunk("IDAT", stream.substr(at, most));
    }
    return file + chunk("IEND", "");
}

} // namespace png_maker

#endif
