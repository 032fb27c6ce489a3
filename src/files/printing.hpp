// How a message reaches the person who runs the program.
#ifndef PALCONV_FILES_PRINTING_HPP
#define PALCONV_FILES_PRINTING_HPP

#include <cstdio>
#include <string_view>

namespace platform {

// Writes `text` (UTF-8, lines ended by "\n") to `stream`, standard output
// or standard error, after whatever the stream already holds. On a Windows
// console it goes through WriteConsoleW as UTF-16, so that every name shows
// as it is whatever the console's code page; anywhere else (a file, a pipe,
// any POSIX stream) as its bytes, lines ending as the stream ends them (CR
// LF on Windows). A failure to write it has nowhere further to be reported.
void write_message(std::FILE* stream, std::string_view text);

} // namespace platform

#endif
