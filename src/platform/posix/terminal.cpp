/*
 * Hands out the descriptor of standard output and asks isatty whether a terminal is behind it.
 */
#include "../terminal.hpp"

#include <unistd.h>

namespace platform {

native_file standard_output_file()
{
    return STDOUT_FILENO;
}

bool colour_terminal_output()
{
    return isatty(STDOUT_FILENO) == 1;
}

} // namespace platform
