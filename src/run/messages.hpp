// The one message a failed run ends with, composed once for every host: the
// programs print it before their usage text, and the page shows it.
#ifndef PALCONV_RUN_MESSAGES_HPP
#define PALCONV_RUN_MESSAGES_HPP

#include "result.hpp"

#include <string>
#include <string_view>

// The program whose run it was: each keeps its own spelling of one message,
// which scripts may match on.
enum class program_kind { palconv, unpalconv, palfind };

// The files of a run as its messages name them: as given, in UTF-8.
struct run_names {
    std::string_view input;
    std::string_view output;
    std::string_view into;
    std::string_view palette;
};

// `name` between double quotes, each byte below 0x20 and 0x7F in it shown
// as \xHH, so that no name can end a message's line or steer a terminal.
std::string quoted_name(std::string_view name);

// The message for `failure`, without its line end:
// `Can't read "game.bin"`, `"colours.gpl" is not a palette: line 3: ...`.
std::string failure_message(const result& failure, const run_names& names, program_kind program);

#endif
