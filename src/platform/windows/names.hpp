// How Windows reads a path: which name a pipe, which a device, which reach
// the object namespace as they are, and the one form that a rename through
// a handle takes. All of it from the name alone: opening a pipe or a device
// only to look at it can already act on it (a serial port may raise or drop
// its control lines on every open).
#ifndef PALCONV_PLATFORM_WINDOWS_NAMES_HPP
#define PALCONV_PLATFORM_WINDOWS_NAMES_HPP

#include "files.hpp"

#include <filesystem>
#include <optional>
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

// The identity of the device `path` names, read as the system reads it when
// it opens the path, or nothing if it names a file (or nothing at all). A
// device is a DOS device name (NUL, CON, COMn, LPTn, AUX, PRN, CONIN$,
// CONOUT$, with or without an extension or a directory before it, as the
// running system allows), or an object name with nothing after the device
// (\\.\NAME, \\?\NAME, \??\NAME, \\.\GLOBALROOT\Device\NAME). Every spelling
// of one device has the same identity, and none is a file's.
std::optional<file_identity> device_named_by(const std::filesystem::path& path);

} // namespace platform

#endif
