// The command line both programs take: [OPTION...] FIRST SECOND, options
// only before the two paths and -- ending them, or --help or --version
// alone. The options are --format NAME (also -f NAME), and where the words
// are in a larger file: --offset N and --count K for both programs, and for
// unpalconv --into FILE, the file they go back into; each also as
// --NAME=VALUE. Exactly two arguments are always the two paths, as they
// were before there were options, so that a path may still begin with a
// dash there.
#ifndef PALCONV_PROGRAMS_OPTIONS_HPP
#define PALCONV_PROGRAMS_OPTIONS_HPP

#include "arguments.hpp"
#include "formats.hpp"
#include "messages.hpp"

#include <cstdint>
#include <optional>
#include <string>

struct command_line {
    enum class action {
        run,
        help,
        version,
        usage_error, // an unknown option or format, a bad value, or not two paths
    };
    action what = action::usage_error;
    std::optional<palette_format> format;
    // --offset: the byte the words start at, below 2^63, odd or even.
    // palconv's --count needs it; unpalconv's needs --into.
    std::optional<std::uint64_t> offset;
    // --count: how many words, 1 or more and below 2^62, so that the byte
    // after the last is within 2^64.
    std::optional<std::uint64_t> count;
    // unpalconv's --into: the file whose bytes the output is, the words
    // patched in.
    const arg_char* into = nullptr;
    const arg_char* first = nullptr;
    const arg_char* second = nullptr;
    // For a usage error, what is wrong, on one line without its line end,
    // to be printed before the usage text: `unknown option "-x"`. Names and
    // values are as given, in UTF-8 on Windows.
    std::string message;
};

// N and K are decimal, or hexadecimal after 0x or 0X; leading zeros do not
// make them octal.
// palconv takes no --into.
command_line parse_command_line(program_kind program, int argc, const arg_char* const* argv);

#endif
