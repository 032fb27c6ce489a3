// The table of formats, and how a format is chosen: by name, by an
// output's extension, or by an input's first bytes and then its extension.
#include "codecs.hpp"
#include "formats.hpp"
#include "signatures.hpp"
#include "text.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace formats {
namespace {

bool same_letters(std::string_view text, std::string_view upper)
{
    return text.size() == upper.size() &&
           std::equal(text.begin(), text.end(), upper.begin(), [](char letter, char expected) {
               return (letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter) ==
                      expected;
           });
}

// A JASC palette's first line in any case, so that its reader names what
// it found there.
bool told_jasc(std::string_view head, std::optional<std::uint64_t> /*size*/)
{
    if (text::starts_with(head, text::UTF8_BYTE_ORDER_MARK)) {
        head.remove_prefix(text::UTF8_BYTE_ORDER_MARK.size());
    }
    return same_letters(head.substr(0, 8), "JASC-PAL");
}

// The formats kind_of_head tells.
template <file_kind KIND> bool told_kind(std::string_view head, std::optional<std::uint64_t> size)
{
    return kind_of_head(head, size) == KIND;
}

// Any RIFF file but a WebP picture, and a big-endian one, so that its
// reader names the form it found.
bool told_riff(std::string_view head, std::optional<std::uint64_t> /*size*/)
{
    return head.size() >= 12 && (head.substr(0, 4) == "RIFF" || head.substr(0, 4) == "RIFX") &&
           head.substr(8, 4) != "WEBP";
}

struct format_entry {
    palette_format format;
    std::string_view name;
    writer write;
    reader read;
    // The extension, in lower case, of a file in this format: palconv
    // writes the format into a file so named without --format, and
    // unpalconv reads it so when the first bytes have not told. Empty for
    // none.
    std::string_view extension;
    // Whether the first bytes of an input are of this format; null for a
    // format that is not told by them.
    // cppcheck-suppress unusedStructMember ; read through find_entry's tests
    bool (*told_by)(std::string_view head, std::optional<std::uint64_t> size);
};

constexpr std::array<format_entry, 10> table = {{
    {palette_format::raw, "raw", write_raw, read_raw, "", nullptr},
    {palette_format::act, "act", write_act, read_act, "", nullptr},
    {palette_format::jasc, "jasc", write_jasc, read_jasc, "", told_jasc},
    {palette_format::gpl, "gpl", write_gpl, read_gpl, "gpl", told_kind<file_kind::gimp_palette>},
    {palette_format::riff, "riff", write_riff, read_riff, "", told_riff},
    {palette_format::hex, "hex", write_hex, read_hex, "hex", nullptr},
    {palette_format::paintnet, "paintnet", write_paintnet, read_paintnet, "txt", nullptr},
    {palette_format::png, "png", write_png, read_png, "png", told_kind<file_kind::png>},
    {palette_format::aco, "aco", write_aco, read_aco, "aco", told_kind<file_kind::aco_palette>},
    {palette_format::ase, "ase", write_ase, read_ase, "ase", told_kind<file_kind::ase_palette>},
}};

// The first entry that passes `test`, or null.
template <typename Test> const format_entry* find_entry(Test test)
{
    const auto* found = std::find_if(table.begin(), table.end(), test);
    return found == table.end() ? nullptr : found;
}

const format_entry& entry_for(palette_format format)
{
    return *std::find_if(table.begin(), table.end(),
                         [format](const format_entry& entry) { return entry.format == format; });
}

// The part of a path after its last separator, either kind, since a
// Windows path may use both.
std::string_view base_name(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string lower_extension(std::string_view path)
{
    const std::string_view base = base_name(path);
    const std::size_t dot = base.rfind('.');
    std::string extension(dot == std::string_view::npos || dot == 0 ? std::string_view()
                                                                    : base.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char letter) {
        return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
    });
    return extension;
}

// The format a file of that name is in: by its extension, any case.
palette_format named_format(std::string_view file_name)
{
    const std::string extension = lower_extension(file_name);
    const format_entry* named = find_entry([&extension](const format_entry& entry) {
        return !entry.extension.empty() && entry.extension == extension;
    });
    return named != nullptr ? named->format : palette_format::raw;
}

} // namespace

std::string palette_name_of(std::string_view output_name)
{
    const std::string_view base = base_name(output_name);
    const std::size_t dot = base.rfind('.');
    const std::string_view name = dot == std::string_view::npos || dot == 0 ? base : base.substr(0, dot);
    return name.empty() ? "palette" : std::string(name);
}

// The first bytes, then the name, in the order they are asked.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
palette_format told_format(std::string_view head, std::optional<std::uint64_t> size,
                           std::string_view file_name)
{
    if (const format_entry* told = find_entry([head, size](const format_entry& entry) {
            return entry.told_by != nullptr && entry.told_by(head, size);
        })) {
        return told->format;
    }
    return named_format(file_name);
}

reader reader_for(palette_format format)
{
    return entry_for(format).read;
}

writer writer_for(palette_format format)
{
    return entry_for(format).write;
}

} // namespace formats

std::optional<palette_format> palette_format_named(std::string_view name)
{
    const formats::format_entry* named =
        formats::find_entry([name](const formats::format_entry& entry) { return entry.name == name; });
    return named != nullptr ? std::optional(named->format) : std::nullopt;
}

std::string_view palette_format_names()
{
    return "raw, act, jasc, gpl, riff, hex, paintnet, png, aco, ase";
}

palette_format palette_format_for_output(std::string_view file_name)
{
    return formats::named_format(file_name);
}
