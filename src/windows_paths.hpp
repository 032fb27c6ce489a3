// How Windows paths are read: which name a pipe, and the one form that a
// rename through a handle takes.
#ifndef PALCONV_WINDOWS_PATHS_HPP
#define PALCONV_WINDOWS_PATHS_HPP

#include <filesystem>
#include <string>

namespace platform {

// Whether `path` names a named pipe. Opening one, even only to look at it,
// takes a connection that a server with one instance has no second of.
bool names_pipe(const std::filesystem::path& path);

// `path` absolute and verbatim, so that nothing in it is parsed again; empty
// if it cannot be made absolute.
std::wstring verbatim_path(const std::filesystem::path& path);

} // namespace platform

#endif
