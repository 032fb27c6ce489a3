// The command line palfind takes: [OPTION...] FILE, options only before the
// file and -- ending them, or --help or --version alone.
//   --show                 the words themselves, with --offset N and --count K
//   --palette PALETTE      where a palette's or a picture's colours are stored,
//                          with --format NAME (-f NAME) to name the palette's format
//   --lines K              how many lines at most, 20 unless asked
//   --colour WHEN          auto, always or never (also spelt --color)
// Each option taking a value also as --NAME=VALUE.
#ifndef PALCONV_PROGRAMS_PALFIND_OPTIONS_HPP
#define PALCONV_PROGRAMS_PALFIND_OPTIONS_HPP

#include "arguments.hpp"
#include "find.hpp"

#include <string>

struct find_command_line {
    enum class action { run, help, version, usage_error };
    enum class colouring { automatic, always, never };
    action what = action::usage_error;
    colouring colour = colouring::automatic;
    // All but the colour, the palette's bytes, its file's name and the
    // picture decoder, which the program supplies.
    find::find_request request;
    const arg_char* file = nullptr;
    const arg_char* palette = nullptr;
    // For a usage error, what is wrong, on one line without its line end.
    std::string message;
};

// The most lines --lines asks for: the best ones are held in memory.
constexpr std::uint64_t MOST_LINES = 1000000;

find_command_line parse_find_command_line(int argc, const arg_char* const* argv);

#endif
