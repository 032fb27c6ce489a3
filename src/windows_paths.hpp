// How Windows paths are read: which name a pipe, which reach the object
// namespace as they are, and the one form that a rename through a handle
// takes.
#ifndef PALCONV_WINDOWS_PATHS_HPP
#define PALCONV_WINDOWS_PATHS_HPP

#include <filesystem>
#include <string>

namespace platform {

// Whether `path` names a named pipe, in any of its spellings: \\.\pipe\,
// \\?\pipe\, \??\pipe\, GLOBALROOT\Device\NamedPipe\ after any of those
// roots, \\HOST\pipe\ and \\?\UNC\HOST\pipe\, in any case, with either
// slash. Opening a pipe, even only to look at it, takes a connection that a
// server with one instance has no second of.
bool names_pipe(const std::filesystem::path& path);

// Where the object name starts in `name` if it starts with \\.\, \\?\ or
// \??\ (folded: lower case, backslashes only); 0 if it starts with none.
std::size_t object_name_start(const std::wstring& name);

// Whether the system takes `name` as it is, without resolving . and .. or
// reading device names in it: \\?\ and \??\ paths.
bool is_verbatim(const std::wstring& name);

// `name` in lower case with backslashes only, for comparing the ASCII
// prefixes that Windows reads in either case and with either slash.
std::wstring folded(const std::wstring& name);

// `path` made absolute as the system makes it, which turns a DOS device name
// into \\.\NAME; empty if it cannot be.
std::wstring full_path(const std::filesystem::path& path);

// `path` absolute and verbatim, so that nothing in it is parsed again; empty
// if it cannot be made absolute.
std::wstring verbatim_path(const std::filesystem::path& path);

} // namespace platform

#endif
