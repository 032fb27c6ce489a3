// The table of formats, and how a format is chosen: by name, by an
// output's extension, or by an input's first bytes and then its extension.
#include "codecs.hpp"
#include "formats.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <istream>
#include <streambuf>
#include <string>

namespace formats {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

constexpr bool starts_after_mark(std::string_view head, std::string_view text)
{
    if (head.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
        head.remove_prefix(BYTE_ORDER_MARK.size());
    }
    return head.substr(0, text.size()) == text;
}

struct format_entry {
    palette_format format;
    std::string_view name;
    writer write;
    reader read;
    // The extension, in lower case, that makes palconv write this format
    // without --format, and the one that makes unpalconv read it when the
    // first bytes have not told; empty for none.
    std::string_view written_for;
    std::string_view read_for;
    // Whether the first bytes of an input are of this format; null for a
    // format that is not told by them.
    // cppcheck-suppress unusedStructMember ; read through find_entry's tests
    bool (*told_by)(std::string_view head);
};

constexpr std::array<format_entry, 8> table = {{
    {palette_format::raw, "raw", write_raw, read_raw, "", "", nullptr},
    {palette_format::act, "act", write_act, read_act, "", "", nullptr},
    {palette_format::jasc, "jasc", write_jasc, read_jasc, "", "",
     [](std::string_view head) { return starts_after_mark(head, "JASC-PAL"); }},
    {palette_format::gpl, "gpl", write_gpl, read_gpl, "gpl", "",
     [](std::string_view head) { return starts_after_mark(head, "GIMP Palette"); }},
    {palette_format::riff, "riff", write_riff, read_riff, "", "",
     [](std::string_view head) {
         return head.size() >= 12 && head.substr(0, 4) == "RIFF" && head.substr(8, 4) == "PAL ";
     }},
    {palette_format::hex, "hex", write_hex, read_hex, "hex", "hex", nullptr},
    {palette_format::paintnet, "paintnet", write_paintnet, read_paintnet, "", "txt", nullptr},
    {palette_format::png, "png", write_png, read_png, "png", "",
     [](std::string_view head) { return head.substr(0, 8) == "\x89PNG\r\n\x1A\n"; }},
}};

// Enough for a byte-order mark and "GIMP Palette", the longest signature.
constexpr std::size_t HEAD_SIZE = 15;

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

std::string palette_name_of(std::string_view output_name)
{
    const std::string_view base = base_name(output_name);
    const std::size_t dot = base.rfind('.');
    const std::string_view name = dot == std::string_view::npos || dot == 0 ? base : base.substr(0, dot);
    return name.empty() ? "palette" : std::string(name);
}

// The first bytes, then the name, in the order they are asked.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
palette_format told_format(std::string_view head, std::string_view file_name)
{
    if (const format_entry* told = find_entry(
            [head](const format_entry& entry) { return entry.told_by != nullptr && entry.told_by(head); })) {
        return told->format;
    }
    const std::string extension = lower_extension(file_name);
    const format_entry* named = find_entry([&extension](const format_entry& entry) {
        return !entry.read_for.empty() && entry.read_for == extension;
    });
    return named != nullptr ? named->format : palette_format::raw;
}

// The bytes already taken from the input to tell its format, and then the
// rest of it, so that every reader sees the input whole.
class prefixed_buffer : public std::streambuf {
public:
    prefixed_buffer(std::string head, std::streambuf* rest) : head_(std::move(head)), rest_(rest)
    {
        setg(head_.data(), head_.data(), head_.data() + head_.size());
    }

protected:
    int_type underflow() override
    {
        const int_type byte = rest_->sbumpc();
        if (traits_type::eq_int_type(byte, traits_type::eof())) {
            return byte;
        }
        last_ = traits_type::to_char_type(byte);
        setg(&last_, &last_, &last_ + 1);
        return byte;
    }
    std::streamsize xsgetn(char* bytes, std::streamsize count) override
    {
        const std::streamsize held = std::min<std::streamsize>(egptr() - gptr(), count);
        std::memcpy(bytes, gptr(), static_cast<std::size_t>(held));
        gbump(static_cast<int>(held));
        return held == count ? held : held + rest_->sgetn(bytes + held, count - held);
    }

private:
    std::string head_;
    std::streambuf* rest_;
    char last_ = 0;
};

} // namespace

result too_many_words(std::size_t limit, std::string_view what_holds_them)
{
    return result::refused("has more than " + std::to_string(limit) + " colour words: " +
                           std::string(what_holds_them) + " holds " + std::to_string(limit) + " at most");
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
    return "raw, act, jasc, gpl, riff, hex, paintnet, png";
}

palette_format palette_format_for_output(std::string_view file_name)
{
    const std::string extension = formats::lower_extension(file_name);
    const formats::format_entry* chosen =
        formats::find_entry([&extension](const formats::format_entry& entry) {
            return !entry.written_for.empty() && entry.written_for == extension;
        });
    return chosen != nullptr ? chosen->format : palette_format::raw;
}

result write_palette(palette_format format, std::string_view output_name, std::istream& words,
                     std::ostream& out)
{
    const std::string name = formats::palette_name_of(output_name);
    return formats::entry_for(format).write({words, out, name});
}

result palette_reader::start(std::optional<palette_format> forced, std::string_view file_name,
                             std::istream& input, std::optional<std::uint64_t> size)
{
    in_ = &input;
    size_ = size;
    head_.assign(formats::HEAD_SIZE, '\0');
    input.read(head_.data(), static_cast<std::streamsize>(head_.size()));
    if (input.bad()) {
        read_failed_ = true;
        return {};
    }
    head_.resize(static_cast<std::size_t>(input.gcount()));
    format_ = forced ? *forced : formats::told_format(head_, file_name);
    return format_ == palette_format::raw ? formats::check_raw(size) : result{};
}

result palette_reader::finish(std::ostream& words)
{
    if (read_failed_) {
        return result::failed(result::outcome::cannot_read_input);
    }
    formats::prefixed_buffer buffer(std::move(head_), in_->rdbuf());
    std::istream whole(&buffer);
    return formats::entry_for(format_).read({whole, words, size_});
}

result read_palette(std::optional<palette_format> forced, std::string_view file_name, std::istream& input,
                    std::ostream& words, std::optional<std::uint64_t> size)
{
    palette_reader reader;
    if (result started = reader.start(forced, file_name, input, size); !started.done()) {
        return started;
    }
    return reader.finish(words);
}
