// What a file is, told by its first bytes: a palette, a picture, text, or
// none of these, which may be colour words. The programs refuse by it a
// file given in the wrong place, before they write anything: colour words
// have no signature of their own, so this tells what a file is not.
#ifndef PALCONV_CONVERT_SIGNATURES_HPP
#define PALCONV_CONVERT_SIGNATURES_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

enum class file_kind {
    other, // none of those below: colour words, a raw palette, or anything else
    png,
    gimp_palette,
    jasc_palette,
    riff_palette,
    aco_palette,
    ase_palette,
    jpeg,
    gif,
    bmp,
    webp,
    tiff,
    utf16_text,
    text,
};

// How many first bytes kind_of_head looks at.
constexpr std::size_t SIGNATURE_HEAD_SIZE = 256;

// The kind of a file whose first SIGNATURE_HEAD_SIZE bytes, or all bytes of
// a shorter file, are `head`, and whose size is `size` where known. Each
// picture and palette is told by its magic number; GIMP and JASC-PAL
// palettes also after a UTF-8 byte-order mark, as unpalconv reads them; an
// Adobe Color Swatch file, which has none, by its layout and the size, as
// swatch_signature.hpp says. Text is printable ASCII or UTF-8, with tabs and line
// ends, holding a line end, or a UTF-16 byte-order mark followed by such
// text: a file of colour words or levels seldom passes for it, and never
// one that palconv wrote, whose levels are never 0x0A or 0x0D.
file_kind kind_of_head(std::string_view head, std::optional<std::uint64_t> size = std::nullopt);

// The kind as a message names it: "a PNG picture", "a GIMP palette",
// "UTF-16 text"; empty for `other`.
std::string_view kind_name(file_kind kind);

// Whether the kind is a picture (PNG included) or a palette file that
// counts its entries in its own way (GIMP, JASC-PAL, RIFF, ACO, ASE).
bool is_picture(file_kind kind);
bool is_palette(file_kind kind);

// Whether unpalconv reads a file of this kind without --format, told by
// its first bytes alone: PNG and the five palettes.
bool is_read_back(file_kind kind);

// Whether the kind is text that is no palette told by its first bytes: a
// hex list or a Paint.NET palette, which unpalconv reads as text only by
// name or --format, or any other text.
bool is_text(file_kind kind);

#endif
