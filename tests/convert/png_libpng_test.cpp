// The PNG decoder held to libpng, as the decoder used it before it decoded
// on its own: every colour type and bit depth, interlaced or not, with tRNS
// or without, of odd sizes, each row filtered in turn, compressed by zlib
// and split over IDAT chunks; and the files that break a rule of the
// chunks' order and lengths. Pixels and refusals must match byte for byte.
#include "formats/png.hpp"
#include "libpng_reference.hpp"
#include "png_maker.hpp"
#include "png_rule_cases.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using bytes = std::string;
using namespace std::string_literals;

struct decoding {
    result outcome;
    formats::png::picture picture;
};

// Decodes `file` both ways and expects the same; returns libpng's outcome.
result expect_same(const bytes& file, const std::string& what)
{
    decoding native;
    native.outcome = formats::png::decode(file, native.picture);
    decoding reference;
    reference.outcome = libpng_reference::decode(file, reference.picture);
    EXPECT_EQ(native.outcome.what, reference.outcome.what) << what;
    EXPECT_EQ(native.outcome.detail, reference.outcome.detail) << what;
    EXPECT_EQ(native.picture.width, reference.picture.width) << what;
    EXPECT_EQ(native.picture.height, reference.picture.height) << what;
    EXPECT_TRUE(native.picture.rgba == reference.picture.rgba) << what;
    return reference.outcome;
}

// A sample of `depth` bits that looks random, the same for the same place.
unsigned sample_at(std::uint32_t x, std::uint32_t y, unsigned channel, int depth)
{
    std::uint32_t mixed = (x * 73856093U) ^ (y * 19349663U) ^ (channel * 83492791U);
    mixed ^= mixed >> 13U;
    mixed *= 0x5BD1E995U;
    mixed ^= mixed >> 15U;
    return mixed & ((1U << static_cast<unsigned>(depth)) - 1U);
}

bytes deflated(const bytes& rows, int level)
{
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    bytes out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
              static_cast<uLong>(rows.size()), level);
    out.resize(size);
    return out;
}

struct colour_case {
    int colour_type;
    int depth;
};

const std::vector<colour_case> COLOUR_CASES = {
    {0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
    {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16},
};

// The picture of `colours` at `width` x `height`, with tRNS where `keyed`:
// a grey level or an RGB colour that its pixels have, or alphas for the
// first entries of PLTE.
png_maker::image picture_of(const colour_case& colours, std::uint32_t width, std::uint32_t height, bool keyed)
{
    png_maker::image picture;
    picture.width = width;
    picture.height = height;
    picture.depth = colours.depth;
    picture.colour_type = colours.colour_type;
    picture.filter = 5;
    const int depth = colours.depth;
    const auto samples = static_cast<unsigned>(png_maker::channels(colours.colour_type));
    picture.pixel = [depth, samples](std::uint32_t x, std::uint32_t y) {
        std::vector<unsigned> pixel;
        for (unsigned channel = 0; channel < samples; ++channel) {
            pixel.push_back(sample_at(x, y, channel, depth));
        }
        return pixel;
    };
    if (colours.colour_type == 3) {
        for (unsigned entry = 0; entry < (1U << static_cast<unsigned>(depth)); ++entry) {
            for (unsigned channel = 0; channel < 3; ++channel) {
                picture.palette += static_cast<char>(sample_at(entry, 99, channel, 8));
            }
        }
        if (keyed) {
            picture.transparency = "\x00\x80\x01"s.substr(0, depth == 1 ? 2 : 3);
        }
    } else if (keyed && (colours.colour_type == 0 || colours.colour_type == 2)) {
        // The key of the pixel at 1, 0, so that at least one matches.
        for (unsigned channel = 0; channel < samples; ++channel) {
            const unsigned value = sample_at(1, 0, channel, depth);
            picture.transparency += static_cast<char>(value >> 8U);
            picture.transparency += static_cast<char>(value & 0xFFU);
        }
    }
    return picture;
}

TEST(png_libpng, every_colour_type_depth_interlacing_and_size_decodes_as_libpng_decodes_it)
{
    for (const colour_case& colours : COLOUR_CASES) {
        for (const bool interlaced : {false, true}) {
            for (const bool keyed : {false, true}) {
                for (const std::uint32_t width : {1U, 3U, 7U, 13U, 33U}) {
                    for (const std::uint32_t height : {1U, 5U, 9U}) {
                        png_maker::image picture = picture_of(colours, width, height, keyed);
                        picture.interlaced = interlaced;
                        picture.deflate = [](const bytes& rows) { return deflated(rows, 9); };
                        picture.most_in_a_chunk = width % 2 == 0 ? 0 : 7;
                        const result decoded = expect_same(
                            png_maker::encode(picture),
                            "type " + std::to_string(colours.colour_type) + " at " +
                                std::to_string(colours.depth) + (interlaced ? ", interlaced" : "") +
                                (keyed ? ", with tRNS " : " ") + std::to_string(width) + " x " +
                                std::to_string(height));
                        EXPECT_TRUE(decoded.done()) << decoded.detail;
                    }
                }
            }
        }
    }
}

TEST(png_libpng, every_16_bit_value_rounds_as_libpng_rounds_it)
{
    png_maker::image picture;
    picture.width = 256;
    picture.height = 256;
    picture.depth = 16;
    picture.colour_type = 0;
    picture.pixel = [](std::uint32_t x, std::uint32_t y) { return std::vector<unsigned>{y << 8U | x}; };
    EXPECT_TRUE(expect_same(png_maker::encode(picture), "every 16-bit level").done());
}

TEST(png_libpng, a_large_picture_in_many_chunks_and_pieces_decodes_as_libpng_decodes_it)
{
    // Past libpng's pieces of 8 KiB, over chunks of odd lengths, a row
    // spanning several.
    for (const int level : {0, 1, 9}) {
        png_maker::image picture = picture_of({6, 16}, 1021, 37, false);
        picture.deflate = [level](const bytes& rows) { return deflated(rows, level); };
        picture.most_in_a_chunk = 10007;
        EXPECT_TRUE(
            expect_same(png_maker::encode(picture), "RGBA 16, level " + std::to_string(level)).done());
    }
}

TEST(png_libpng, each_file_that_breaks_a_rule_of_its_chunks_is_refused_as_libpng_refuses_it)
{
    for (const png_rule_cases::rule_case& each : png_rule_cases::cases()) {
        const result refused = expect_same(each.file, each.what);
        EXPECT_EQ(refused.detail, "is not a palette: "s + each.detail) << each.what;
    }
}

} // namespace
