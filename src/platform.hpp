// What differs between POSIX systems and Windows: the form in which the
// program receives its arguments, and how a file is created exclusively and
// made durable.
#ifndef PALCONV_PLATFORM_HPP
#define PALCONV_PLATFORM_HPP

#include <cstdio>
#include <filesystem>
#include <string>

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

// Creates `path` for binary writing, failing with errno EEXIST if anything,
// even a dangling symbolic link, is already there. The new file gets the
// permissions of any newly created file: 0666 less the umask.
std::FILE* create_new_file(const std::filesystem::path& path);

// Whether `path` names a character device (a terminal, /dev/null, NUL) or a
// pipe: something that can be written into but not replaced.
bool is_stream_device(const std::filesystem::path& path);

// Opens an existing device or pipe for binary writing.
std::FILE* open_for_writing(const std::filesystem::path& path);

// Returns false if the data written to `file` could not be made durable. A
// pipe, terminal or device holds nothing to make durable, so that succeeds.
bool sync_file(std::FILE* file);

// Renames `source` over `target` in one step: anyone opening `target` sees
// either the old file or the new one. Returns false if that failed.
bool replace_file(const std::filesystem::path& source, const std::filesystem::path& target);

unsigned long process_id();

// From now on, a signal that ends the program (hangup, interrupt, terminate,
// file-size limit) first removes `path`, so that no half-written file is left
// behind. An empty path turns that off again. Does nothing on Windows.
void remove_on_interrupt(const std::filesystem::path& path);

// `path` as it is echoed in messages: on Windows as UTF-8, elsewhere as the
// bytes the program was given.
std::string display_name(const std::filesystem::path& path);

} // namespace platform

#endif
