#include "conversion.hpp"
#include "formats.hpp"
#include "signatures.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using bytes = std::string;
using namespace std::string_literals;

// Text whose 256th byte begins a two-byte sequence, the rest of which
// follows.
bytes cut_by_the_head()
{
    bytes text = "ab\n";
    while (text.size() < SIGNATURE_HEAD_SIZE - 1) {
        text += "\xC3\xA9"; // U+00E9
    }
    return text + "\xC3\xA9 and more\n";
}

TEST(KindOfHead, TellsEachKindByItsFirstBytes)
{
    const struct {
        const char* from;
        bytes head;
        file_kind kind;
    } cases[] = {
        // The eight-byte PNG signature, then the IHDR chunk's length and type.
        {"PNG", "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"s, file_kind::png},
        {"PNG, its signature cut short", "\x89PNG\r\n\x1A"s, file_kind::other},
        // The palettes' headers as palconv writes them, and after the UTF-8
        // byte-order mark that some editors put first.
        {"GIMP", "GIMP Palette\nName: colours\nColumns: 16\n#\n  0  32  74\tIndex 0\n"s,
         file_kind::gimp_palette},
        {"GIMP after a mark", "\xEF\xBB\xBFGIMP Palette\r\nName: colours\r\n"s, file_kind::gimp_palette},
        {"JASC-PAL", "JASC-PAL\r\n0100\r\n3\r\n0 32 74\r\n"s, file_kind::jasc_palette},
        {"JASC-PAL after a mark", "\xEF\xBB\xBFJASC-PAL\r\n0100\r\n"s, file_kind::jasc_palette},
        // RIFF: "RIFF", a 32-bit little-endian size, then the form type.
        {"RIFF PAL", "RIFF\x14\0\0\0PAL data\x08\0\0\0\0\x03\x01\0"s, file_kind::riff_palette},
        {"RIFF WEBP", "RIFF\x24\0\0\0WEBPVP8 "s, file_kind::webp},
        {"RIFF WAVE, no picture", "RIFF\x24\0\0\0WAVEfmt "s, file_kind::other},
        {"RIFF, its form cut short", "RIFF\x04\0\0\0PAL"s, file_kind::other},
        // JPEG: the start-of-image marker FF D8, then the next marker's FF,
        // here JFIF's APP0 and Exif's APP1.
        {"JPEG (JFIF)", "\xFF\xD8\xFF\xE0\0\x10JFIF\0"s, file_kind::jpeg},
        {"JPEG (Exif)", "\xFF\xD8\xFF\xE1\x12\x34"s + "Exif\0\0"s, file_kind::jpeg},
        {"GIF 87a", "GIF87a\x10\0\x10\0\x80\0\0"s, file_kind::gif},
        {"GIF 89a", "GIF89a\x10\0\x10\0\x80\0\0"s, file_kind::gif},
        // BMP: "BM", the file's size, two reserved words, the pixels'
        // offset, then the size of the header that follows: 40 for
        // BITMAPINFOHEADER, 124 for BITMAPV5HEADER, 12 for OS/2's.
        {"BMP", "BM\x36\x04\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"s, file_kind::bmp},
        {"BMP, version 5", "BM\x8A\x04\0\0\0\0\0\0\x8A\0\0\0\x7C\0\0\0"s, file_kind::bmp},
        {"BMP, OS/2", "BM\x1A\x03\0\0\0\0\0\0\x1A\0\0\0\x0C\0\0\0"s, file_kind::bmp},
        {"colour words 0x4D42 first, no BMP",
         "BM\x21\x04\xAE\xF8\xFF\x0F\x21\x04\xAE\xF8\xFF\x0F\x21\x04\xAE\xF8"s, file_kind::other},
        {"BMP, its header cut short", "BM\x36\x04\0\0\0\0\0\0\x36\0\0\0\x28"s, file_kind::other},
        // TIFF: the byte order, "II" or "MM", then 42 in it; BigTIFF's 43.
        {"TIFF, little-endian", "II*\0\x08\0\0\0"s, file_kind::tiff},
        {"TIFF, big-endian", "MM\0*\0\0\0\x08"s, file_kind::tiff},
        {"BigTIFF", "II+\0\x08\0\0\0"s, file_kind::tiff},
        // A GIMP palette saved by Notepad as "Unicode", either order.
        {"UTF-16LE", "\xFF\xFEG\0I\0M\0P\0 \0P\0a\0l\0e\0t\0t\0e\0\r\0\n\0"s, file_kind::utf16_text},
        {"UTF-16BE", "\xFE\xFF\0G\0I\0M\0P\0\r\0\n"s, file_kind::utf16_text},
        {"UTF-16LE, a pair: U+1F3A8", "\xFF\xFE\x3C\xD8\xA8\xDF\n\0"s, file_kind::utf16_text},
        {"UTF-16LE, a low surrogate alone", "\xFF\xFE\xA8\xDF\n\0"s, file_kind::other},
        {"colour words 0xFEFF, 0x0000 first", "\xFF\xFE\0\0\x21\x04\n\0"s, file_kind::other},
        {"UTF-16LE with no line end",
         "\xFF\xFE"
         "f\0f\0"s,
         file_kind::other},
        // Text: hex and Paint.NET palettes as palconv writes them, UTF-8.
        {"hex", "000000\n2020ff\n"s, file_kind::text},
        {"Paint.NET", "; paint.net Palette File\r\nFF000000\r\n"s, file_kind::text},
        {"UTF-8", "Name: caf\xC3\xA9\n"s, file_kind::text},
        {"tabs, and a lone CR", "0\t32\t74\rend"s, file_kind::text},
        {"no line end", "ff0000"s, file_kind::other},
        {"a NUL", "ff\0\n"s, file_kind::other},
        {"DEL", "\x7F\n"s, file_kind::other},
        {"Latin-1, no UTF-8", "caf\xE9\n"s, file_kind::other},
        {"an overlong form", "\xC0\xAF\n"s, file_kind::other},
        {"an encoded surrogate", "\xED\xA0\x80\n"s, file_kind::other},
        {"a C1 control", "\xC2\x85\n"s, file_kind::other},
        // A sequence cut by the end of the first 256 bytes, not the file's.
        {"UTF-8 cut by the head", cut_by_the_head(), file_kind::text},
        {"UTF-8 cut by the file's end", "a\n\xC3"s, file_kind::other},
        {"a line end past the first 256 bytes", bytes(256, 'a') + "\n", file_kind::other},
        {"the fixture's colour words", "\x21\x04\xAE\xF8\xFF\x0F"s, file_kind::other},
        {"an empty file", ""s, file_kind::other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kind_of_head(c.head), c.kind) << c.from;
    }
}

// An Adobe Color Swatch file as palconv writes it, of `count` swatches.
bytes aco_of(std::size_t count)
{
    const bytes words(2 * count, '\x21');
    memory_source in(words);
    bytes file;
    string_sink out(file);
    EXPECT_TRUE(write_palette(palette_format::aco, "x.aco", in, out).done());
    return file;
}

TEST(KindOfHead, TellsAnAdobeSwatchFileByItsLayoutAndSize)
{
    const bytes small = aco_of(3);
    const bytes large = aco_of(64);
    const bytes plain = small.substr(0, 4 + 10 * 3);
    const auto kind = [](const bytes& file, std::optional<std::uint64_t> size) {
        return kind_of_head(file.substr(0, SIGNATURE_HEAD_SIZE), size);
    };
    const struct {
        const char* from;
        file_kind kind;
        file_kind expected;
    } cases[] = {
        // A whole file in the head needs no size; a longer one does.
        {"both versions", kind(small, std::nullopt), file_kind::aco_palette},
        {"both versions, of a size", kind(small, small.size()), file_kind::aco_palette},
        {"both versions and a byte", kind(small + "\0"s, std::nullopt), file_kind::other},
        {"version 1 alone", kind(plain, std::nullopt), file_kind::aco_palette},
        {"version 1 short of a byte", kind(plain.substr(0, plain.size() - 1), std::nullopt),
         file_kind::other},
        {"version 2 alone", kind(small.substr(plain.size()), std::nullopt), file_kind::aco_palette},
        {"version 2 counting one less",
         kind(plain + "\x00\x02\x00\x02"s + small.substr(plain.size() + 4), std::nullopt), file_kind::other},
        {"a swatch in no space ACO has", kind("\x00\x01\x00\x01\x01\x00"s + bytes(8, '\0'), std::nullopt),
         file_kind::other},
        {"64 swatches", kind(large, large.size()), file_kind::aco_palette},
        {"64 swatches, no size", kind(large, std::nullopt), file_kind::other},
        {"64 swatches, too small for version 2", kind(large, 4 + 640 + 4 + 14 * 63), file_kind::other},
        {"ASE", kind("ASEF\x00\x01\x00\x00\x00\x00\x00\x00"s, std::nullopt), file_kind::ase_palette},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.kind, c.expected) << c.from;
    }
}

TEST(KindOfHead, NeverTakesLevelsForAnything)
{
    // Every 256 bytes of the raw palette of every 12-bit word: no level is
    // 0x0A or 0x0D, nor the byte that begins any magic number.
    bytes palette;
    for (unsigned word = 0; word < 4096; ++word) {
        for (const std::uint8_t level : decode_colour_word(static_cast<std::uint16_t>(word))) {
            palette += static_cast<char>(level);
        }
    }
    for (std::size_t at = 0; at + SIGNATURE_HEAD_SIZE <= palette.size(); ++at) {
        ASSERT_EQ(kind_of_head(palette.substr(at, SIGNATURE_HEAD_SIZE)), file_kind::other) << "at " << at;
    }
}

TEST(KindName, NamesEachKindForMessages)
{
    // As the refusals put them: `"x" is a PNG picture, not colour words`.
    const struct {
        file_kind kind;
        const char* name;
        bool picture;
        bool palette;
        bool read_back;
        bool text;
    } cases[] = {
        {file_kind::other, "", false, false, false, false},
        {file_kind::png, "a PNG picture", true, false, true, false},
        {file_kind::gimp_palette, "a GIMP palette", false, true, true, false},
        {file_kind::jasc_palette, "a JASC-PAL palette", false, true, true, false},
        {file_kind::riff_palette, "a RIFF palette", false, true, true, false},
        {file_kind::aco_palette, "an Adobe Color Swatch file", false, true, true, false},
        {file_kind::ase_palette, "an Adobe Swatch Exchange file", false, true, true, false},
        {file_kind::jpeg, "a JPEG picture", true, false, false, false},
        {file_kind::gif, "a GIF picture", true, false, false, false},
        {file_kind::bmp, "a BMP picture", true, false, false, false},
        {file_kind::webp, "a WebP picture", true, false, false, false},
        {file_kind::tiff, "a TIFF picture", true, false, false, false},
        {file_kind::utf16_text, "UTF-16 text", false, false, false, true},
        {file_kind::text, "text", false, false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kind_name(c.kind), c.name);
        EXPECT_EQ(is_picture(c.kind), c.picture) << c.name;
        EXPECT_EQ(is_palette(c.kind), c.palette) << c.name;
        EXPECT_EQ(is_read_back(c.kind), c.read_back) << c.name;
        EXPECT_EQ(is_text(c.kind), c.text) << c.name;
    }
}

} // namespace
