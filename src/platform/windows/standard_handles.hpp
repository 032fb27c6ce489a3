// The caller's standard handles, named as scripts written for Linux name
// them: /dev/stdin, /dev/stdout and /dev/stderr.
#ifndef PALCONV_PLATFORM_WINDOWS_STANDARD_HANDLES_HPP
#define PALCONV_PLATFORM_WINDOWS_STANDARD_HANDLES_HPP

#include "files.hpp"

#include <filesystem>

namespace platform {

// 0, 1 or 2 where `path` is /dev/stdin, /dev/stdout or /dev/stderr, spelled
// exactly so; -1 for any other path, which names what Windows makes of it.
// Windows has no /dev of its own: there such a path is the same name in the
// root of the current drive, which nobody passes to mean that.
int standard_stream_named(const std::filesystem::path& path);

// The caller's standard handle for stream 0, 1 or 2, as it was given, or
// NO_FILE where it has none.
native_file standard_handle(int stream);

// A handle of the program's own on what the caller's standard handle for
// `stream` has open, with the same access and not inherited; empty where
// the caller gave none.
unique_file duplicate_standard_handle(int stream);

// Whether `file` may be written, where that can be told without writing:
// a file opened only for reading cannot. A pipe or a device is taken as it
// comes, since even an empty write reaches the other end of a pipe.
bool may_be_written(native_file file);

} // namespace platform

#endif
