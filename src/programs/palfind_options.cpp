/*
 * Turns palfind's arguments into a request for the run, or into one line saying what is wrong with
 * them. A lone --help or --version is answered at once; otherwise the parser walks the arguments
 * from left to right, matches each option against a table and stores its value. Whether the
 * options go together is judged only after the walk, so their order does not matter. The action
 * stays a usage error until the last check has passed, so each early return from the walk reports
 * one.
 */
#include "palfind_options.hpp"

#include "option_values.hpp"

#include <array>
#include <optional>

namespace {

using namespace option_values;

enum class option_name { show, palette, format, offset, count, lines, colour };

struct option_entry {
    option_name name;
    arg_view long_form; // also with =VALUE where it takes one
    bool takes_value;
};

// Two spellings of one option are two entries with the same name. --show is the one entry without
// a value, and read_option relies on that: it sets show_ without looking at the name.
constexpr std::array<option_entry, 9> options = {{
    {option_name::show, PALCONV_ARG("--show"), false},
    {option_name::palette, PALCONV_ARG("--palette"), true},
    {option_name::format, PALCONV_ARG("--format"), true},
    {option_name::format, PALCONV_ARG("-f"), true},
    {option_name::offset, PALCONV_ARG("--offset"), true},
    {option_name::count, PALCONV_ARG("--count"), true},
    {option_name::lines, PALCONV_ARG("--lines"), true},
    {option_name::colour, PALCONV_ARG("--colour"), true},
    {option_name::colour, PALCONV_ARG("--color"), true},
}};

class parser {
public:
    parser(int argc, const arg_char* const* argv) : argc_(argc), argv_(argv) {}
    find_command_line parse();

private:
    // Returns false so that a caller can record the message and give up in one statement.
    bool fault(std::string message)
    {
        parsed_.message = std::move(message);
        return false;
    }
    bool read_option(int& next);
    bool take_value(option_name name, arg_view given, const arg_char* value);
    // The readers of numbers return what is wrong as text, empty for a good value; this turns that
    // into the parser's true or false.
    bool take_number(const std::string& fault_in_it) { return fault_in_it.empty() || fault(fault_in_it); }
    bool take_lines(arg_view text);
    bool take_colour(arg_view text);
    bool check_together();

    int argc_;
    const arg_char* const* argv_;
    find_command_line parsed_;
    bool show_ = false;
    // The request's line count has a default, so it cannot show whether --lines was given;
    // check_together needs to know. For the same reason offset_ is kept apart from the request's
    // plain offset.
    bool lines_given_ = false;
    std::optional<std::uint64_t> offset_;
};

bool parser::read_option(int& next)
{
    const arg_view argument = argv_[next];
    for (const option_entry& option : options) {
        if (argument == option.long_form) {
            if (!option.takes_value) {
                show_ = true;
                return true;
            }
            return take_value(option.name, argument, next + 1 < argc_ ? argv_[++next] : nullptr);
        }
        const std::size_t size = option.long_form.size();
        if (option.takes_value && gives_value(argument, option.long_form)) {
            // Points into the argument itself, past the name and the equals sign: for --lines=5
            // the size is 7 and the value starts at 8. take_value may keep this pointer, as it
            // does for --palette, so it must point at text that lasts as long as argv.
            return take_value(option.name, argument.substr(0, size), argv_[next] + size + 1);
        }
    }
    return fault("unknown option " + quoted_argument(argument));
}

bool parser::take_value(option_name name, arg_view given, const arg_char* value)
{
    const arg_view text = value != nullptr ? arg_view(value) : arg_view();
    // Covers both a missing value and an empty one, as in `--palette=`.
    if (text.empty()) {
        return fault(quoted_argument(given) + " needs a value");
    }
    switch (name) {
    case option_name::palette:
        parsed_.palette = value;
        return true;
    case option_name::format:
        parsed_.request.palette_format_named = format_named(text);
        return parsed_.request.palette_format_named.has_value() ||
               fault("no format " + quoted_argument(text) + ": one of " +
                     std::string(palette_format_names()));
    case option_name::offset:
        return take_number(read_offset(text, offset_));
    case option_name::count:
        return take_number(read_count(text, parsed_.request.count));
    case option_name::lines:
        return take_lines(text);
    case option_name::colour:
        return take_colour(text);
    // Never comes here, since its table entry takes no value.
    case option_name::show:
        break;
    }
    return false;
}

bool parser::take_lines(arg_view text)
{
    std::uint64_t lines = 0;
    // MOST_LINES itself is allowed; 0 reads as a good number and so needs its own test.
    if (read_number(text, MOST_LINES, lines) != number_fault::none || lines == 0) {
        return fault("--lines " + quoted_argument(text) + " is no number of lines from 1 to " +
                     std::to_string(MOST_LINES));
    }
    parsed_.request.lines = static_cast<std::size_t>(lines);
    lines_given_ = true;
    return true;
}

bool parser::take_colour(arg_view text)
{
    using colouring = find_command_line::colouring;
    constexpr std::array<std::pair<arg_view, colouring>, 3> whens = {{
        {PALCONV_ARG("auto"), colouring::automatic},
        {PALCONV_ARG("always"), colouring::always},
        {PALCONV_ARG("never"), colouring::never},
    }};
    for (const auto& [name, when] : whens) {
        if (text == name) {
            parsed_.colour = when;
            return true;
        }
    }
    return fault("no colour choice " + quoted_argument(text) + ": one of auto, always, never");
}

// What each task takes, and no more.
bool parser::check_together()
{
    using task = find::find_request::task;
    // --show wins over --palette here, so that giving both reaches the second check below and is
    // refused there. With neither, the file is scanned.
    const task what = show_ ? task::show : parsed_.palette != nullptr ? task::palette : task::scan;
    parsed_.request.what = what;
    if (what != task::show && (offset_ || parsed_.request.count)) {
        return fault(std::string(offset_ ? "--offset" : "--count") + " goes with --show");
    }
    if (what == task::show && (parsed_.palette != nullptr || lines_given_)) {
        return fault(std::string(parsed_.palette != nullptr ? "--palette" : "--lines") +
                     " does not go with --show");
    }
    if (what != task::palette && parsed_.request.palette_format_named) {
        return fault("--format names the format of a --palette");
    }
    parsed_.request.offset = offset_.value_or(0);
    return true;
}

find_command_line parser::parse()
{
    int next = 1;
    for (; next < argc_; ++next) {
        const arg_view argument = argv_[next];
        if (argument == PALCONV_ARG("--")) {
            ++next;
            break;
        }
        // The size is tested first, so that an empty argument is not indexed; it counts as the
        // file.
        if (argument.size() < 2 || argument[0] != '-') {
            break; // the file; a lone "-" is a file's name
        }
        // Tested before read_option, whose table lacks these two and would call them unknown.
        if (argument == PALCONV_ARG("--help") || argument == PALCONV_ARG("--version")) {
            fault(quoted_argument(argument) + " goes alone, without a file or other options");
            return parsed_;
        }
        if (!read_option(next)) {
            return parsed_;
        }
    }
    // Everything from `next` on counts as a file. `palfind a.bin --show` stops at a.bin and finds
    // two, hence the hint in the message that options go first.
    const int files = argc_ - next;
    if (files != 1) {
        fault(files == 0
                  ? "expected a file, found none"
                  : "expected one file, found " + std::to_string(files) + ": options go before the file");
        return parsed_;
    }
    if (check_together()) {
        parsed_.what = find_command_line::action::run;
        parsed_.file = argv_[next];
    }
    return parsed_;
}

} // namespace

find_command_line parse_find_command_line(int argc, const arg_char* const* argv)
{
    // Only with nothing beside it: `palfind -- --help` has three arguments and reads a file named
    // --help.
    if (argc == 2 &&
        (arg_view(argv[1]) == PALCONV_ARG("--help") || arg_view(argv[1]) == PALCONV_ARG("--version"))) {
        find_command_line asked;
        asked.what = arg_view(argv[1]) == PALCONV_ARG("--help") ? find_command_line::action::help
                                                                : find_command_line::action::version;
        return asked;
    }
    return parser(argc, argv).parse();
}
