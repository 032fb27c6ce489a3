#include "options.hpp"

#include <string>
#include <string_view>

namespace {

using arg_view = std::basic_string_view<arg_char>;

#ifdef _WIN32
#define PALCONV_ARG(text) L##text
#else
#define PALCONV_ARG(text) text
#endif

constexpr arg_view HELP = PALCONV_ARG("--help");
constexpr arg_view VERSION = PALCONV_ARG("--version");
constexpr arg_view SHORT_FORMAT = PALCONV_ARG("-f");
constexpr arg_view LONG_FORMAT = PALCONV_ARG("--format");
constexpr arg_view LONG_FORMAT_IS = PALCONV_ARG("--format=");
constexpr arg_view END_OF_OPTIONS = PALCONV_ARG("--");

// A format's name is plain ASCII, so a wide argument narrows to it
// character by character; anything else is no format's name.
std::optional<palette_format> format_named(arg_view name)
{
    std::string narrow;
    for (const arg_char character : name) {
        const auto code = static_cast<unsigned long>(std::char_traits<arg_char>::to_int_type(character));
        if (code == 0 || code > 0x7FU) {
            return std::nullopt;
        }
        narrow += static_cast<char>(character);
    }
    return palette_format_named(narrow);
}

} // namespace

command_line parse_command_line(int argc, const arg_char* const* argv)
{
    command_line parsed;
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
    int next = 1;
    for (; next < argc; ++next) {
        const arg_view argument = argv[next];
        if (argument == END_OF_OPTIONS) {
            ++next;
            break;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            break; // the first path; a lone "-" is one too
        }
        std::optional<arg_view> name;
        if ((argument == SHORT_FORMAT || argument == LONG_FORMAT) && next + 1 < argc) {
            name = argv[++next];
        } else if (argument.substr(0, LONG_FORMAT_IS.size()) == LONG_FORMAT_IS) {
            name = argument.substr(LONG_FORMAT_IS.size());
        }
        parsed.format = name ? format_named(*name) : std::nullopt;
        if (!parsed.format) {
            return parsed; // an unknown option, or no format of that name
        }
    }
    if (argc - next == 2) {
        parsed.what = command_line::action::run;
        parsed.first = argv[next];
        parsed.second = argv[next + 1];
    }
    return parsed;
}
