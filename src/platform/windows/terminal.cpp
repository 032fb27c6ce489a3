/*
 * Gives out the process's standard output handle and switches on escape sequences where it is a
 * console.
 */
#include "../terminal.hpp"

#include <windows.h>

namespace platform {

native_file standard_output_file()
{
    return reinterpret_cast<native_file>(GetStdHandle(STD_OUTPUT_HANDLE));
}

bool colour_terminal_output()
{
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode) == 0) {
        return false; // a file or a pipe
    }
    // Adds the bit to the current mode, keeping the others; a console that refuses it yields
    // false.
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

} // namespace platform
