// How a program receives its arguments, and how a path is echoed back.
#ifndef PALCONV_OUTPUT_ARGUMENTS_HPP
#define PALCONV_OUTPUT_ARGUMENTS_HPP

#include <string>

#ifdef _WIN32
#include <filesystem>
#endif

#ifdef _WIN32
// Wide arguments carry every Unicode path intact; narrow ones pass through
// the ANSI code page, which cannot spell most of them.
using arg_char = wchar_t;
#define PALCONV_MAIN wmain
#else
using arg_char = char;
#define PALCONV_MAIN main
#endif

namespace platform {

// A path as the system's calls take it: on Windows the wide text that
// std::filesystem::path holds and converts; on POSIX the bytes as given,
// which std::filesystem would only carry, at the cost of its locale
// machinery in every static program's start.
#ifdef _WIN32
using native_path = std::filesystem::path;
#else
using native_path = std::string;
#endif

// `path` as it is echoed in messages: on Windows as UTF-8 (with U+FFFD for
// what UTF-16 cannot carry), elsewhere as the bytes the program was given.
std::string display_name(const native_path& path);

// The name the file system gives the file that `path` ends in, without its
// directory or drive, in UTF-8 on Windows: there, without the trailing
// dots and spaces that Windows drops. What chooses a palette's format by
// its extension, and names a GIMP palette.
std::string stored_file_name(const native_path& path);

} // namespace platform

#endif
