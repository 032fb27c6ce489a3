/*
 * Turns a program's arguments into a command_line: an action with its paths and option values, or
 * a message naming what is wrong. parse_command_line chooses which options the program takes, and
 * parse_with settles the short command lines by their argument count before any option is read.
 * The rest go to parser, which reads options up to the first path or --, then checks the paths,
 * then whether the options fit together. These steps share parsed_, and the first fault ends the
 * parse.
 */
#include "options.hpp"

#include "option_values.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace {

using namespace option_values;

constexpr arg_view HELP = PALCONV_ARG("--help");
constexpr arg_view VERSION = PALCONV_ARG("--version");
constexpr arg_view END_OF_OPTIONS = PALCONV_ARG("--");

enum class option_name { format, offset, count, into };

struct option_entry {
    option_name name;
    arg_view long_form;  // also with =VALUE
    arg_view short_form; // empty for none
};

constexpr std::array<option_entry, 4> options = {{
    {option_name::format, PALCONV_ARG("--format"), PALCONV_ARG("-f")},
    {option_name::offset, PALCONV_ARG("--offset"), {}},
    {option_name::count, PALCONV_ARG("--count"), {}},
    {option_name::into, PALCONV_ARG("--into"), {}},
}};

// Which options, besides --format, a program takes.
struct option_rules {
    bool word_range; // --offset and --count
    bool into;
};

bool takes(const option_rules& rules, option_name name)
{
    // An option_name not named here falls under word_range. Where rules.into is false, read_option
    // skips --into and so reports it as unknown.
    return name == option_name::format || (name == option_name::into ? rules.into : rules.word_range);
}

bool looks_like_option(arg_view argument)
{
    // -- passes this test too, so parse has to look for END_OF_OPTIONS first.
    return argument.size() >= 2 && argument[0] == '-'; // a lone "-" is a path
}

class parser {
public:
    parser(const option_rules& rules, int argc, const arg_char* const* argv)
        : rules_(rules), argc_(argc), argv_(argv)
    {
    }
    command_line parse();

private:
    // Returns false so that a check can record its message and fail in one return statement.
    bool fault(std::string message)
    {
        parsed_.message = std::move(message);
        return false;
    }
    bool read_option(int& next);
    // An empty string from read_offset or read_count means the number was taken.
    bool take_number(std::string fault_in_it) { return fault_in_it.empty() || fault(std::move(fault_in_it)); }
    bool take_value(const option_entry& option, arg_view given, const arg_char* value);
    bool check_paths(int next, bool options_ended);
    bool check_together();

    // The rules must outlive the parser; the temporary in parse_command_line does, as it lasts
    // until the whole return expression is done.
    const option_rules& rules_;
    int argc_;
    const arg_char* const* argv_;
    command_line parsed_;
};

// Reads the option at `next`, and its value where that is the next
// argument, leaving `next` on the last argument read.
bool parser::read_option(int& next)
{
    const arg_view argument = argv_[next];
    if (argument == HELP || argument == VERSION) {
        return fault(quoted_argument(argument) + " goes alone, without paths or other options");
    }
    for (const option_entry& option : options) {
        if (!takes(rules_, option.name)) {
            continue;
        }
        // The next argument is the value whatever it looks like: --format --into asks for a format
        // named --into. The increment keeps parse from reading the value again as an option or
        // path. An option that comes last gets null, which take_value treats as an empty value.
        if (argument == option.long_form || (!option.short_form.empty() && argument == option.short_form)) {
            return next + 1 < argc_ ? take_value(option, argument, argv_[++next])
                                    : take_value(option, argument, nullptr);
        }
        if (gives_value(argument, option.long_form)) {
            // Points into the argument itself, so the value keeps its terminating null: for
            // --into=a.bin it starts 6 + 1 characters in, at a.bin. Only long forms match here;
            // -f=NAME is an unknown option.
            return take_value(option, argument, argv_[next] + option.long_form.size() + 1);
        }
    }
    return fault("unknown option " + quoted_argument(argument));
}

// `given` is the option as written, for the message; `value` is null where
// none follows it.
bool parser::take_value(const option_entry& option, arg_view given, const arg_char* value)
{
    const arg_view text = value != nullptr ? arg_view(value) : arg_view();
    switch (option.name) {
    case option_name::format:
        parsed_.format = format_named(text);
        if (text.empty()) {
            return fault(quoted_argument(given) + " needs a format: one of " +
                         std::string(palette_format_names()));
        }
        return parsed_.format ? true
                              : fault("no format " + quoted_argument(text) + ": one of " +
                                      std::string(palette_format_names()));
    case option_name::offset:
    case option_name::count:
        if (text.empty()) {
            return fault(quoted_argument(given) + " needs a number: " + std::string(NUMBER_FORMS));
        }
        return option.name == option_name::offset ? take_number(read_offset(text, parsed_.offset))
                                                  : take_number(read_count(text, parsed_.count));
    case option_name::into:
        // Keeps a pointer into argv, which must therefore outlive the result. Null means no
        // --into, as check_together tests it.
        parsed_.into = text.empty() ? nullptr : value;
        return !text.empty() || fault(quoted_argument(given) + " needs a file to patch the words into");
    }
    return false;
}

bool parser::check_paths(int next, bool options_ended)
{
    // Runs before the paths are counted, so that a --format b c names the misplaced option instead
    // of finding four paths. After --, names that begin with a dash are paths.
    for (int later = next + 1; !options_ended && later < argc_; ++later) {
        if (looks_like_option(argv_[later])) {
            return fault(quoted_argument(argv_[later]) + " comes after a path: options go before the paths");
        }
    }
    // With argc_ at 0, next is still 1 and the difference is -1, hence the floor.
    const int paths = std::max(0, argc_ - next);
    return paths == 2 || fault("expected two paths, found " + (paths == 0 ? "none" : std::to_string(paths)));
}

bool parser::check_together()
{
    // Where --into is on offer, --count may go without --offset; elsewhere --offset may stand
    // alone but --count may not.
    if (rules_.into && parsed_.into == nullptr && (parsed_.offset || parsed_.count)) {
        return fault(std::string(parsed_.offset ? "--offset" : "--count") +
                     " needs --into, the file to patch the words into");
    }
    if (!rules_.into && parsed_.count && !parsed_.offset) {
        return fault("--count needs --offset, the byte the words start at");
    }
    return true;
}

command_line parser::parse()
{
    int next = 1;
    bool options_ended = false;
    for (; next < argc_; ++next) {
        const arg_view argument = argv_[next];
        if (argument == END_OF_OPTIONS) {
            ++next;
            options_ended = true;
            break;
        }
        if (!looks_like_option(argument)) {
            break; // the first path
        }
        if (!read_option(next)) {
            return parsed_;
        }
    }
    // The order matters: argv_[next + 1] exists only once check_paths has found exactly two
    // arguments left.
    if (check_paths(next, options_ended) && check_together()) {
        parsed_.what = command_line::action::run;
        parsed_.first = argv_[next];
        parsed_.second = argv_[next + 1];
    }
    return parsed_;
}

command_line parse_with(const option_rules& rules, int argc, const arg_char* const* argv)
{
    command_line parsed;
    // Two arguments are taken as paths even if they look like options: --format x runs on files of
    // those names.
    if (argc == 3) {
        parsed.what = command_line::action::run;
        parsed.first = argv[1];
        parsed.second = argv[2];
        return parsed;
    }
    if (argc == 2 && (argv[1] == HELP || argv[1] == VERSION)) {
        parsed.what = argv[1] == HELP ? command_line::action::help : command_line::action::version;
        return parsed;
    }
    command_line usage = parser(rules, argc, argv).parse();
    // Fewer than three arguments get the usage text alone, as they always
    // have: a fault is named from three on.
    if (argc < 4) {
        usage.message.clear();
    }
    return usage;
}

} // namespace

command_line parse_command_line(program_kind program, int argc, const arg_char* const* argv)
{
    return parse_with({true, program == program_kind::unpalconv}, argc, argv);
}
