// The PNG decoder against damaged and hostile files: each refused, with
// the decoder's own words for what it found, and nothing decoded; and the
// sound file each is made from, read.
#include "formats/png.hpp"
#include "png_maker.hpp"
#include "png_rule_cases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bytes = std::string;
using namespace std::string_literals;
using png_maker::chunk;
using png_maker::put_be;

// These 8 bytes set the offsets used below: IHDR begins at 8 and, with 13 bytes of data and 12
// around them, ends at 33, where the next chunk starts.
const bytes SIGNATURE = "\x89PNG\r\n\x1A\n"s;
// An empty chunk is 12 bytes: length, type and CRC. The cases that cut 12 or 16 bytes off the end
// of a file count on this.
const bytes END = chunk("IEND", "");

// Builds IHDR's 13 bytes of data without checking them, so that a case can ask for values PNG does
// not have. The depth, colour type and interlace method are raw byte values, not digits.
bytes header(std::uint32_t width, std::uint32_t height, char depth = 8, char colours = 6, char interlace = 0)
{
    bytes data;
    put_be(data, width);
    put_be(data, height);
    // The two zeros are the compression and filter methods. Without the s suffix the literal would
    // end at its first zero and add nothing.
    return data + depth + colours + "\0\0"s + interlace;
}

// 16 x 1 RGBA: two opaque colours, then transparent pixels.
bytes swatch_rows()
{
    // One row of 65 bytes: filter type 0, which leaves the bytes as they are, then 16 pixels of 4
    // bytes each.
    return "\0"s + "\x20\x4A\x94\xFF\xFF\xBD\x00\xFF"s + bytes(14 * 4, '\0');
}

// A zlib stream of one stored block of `data` under the checksum of
// `checksum_of`.
bytes stored_as(const bytes& data, const bytes& checksum_of)
{
    const bytes right = png_maker::stored(checksum_of);
    // The 7 bytes are the zlib header (2) and the stored block's header (5). This holds only while
    // the data fits in one stored block, at most 65535 bytes; the last 4 bytes are the Adler-32.
    return png_maker::stored(data).substr(0, 7 + data.size()) + right.substr(right.size() - 4);
}

// The swatches picture, its image data given.
bytes swatches(const bytes& image_data)
{
    return SIGNATURE + chunk("IHDR", header(16, 1)) + chunk("IDAT", image_data) + END;
}

bytes rgba_of(const formats::png::picture& decoded)
{
    return {decoded.rgba.begin(), decoded.rgba.end()};
}

bytes repeated(const bytes& piece, std::size_t times)
{
    bytes all;
    for (std::size_t i = 0; i < times; ++i) {
        all += piece;
    }
    return all;
}

// Takes the file by value, so the caller's copy stays sound for the next case. The offset must lie
// within it, as the write is not bounds-checked.
bytes with_byte(bytes file, std::size_t offset, char byte)
{
    file[offset] = byte;
    return file;
}

// A label for failure messages, the file, and the refusal expected for it, less the "is not a
// palette: " that the test puts in front.
struct hostile {
    const char* what;
    bytes file;
    const char* detail;
};

// Most cases alter the sound swatches file. A case may break more than one rule, and then its
// expected text settles which one the decoder reports.
std::vector<hostile> hostiles()
{
    const bytes rows = swatch_rows();
    // Its stream is 2 + 5 + 65 + 4 = 76 bytes, so the IDAT chunk runs from 33 to 121 and the file
    // is 133 bytes long. With IEND cut off, a tEXt chunk of one byte takes 121 to 134, which is
    // where the late IDAT is reported.
    const bytes sound = swatches(png_maker::stored(rows));
    // Byte 5 is the red of the second pixel, after the filter byte and the first pixel's four:
    // 0xFF becomes 0x11.
    const bytes recoloured = with_byte(rows, 5, '\x11');
    // The IDAT chunk's CRC, which sits just before the 12 bytes of IEND.
    const bytes stale_crc = sound.substr(sound.size() - 16, 4);
    // The CRC is right here, since chunk() works it out from the changed data; only the Adler-32
    // inside the stream is that of the old rows.
    const bytes bad_idat_crc = swatches(stored_as(recoloured, rows));
    const bytes cgbi = chunk("CgBI", "\x50\x00\x20\x06"s);
    // Parentheses matter: braces would make a string of listed characters rather than 5 MiB of x.
    bytes big_text(5U << 20U, 'x');
    // Byte 29 of the sound file is the first of IHDR's CRC: 8 + 4 + 4 + 13. Of the 76-byte stream,
    // 40 bytes end inside the stored block and 74 keep two of the checksum's four. The 0x07 in the
    // damaged stream marks a last block of type 3, which deflate reserves. The empty blocks are 5
    // bytes each, so 2^20 of them make 5 MiB that inflate to nothing.
    return {
        // The reproducers, as make_png_hostile.py makes them.
        {"a bomb: 1 MiB that inflates to 256 MiB", swatches(png_maker::zeros_deflated((256U << 20U) / 258)),
         "its image data inflates to more than its 16 x 1 pixels need"},
        {"CgBI first", SIGNATURE + cgbi + chunk("IHDR", header(4096, 4096, 16)) + chunk("IDAT", "") + END,
         "its first chunk is CgBI, not IHDR"},
        {"a bad IHDR CRC", with_byte(sound, 29, static_cast<char>(sound[29] ^ 1)),
         "its IHDR chunk, at offset 8, does not match its CRC"},
        {"a colour changed, its CRC and checksum stale",
         bad_idat_crc.substr(0, bad_idat_crc.size() - 16) + stale_crc + END,
         "its IDAT chunk, at offset 33, does not match its CRC"},
        {"a colour changed, its checksum stale", bad_idat_crc,
         "its image data does not match its zlib checksum"},
        {"an index past the PLTE",
         SIGNATURE + chunk("IHDR", header(3, 1, 8, 3)) + chunk("PLTE", "\x20\x4A\x94\xFF\xBD\x00"s) +
             chunk("IDAT", png_maker::stored("\0\x00\x01\x05"s)) + END,
         "its pixel in row 1, column 3 has palette index 5, past the 2 colours of its PLTE chunk"},
        // The rest of the structure.
        {"too big a file", sound + bytes(16U << 20U, '\0'), "a PNG picture of more than 16 MiB"},
        {"no IEND", sound.substr(0, sound.size() - 12), "its PNG chunks are cut short"},
        {"a first chunk of no letters", SIGNATURE + chunk("\x01\x02\x7F\xFF"s, "") + END,
         "its first chunk is 0x01027FFF, not IHDR"},
        {"a short IHDR", SIGNATURE + chunk("IHDR", header(16, 1).substr(0, 12)) + END,
         "its IHDR chunk holds 12 bytes, not 13"},
        {"no pixels", SIGNATURE + chunk("IHDR", header(0, 1)) + chunk("IDAT", png_maker::stored("\0"s)) + END,
         "its 0 x 1 pixels make no picture"},
        {"RGB at 4 bits", SIGNATURE + chunk("IHDR", header(16, 1, 4, 2)) + END,
         "its colour type 2 at 4 bits a sample is not one PNG has"},
        {"interlace method 2", SIGNATURE + chunk("IHDR", header(16, 1, 8, 6, 2)) + END,
         "its header names a compression, filter or interlace method that PNG does not have"},
        {"an unknown critical chunk", sound.substr(0, 33) + cgbi + sound.substr(33),
         "its CgBI chunk, at offset 33, is critical but not one PNG defines"},
        {"5 MiB of text", sound.substr(0, 33) + chunk("tEXt", big_text) + sound.substr(33),
         "its tEXt chunk, at offset 33, holds more than the 4 MiB a chunk but IDAT may"},
        {"IDAT after another chunk after IDAT",
         sound.substr(0, sound.size() - 12) + chunk("tEXt", "a") + chunk("IDAT", "") + END,
         "its IDAT chunk, at offset 134, follows other chunks after the image data"},
        {"no IDAT", SIGNATURE + chunk("IHDR", header(16, 1)) + END, "it has no IDAT chunk"},
        // The image data.
        {"a gzip header", swatches("\x1F\x8B"s + png_maker::stored(rows).substr(2)),
         "its image data does not begin with a zlib header"},
        {"too little", swatches(png_maker::stored(rows.substr(0, 64))),
         "its image data inflates to less than its 16 x 1 pixels need"},
        {"cut inside the stream", swatches(png_maker::stored(rows).substr(0, 40)),
         "its image data ends before its zlib stream does"},
        {"cut inside the checksum", swatches(png_maker::stored(rows).substr(0, 74)),
         "its image data ends before its zlib checksum"},
        {"more after the stream", swatches(png_maker::stored(rows) + "\0"s),
         "its image data goes on past the end of its zlib stream"},
        {"a damaged stream", swatches("\x78\x01\x07"s + rows),
         "its image data is damaged: it does not inflate"},
        // What cannot be decoded, named by the chunk the decoder was reading.
        {"filter type 5", swatches(png_maker::stored(with_byte(rows, 0, '\x05'))),
         "its IDAT chunk, at offset 33, cannot be decoded"},
        {"5 MiB of empty deflate blocks in one IDAT chunk, past the limit on a chunk",
         swatches("\x78\x01"s + repeated("\x00\x00\x00\xFF\xFF"s, 1U << 20U) +
                  png_maker::stored(rows).substr(2)),
         "its IDAT chunk, at offset 33, cannot be decoded"},
        {"indexed without a PLTE",
         SIGNATURE + chunk("IHDR", header(4, 1, 8, 3)) + chunk("IDAT", png_maker::stored(bytes(5, '\0'))) +
             END,
         "its IDAT chunk, at offset 33, cannot be decoded"},
    };
}

TEST(png_decode, each_damaged_or_hostile_file_is_refused_and_nothing_decoded)
{
    for (const hostile& each : hostiles()) {
        formats::png::picture decoded;
        const result refused = formats::png::decode(each.file, decoded);
        EXPECT_EQ(refused.what, result::fault::refused) << each.what;
        EXPECT_EQ(refused.detail, "is not a palette: "s + each.detail) << each.what;
        // A caller must not find a half-decoded picture, even where the fault lies after rows that
        // were sound, as with a bad checksum.
        EXPECT_TRUE(decoded.rgba.empty() && decoded.width == 0 && decoded.height == 0) << each.what;
    }
}

// The same cases go through libpng in png_libpng_test.cpp; here the texts are checked without
// needing it.
TEST(png_decode, each_file_that_breaks_a_rule_of_its_chunks_or_rows_is_refused)
{
    for (const png_rule_cases::rule_case& each : png_rule_cases::cases()) {
        formats::png::picture decoded;
        const result refused = formats::png::decode(each.file, decoded);
        EXPECT_EQ(refused.detail, "is not a palette: "s + each.detail) << each.what;
        EXPECT_TRUE(decoded.rgba.empty() && decoded.width == 0) << each.what;
    }
}

TEST(png_decode, the_files_the_hostile_ones_are_made_from_decode)
{
    // One picture serves all three decodes, so each must replace what the last one left, not add
    // to it.
    formats::png::picture decoded;
    const bytes rows = swatch_rows();
    ASSERT_TRUE(formats::png::decode(swatches(png_maker::stored(rows)), decoded).done());
    EXPECT_EQ(rgba_of(decoded), rows.substr(1));
    // The same rows, split over IDAT chunks of one byte, some empty.
    const bytes stream = png_maker::stored(rows);
    bytes split = SIGNATURE + chunk("IHDR", header(16, 1));
    for (const char byte : stream) {
        // Each one-byte chunk is followed by an empty one, so the zlib header, the block header
        // and the checksum all straddle chunks, and an empty IDAT must not pass for the end of the
        // data.
        split += chunk("IDAT", bytes(1, byte)) + chunk("IDAT", "");
    }
    ASSERT_TRUE(formats::png::decode(split + END, decoded).done());
    EXPECT_EQ(rgba_of(decoded), rows.substr(1));
    // The pixels of the indexed picture, every index within its PLTE.
    const bytes indexed = SIGNATURE + chunk("IHDR", header(3, 1, 8, 3)) +
                          chunk("PLTE", "\x20\x4A\x94\xFF\xBD\x00"s) + chunk("tRNS", "\x80"s) +
                          chunk("IDAT", png_maker::stored("\0\x00\x01\x01"s)) + END;
    ASSERT_TRUE(formats::png::decode(indexed, decoded).done());
    // tRNS holds one alpha, 0x80, for entry 0; entry 1 has none and so is opaque. The indices 0,
    // 1, 1 give these 12 bytes.
    EXPECT_EQ(rgba_of(decoded), "\x20\x4A\x94\x80\xFF\xBD\x00\xFF\xFF\xBD\x00\xFF"s);
}

// Sizes up to 17 cover two whole 8 x 8 interlacing tiles and one pixel more. At width 4, for
// example, the second pass, which starts at column 4, is empty; at width 5 it has one column.
TEST(png_decode, every_interlaced_size_inflates_to_what_its_passes_need)
{
    // A pass with no columns or no rows has no bytes: any slip in that
    // arithmetic refuses a sound picture.
    for (std::uint32_t width = 1; width <= 17; ++width) {
        for (std::uint32_t height = 1; height <= 17; ++height) {
            png_maker::image picture;
            picture.width = width;
            picture.height = height;
            // At 2 bits a sample, a pass whose width is not a multiple of four ends partway
            // through a byte, so the rounding up is tested too.
            picture.depth = 2;
            picture.colour_type = 0;
            picture.interlaced = true;
            picture.pixel = [](std::uint32_t x, std::uint32_t y) {
                // The sample must fit in 2 bits, as the encoder does not mask it. The braces make
                // a vector of one sample; parentheses would make that many zeros.
                return std::vector<unsigned>{(x + y) % 4};
            };
            formats::png::picture decoded;
            const result read = formats::png::decode(png_maker::encode(picture), decoded);
            // Success is the whole check: a wrong count of bytes would be refused as too much or
            // too little image data.
            EXPECT_TRUE(read.done()) << width << " x " << height << ": " << read.detail;
        }
    }
}

TEST(png_decode, rows_come_as_runs_that_cover_every_pixel_once_within_the_limits_given)
{
    png_maker::image picture;
    picture.width = 11;
    picture.height = 6;
    picture.depth = 8;
    picture.colour_type = 0;
    picture.interlaced = true;
    // Cycles through filter types 0 to 4, row by row across the passes, so undoing a filter needs
    // the right row above.
    picture.filter = 5;
    picture.pixel = [](std::uint32_t x, std::uint32_t y) { return std::vector<unsigned>{y * 11 + x}; };
    const bytes file = png_maker::encode(picture);
    std::vector<int> seen(11 * 6, 0);
    // The picture has 11 x 6 = 66 pixels, exactly the second limit, so this also shows that a
    // picture at the limit is let through. The text ends the refusal given when the pixels are too
    // many.
    const formats::png::limits bound{11, 66, 1U << 20U, "a small picture has"};
    const result read = formats::png::decode(file, bound, [&seen](const formats::png::pixel_run& run) {
        for (std::size_t i = 0; i < run.count; ++i) {
            // An interlaced pass gives pixels that are apart: a run of 2 from column 0 in steps of
            // 8 is columns 0 and 8.
            const std::size_t column = run.first_column + i * run.column_step;
            // Each pixel's grey level is its place.
            EXPECT_EQ(run.rgba[4 * i], run.row * 11 + column);
            // Counts rather than marks, so a pixel given twice shows as 2 and one left out as 0.
            ++seen[run.row * 11 + column];
        }
    });
    EXPECT_TRUE(read.done()) << read.detail;
    EXPECT_EQ(seen, std::vector<int>(11 * 6, 1));
    // One pixel fewer than the picture has, so the same file is now refused.
    const formats::png::limits smaller{11, 65, 1U << 20U, "a small picture has"};
    EXPECT_EQ(formats::png::decode(file, smaller, [](const formats::png::pixel_run&) {}).detail,
              "is not a palette: its 11 x 6 pixels are more than a small picture has");
    // One byte less than the file. The refusal then gives the limit in bytes, where the 16 MiB one
    // is given in MiB.
    const formats::png::limits fewer_bytes{11, 66, file.size() - 1, ""};
    EXPECT_EQ(formats::png::decode(file, fewer_bytes, [](const formats::png::pixel_run&) {}).detail,
              "is not a palette: a PNG picture of more than " + std::to_string(file.size() - 1) + " bytes");
}

} // namespace
