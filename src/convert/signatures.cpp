// The magic numbers, each as its format's own definition gives it.
#include "signatures.hpp"

#include "byte_order.hpp"
#include "bytes.hpp"
#include "swatch_signature.hpp"
#include "text.hpp"
#include "text_signature.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

// A peek at an input's first bytes holds a whole head.
static_assert(SIGNATURE_HEAD_SIZE <= peeking_source::MOST_AHEAD);

namespace {

using namespace std::string_view_literals;
using text::starts_with;

bool starts_after_mark(std::string_view head, std::string_view start)
{
    if (starts_with(head, text::UTF8_BYTE_ORDER_MARK)) {
        head.remove_prefix(text::UTF8_BYTE_ORDER_MARK.size());
    }
    return starts_with(head, start);
}

// "BM" alone is too common a pair of bytes, so the size of the header that
// follows the 14-byte file header must be one of the headers' sizes too.
bool is_bmp(std::string_view head)
{
    constexpr std::array<std::uint32_t, 8> HEADER_SIZES = {12, 16, 40, 52, 56, 64, 108, 124};
    return starts_with(head, "BM") && head.size() >= 18 &&
           std::find(HEADER_SIZES.begin(), HEADER_SIZES.end(), little_endian_of<4>(head, 14)) !=
               HEADER_SIZES.end();
}

bool is_riff_of(std::string_view head, std::string_view form)
{
    return head.size() >= 12 && starts_with(head, "RIFF") && head.substr(8, 4) == form;
}

bool is_tiff(std::string_view head)
{
    // Classic TIFF's 42, and BigTIFF's 43, in the byte order its first two
    // bytes name.
    return starts_with(head, "II*\0"sv) || starts_with(head, "MM\0*"sv) || starts_with(head, "II+\0"sv) ||
           starts_with(head, "MM\0+"sv);
}

using file_size = std::optional<std::uint64_t>;

// A test that the head alone answers, as a signature's.
template <bool (*TEST)(std::string_view)> bool by_head(std::string_view head, file_size /*size*/)
{
    return TEST(head);
}

struct signature {
    file_kind kind;
    // cppcheck-suppress unusedStructMember ; read through kind_name's search
    std::string_view name;
    bool (*told_by)(std::string_view head, file_size size);
};

// In the order they are asked: the palettes before text, which they are too.
constexpr std::array<signature, 13> signatures = {{
    {file_kind::png, "a PNG picture",
     [](std::string_view head, file_size /*size*/) { return starts_with(head, "\x89PNG\r\n\x1A\n"); }},
    {file_kind::gimp_palette, "a GIMP palette",
     [](std::string_view head, file_size /*size*/) { return starts_after_mark(head, "GIMP Palette"); }},
    {file_kind::jasc_palette, "a JASC-PAL palette",
     [](std::string_view head, file_size /*size*/) { return starts_after_mark(head, "JASC-PAL"); }},
    {file_kind::riff_palette, "a RIFF palette",
     [](std::string_view head, file_size /*size*/) { return is_riff_of(head, "PAL "); }},
    {file_kind::aco_palette, "an Adobe Color Swatch file", is_aco},
    {file_kind::ase_palette, "an Adobe Swatch Exchange file", by_head<is_ase>},
    {file_kind::jpeg, "a JPEG picture",
     [](std::string_view head, file_size /*size*/) { return starts_with(head, "\xFF\xD8\xFF"); }},
    {file_kind::gif, "a GIF picture",
     [](std::string_view head, file_size /*size*/) {
         return starts_with(head, "GIF87a") || starts_with(head, "GIF89a");
     }},
    {file_kind::bmp, "a BMP picture", by_head<is_bmp>},
    {file_kind::webp, "a WebP picture",
     [](std::string_view head, file_size /*size*/) { return is_riff_of(head, "WEBP"); }},
    {file_kind::tiff, "a TIFF picture", by_head<is_tiff>},
    {file_kind::utf16_text, "UTF-16 text", by_head<is_utf16_text>},
    {file_kind::text, "text", by_head<is_utf8_text>},
}};

} // namespace

file_kind kind_of_head(std::string_view head, std::optional<std::uint64_t> size)
{
    head = head.substr(0, SIGNATURE_HEAD_SIZE);
    const auto* found =
        std::find_if(signatures.begin(), signatures.end(),
                     [head, size](const signature& entry) { return entry.told_by(head, size); });
    return found == signatures.end() ? file_kind::other : found->kind;
}

std::string_view kind_name(file_kind kind)
{
    const auto* found = std::find_if(signatures.begin(), signatures.end(),
                                     [kind](const signature& entry) { return entry.kind == kind; });
    return found == signatures.end() ? std::string_view() : found->name;
}

bool is_picture(file_kind kind)
{
    return kind == file_kind::png || kind == file_kind::jpeg || kind == file_kind::gif ||
           kind == file_kind::bmp || kind == file_kind::webp || kind == file_kind::tiff;
}

bool is_palette(file_kind kind)
{
    return kind == file_kind::gimp_palette || kind == file_kind::jasc_palette ||
           kind == file_kind::riff_palette || kind == file_kind::aco_palette ||
           kind == file_kind::ase_palette;
}

bool is_read_back(file_kind kind)
{
    return kind == file_kind::png || is_palette(kind);
}

bool is_text(file_kind kind)
{
    return kind == file_kind::utf16_text || kind == file_kind::text;
}
