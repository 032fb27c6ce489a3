// The command line both programs take: [--format=NAME] FIRST SECOND, with
// -f NAME and --format NAME alike, options only before the two paths and
// -- ending them, or --help or --version alone. Exactly two arguments are
// always the two paths, as they were before there were options, so that a
// path may still begin with a dash there.
#ifndef PALCONV_PROGRAMS_OPTIONS_HPP
#define PALCONV_PROGRAMS_OPTIONS_HPP

#include "arguments.hpp"
#include "formats.hpp"

#include <optional>

struct command_line {
    enum class action {
        run,
        help,
        version,
        usage_error, // an unknown option or format, or not two paths
    };
    action what = action::usage_error;
    std::optional<palette_format> format;
    const arg_char* first = nullptr;
    const arg_char* second = nullptr;
};

command_line parse_command_line(int argc, const arg_char* const* argv);

#endif
