#include "messages.hpp"

#include "text.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace {

// The message of each fault but a refusal, with %s for the file's name:
// the first row whose program and file fit, none standing for any.
struct message_row {
    std::optional<program_kind> program;
    result::fault what;
    std::optional<result::file> about;
    // cppcheck-suppress unusedStructMember ; read through find_if
    std::string_view text;
};

constexpr std::optional<program_kind> ANY_PROGRAM;
constexpr std::optional<result::file> ANY_FILE;

constexpr std::array<message_row, 7> MESSAGES = {{
    // palconv has always spelt this one without its apostrophe.
    {program_kind::palconv, result::fault::cannot_open, result::file::output, "Cant open %s"},
    // palfind's output is always standard output, which has no name to quote.
    {program_kind::palfind, result::fault::cannot_write, ANY_FILE, "Can't write standard output"},
    {ANY_PROGRAM, result::fault::cannot_open, ANY_FILE, "Can't open %s"},
    {ANY_PROGRAM, result::fault::cannot_read, ANY_FILE, "Can't read %s"},
    {ANY_PROGRAM, result::fault::cannot_write, ANY_FILE, "Can't write %s"},
    {ANY_PROGRAM, result::fault::same_file, result::file::into,
     "Can't use %s as both --into and output: it would be written as it is read"},
    {ANY_PROGRAM, result::fault::same_file, ANY_FILE, "Can't use %s as both input and output"},
}};

std::string_view name_of(result::file file, const run_names& names)
{
    switch (file) {
    case result::file::input:
        return names.input;
    case result::file::output:
        return names.output;
    case result::file::into:
        return names.into;
    case result::file::palette:
        return names.palette;
    }
    return {};
}

std::string_view text_of(const result& failure, program_kind program)
{
    const auto* row = std::find_if(MESSAGES.begin(), MESSAGES.end(), [&](const message_row& each) {
        return each.what == failure.what && (!each.program || *each.program == program) &&
               (!each.about || *each.about == failure.about);
    });
    return row == MESSAGES.end() ? std::string_view() : row->text;
}

} // namespace

std::string quoted_name(std::string_view name)
{
    return '"' + text::escaped(name) + '"';
}

std::string failure_message(const result& failure, const run_names& names, program_kind program)
{
    const std::string name = quoted_name(name_of(failure.about, names));
    if (failure.what == result::fault::refused) {
        return failure.action.empty() ? name + " " + failure.detail
                                      : std::string(failure.action) + " " + name + ": " + failure.detail;
    }
    const std::string_view text = text_of(failure, program);
    const std::size_t place = text.find("%s");
    if (place == std::string_view::npos) {
        return std::string(text);
    }
    return std::string(text.substr(0, place)) + name + std::string(text.substr(place + 2));
}
