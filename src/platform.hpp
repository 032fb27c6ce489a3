// What differs between POSIX systems and Windows: how the program receives
// its arguments; how files are opened, read, written, made durable, created
// exclusively and renamed into place; what a path names; how a file is told
// from another; how a temporary file is cleaned up when the program is
// stopped; and how a path is echoed. platform_posix.cpp and
// platform_windows.cpp hold the two implementations.
#ifndef PALCONV_PLATFORM_HPP
#define PALCONV_PLATFORM_HPP

#include <cstddef>
#include <cstdint>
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

// A file descriptor on POSIX, a HANDLE on Windows.
#ifdef _WIN32
using native_file = std::intptr_t;
#else
using native_file = int;
#endif
constexpr native_file NO_FILE = -1;

// Tells one file from another however it is reached: device and inode on
// POSIX, volume serial number and file index on Windows. Devices and pipes
// have one too on POSIX.
struct file_identity {
    bool known = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

inline bool same_file(const file_identity& first, const file_identity& second)
{
    return first.known && second.known && first.volume == second.volume && first.index == second.index;
}

enum class node_kind {
    nothing,    // nothing there, or a dangling link: a file is created
    regular,    // a regular file, or a link to one: it is replaced
    directory,  // a directory, or a link to one: nothing can be done
    stream,     // a device, FIFO or socket, through any links: written into
    descriptor, // one of the caller's open descriptors: written into
    unusable,   // a descriptor that is not open for writing, or a path
                // that ends in "/", "." or ".."
};

// What the palette replacing a regular file takes over from it.
struct inherited_metadata {
    bool present = false;
#ifdef _WIN32
    unsigned long attributes = 0; // hidden and system
#else
    unsigned int mode = 0; // permission bits
    unsigned int owner = 0;
    unsigned int group = 0;
#endif
};

struct output_node {
    node_kind kind = node_kind::nothing;
    file_identity identity;
    native_file descriptor = NO_FILE; // a duplicate, for node_kind::descriptor
    inherited_metadata inherited;     // for node_kind::regular
};

// Finds out what `path` names without opening anything that could notice
// being opened (a FIFO, a one-connection pipe). Called before the program
// opens any file of its own, so that a descriptor named by the path is the
// caller's. On Linux a path whose links lead into this process's own
// /proc/PID/fd/ directory (/dev/stdout, /dev/fd/1, /proc/self/fd/1) names a
// descriptor, which is duplicated into `descriptor`.
output_node look_up_output(const std::filesystem::path& path);

file_identity identity_of(const std::filesystem::path& path);
file_identity identity_of(native_file file);

// Return NO_FILE on failure.
native_file open_for_reading(const std::filesystem::path& path);
// Opens the device, FIFO or socket at `path` for writing, never creating
// anything; fails if a regular file or directory has taken its place.
native_file open_stream_for_writing(const std::filesystem::path& path);

// Creates `path` exclusively, failing if anything, even a dangling symbolic
// link, is there. From the moment it exists until put_in_place or
// discard_temporary, any way the program can be stopped short of SIGKILL
// removes it. It gets `inherited` where the program may set that, and the
// permissions of any new file (0666 less the umask) otherwise.
native_file create_temporary(const std::filesystem::path& path, const inherited_metadata& inherited);

// Renames the temporary file over `target` in one step, so that anyone
// opening `target` sees either the old file or the new one, and closes it.
// Returns false, with the temporary file removed, if that failed.
bool put_in_place(native_file file, const std::filesystem::path& temporary,
                  const std::filesystem::path& target);

// Closes the temporary file and removes it.
void discard_temporary(native_file file, const std::filesystem::path& temporary);

// Returns the number of bytes read, 0 at the end of the input, -1 on error.
std::ptrdiff_t read_some(native_file file, char* bytes, std::size_t count);
bool write_all(native_file file, const char* bytes, std::size_t count);

// Returns false if what was written to `file` could not be made durable. A
// pipe, terminal or device holds nothing to make durable, so that succeeds.
bool sync_file(native_file file);
bool close_file(native_file file);

// Fills `value` from the operating system's source of random numbers.
bool random_number(std::uint64_t& value);

// Sets up, once at the start, what each signal does: see create_temporary.
void prepare_signals();

// `path` as it is echoed in messages: on Windows as UTF-8 (with U+FFFD for
// what UTF-16 cannot carry), elsewhere as the bytes the program was given.
std::string display_name(const std::filesystem::path& path);

} // namespace platform

#endif
