// A run's failure as the programs tell it, for the page to show the same
// words: src/programs/steps.cpp prints them, over files the page never has.
#ifndef PALCONV_WEB_FAILURE_TEXT_HPP
#define PALCONV_WEB_FAILURE_TEXT_HPP

#include "result.hpp"

#include <string>
#include <string_view>

namespace web {

// The names a run's messages give its files, as a command line would give
// them: the input (colour words or a palette), the output, and the file
// that words are patched into; empty where a run has none.
struct run_names {
    std::string_view input;
    std::string_view output;
    std::string_view into;
};

// The message palconv and unpalconv print for `failure`, without its line
// end: `"game.bin" holds 4,100 bytes; ...` for a refusal, `Can't read
// "game.bin"` for a read fault. Empty for done.
std::string failure_text(const result& failure, const run_names& names);

} // namespace web

#endif
