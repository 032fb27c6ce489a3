#include "messages.hpp"

#include "text.hpp"

#include <algorithm>
#include <array>

namespace {

// The message of each fault but a refusal, with %s for the file's name;
// the first row that fits is taken.
struct message_row {
    result::fault what;
    bool about_into; // whether it is only about the file patched into
    // cppcheck-suppress unusedStructMember ; read through find_if
    std::string_view text;
};

constexpr std::array<message_row, 5> MESSAGES = {{
    {result::fault::cannot_open, false, "Can't open %s"},
    {result::fault::cannot_read, false, "Can't read %s"},
    {result::fault::cannot_write, false, "Can't write %s"},
    {result::fault::same_file, true,
     "Can't use %s as both --into and output: it would be written as it is read"},
    {result::fault::same_file, false, "Can't use %s as both input and output"},
}};

// palconv has always spelt this one without its apostrophe; palfind's
// output is always standard output, which has no name to quote.
constexpr std::string_view PALCONV_CANNOT_OPEN_OUTPUT = "Cant open %s";
constexpr std::string_view PALFIND_CANNOT_WRITE = "Can't write standard output";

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
    if (program == program_kind::palconv && failure.what == result::fault::cannot_open &&
        failure.about == result::file::output) {
        return PALCONV_CANNOT_OPEN_OUTPUT;
    }
    if (program == program_kind::palfind && failure.what == result::fault::cannot_write) {
        return PALFIND_CANNOT_WRITE;
    }
    const bool about_into = failure.about == result::file::into;
    const auto* row = std::find_if(MESSAGES.begin(), MESSAGES.end(), [&](const message_row& each) {
        return each.what == failure.what && (about_into || !each.about_into);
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
