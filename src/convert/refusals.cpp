/*
 * Sorts a file by its first bytes or its name and answers with a result: done, or a refusal worded
 * to fit around the quoted file name. The three checks on content get the kind from kind_of_head
 * and its wording from kind_name, while the check on names goes by extension alone. None of them
 * keeps state or touches a file, so they don't depend on one another's order.
 */
#include "refusals.hpp"

#include "signatures.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace {

std::string lower(std::string_view text)
{
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char letter) {
        // Only ASCII letters change, whatever the locale, so the bytes of a UTF-8 name stay
        // intact.
        return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
    });
    return lowered;
}

struct picture_name {
    std::string_view extension;
    file_kind kind;
};

// The pictures palconv is most often asked for by name, and does not write.
constexpr std::array<picture_name, 7> UNWRITTEN_PICTURES = {{
    {".jpg", file_kind::jpeg},
    {".jpeg", file_kind::jpeg},
    {".gif", file_kind::gif},
    {".bmp", file_kind::bmp},
    {".webp", file_kind::webp},
    {".tif", file_kind::tiff},
    {".tiff", file_kind::tiff},
}};

} // namespace

result check_colour_words(std::string_view head, std::optional<std::uint64_t> size)
{
    const file_kind kind = kind_of_head(head, size);
    if (is_text(kind)) {
        return result::refused("is " + std::string(kind_name(kind)) + ", not colour words");
    }
    // Unrecognised bytes pass here, and so do pictures such as JPEG, which unpalconv does not
    // read.
    if (!is_read_back(kind)) {
        return {};
    }
    return result::refused("is " + std::string(kind_name(kind)) + ", not colour words (unpalconv reads it)");
}

result check_palette(palette_format told, std::string_view head)
{
    const file_kind kind = kind_of_head(head);
    // Asked before the raw test below, since is_text holds for UTF-16 too and would give the wrong
    // advice.
    if (kind == file_kind::utf16_text) {
        return result::refused("is UTF-16 text, which unpalconv does not read: save it as UTF-8");
    }
    if (is_picture(kind) && kind != file_kind::png) {
        return result::refused("is " + std::string(kind_name(kind)) +
                               ", which unpalconv does not read: it reads PNG pictures");
    }
    if (told == palette_format::raw && is_text(kind)) {
        return result::refused("is text, not a raw palette: name its format with --format");
    }
    return {};
}

result check_replaced(std::string_view head, std::optional<std::uint64_t> size)
{
    const file_kind kind = kind_of_head(head, size);
    if (!is_picture(kind) && !is_palette(kind) && !is_text(kind)) {
        return {};
    }
    return result::declined("won't replace",
                            "it holds " + std::string(kind_name(kind)) + ", not colour words");
}

result check_output_name(std::string_view file_name)
{
    const std::string lowered = lower(file_name);
    for (const picture_name& picture : UNWRITTEN_PICTURES) {
        // The strict comparison keeps the subtraction from wrapping and lets a bare ".jpg" pass;
        // "a.JPG" has 5 characters against 4, so its last 4 are compared.
        if (lowered.size() > picture.extension.size() &&
            lowered.compare(lowered.size() - picture.extension.size(), std::string::npos,
                            picture.extension) == 0) {
            // Dropping two characters removes the article: "a JPEG picture" becomes "JPEG
            // picture". Every kind in the table must have a name starting with "a ".
            return result::declined("won't write", "palconv writes no " +
                                                       std::string(kind_name(picture.kind)).substr(2) +
                                                       "; name it .png for a picture, or give --format");
        }
    }
    return {};
}
