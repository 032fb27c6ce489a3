#include "failure_text.hpp"

namespace web {

namespace {

std::string quoted(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

} // namespace

std::string failure_text(const result& failure, const run_names& names)
{
    switch (failure.what) {
    case result::outcome::done:
        break;
    case result::outcome::cannot_open_input:
        return "Can't open " + quoted(names.input);
    case result::outcome::cannot_read_input:
        return "Can't read " + quoted(names.input);
    case result::outcome::refused_input:
        return quoted(names.input) + " " + failure.detail;
    case result::outcome::same_file:
        return "Can't use " + quoted(names.output) + " as both input and output";
    // Each program spells this one its own way; the page opens no output,
    // and takes unpalconv's, which is spelt as every other message is.
    case result::outcome::cannot_open_output:
        return "Can't open " + quoted(names.output);
    case result::outcome::cannot_write_output:
        return "Can't write " + quoted(names.output);
    case result::outcome::refused_output:
        return failure.detail;
    case result::outcome::cannot_open_into:
        return "Can't open " + quoted(names.into);
    case result::outcome::cannot_read_into:
        return "Can't read " + quoted(names.into);
    case result::outcome::refused_into:
        return quoted(names.into) + " " + failure.detail;
    }
    return {};
}

} // namespace web
