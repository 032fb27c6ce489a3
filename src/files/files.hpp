// Open files of the operating system's own: a descriptor on POSIX, a HANDLE
// on Windows, each with one owner, and the few calls made on them.
#ifndef PALCONV_OUTPUT_FILES_HPP
#define PALCONV_OUTPUT_FILES_HPP

#include "arguments.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

#ifdef _WIN32
using native_file = std::intptr_t;
#else
using native_file = int;
#endif
constexpr native_file NO_FILE = -1;

// Returns false if closing reported an error, which for a written file may
// be the first word of a failed write.
bool close_file(native_file file);

// Owns one open file. The destructor closes it without a word, which suits
// inputs and files being thrown away; a written file is closed with close(),
// which says whether that worked.
class unique_file {
public:
    unique_file() = default;
    explicit unique_file(native_file file) : file_(file) {}
    unique_file(unique_file&& other) noexcept : file_(other.release()) {}
    unique_file& operator=(unique_file&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    unique_file(const unique_file&) = delete;
    unique_file& operator=(const unique_file&) = delete;
    ~unique_file() { reset(); }

    [[nodiscard]] native_file get() const { return file_; }
    explicit operator bool() const { return file_ != NO_FILE; }

    native_file release()
    {
        const native_file file = file_;
        file_ = NO_FILE;
        return file;
    }
    void reset(native_file file = NO_FILE)
    {
        if (file_ != NO_FILE) {
            static_cast<void>(close_file(file_));
        }
        file_ = file;
    }
    bool close() { return close_file(release()); }

private:
    native_file file_ = NO_FILE;
};

// Tells one file from another however it is reached: device and inode on
// POSIX (a device node by its device number, so that two nodes for one
// device are one file), volume serial number and file index on Windows.
struct file_identity {
    bool known = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

inline bool same_file(const file_identity& first, const file_identity& second)
{
    return first.known && second.known && first.volume == second.volume && first.index == second.index;
}

file_identity identity_of(native_file file);

// What tells that a file was changed: which file it is, its size, and when
// its contents and its metadata last changed. A rewrite of the same size
// changes the times, as a truncation changes the size; this is how an
// archiver tells that a file changed as it was read.
struct file_state {
    file_identity identity;
    std::uint64_t size = 0;
    std::uint64_t modified = 0; // in the system's own units
    std::uint64_t changed = 0;
};

inline bool same_state(const file_state& first, const file_state& second)
{
    return same_file(first.identity, second.identity) && first.size == second.size &&
           first.modified == second.modified && first.changed == second.changed;
}

// The state of a regular file; one whose identity is not known for
// anything else.
file_state state_of(native_file file);

// What the input path names, looked up once and before anything is opened,
// since opening a FIFO waits for its writer.
struct input_name {
    native_path path;
    bool understood = true; // false: what the path names could not be worked out
    int descriptor = -1;    // the caller's descriptor the path names, if any (/dev/stdin, /dev/fd/N)
    file_identity identity;
};

input_name look_up_input(const native_path& path);

// Opens the input: one of the caller's descriptors is read through a
// duplicate of it, from where the caller left it. Returns an empty file if
// it cannot be opened.
unique_file open_input(const input_name& input);

// Returns the number of bytes read, 0 at the end of the input, -1 on error.
// A descriptor set not to block is waited on, not given up.
std::ptrdiff_t read_some(native_file file, char* bytes, std::size_t count);
bool write_all(native_file file, const char* bytes, std::size_t count);

// Returns false if what was written to `file` could not be made durable. A
// pipe, terminal or device holds nothing to make durable, so that succeeds.
bool sync_file(native_file file);

// The bytes between the file's position and its end, where they can be
// known before the file is read: a regular file has them, a pipe or device
// does not. A size of 0, or one that procfs or sysfs gives, is no length:
// such a file is counted by reading it, up to 1 MiB, and past that its
// length is unknown.
std::optional<std::uint64_t> bytes_left(native_file file);

// Fills `value` from the operating system's source of random numbers.
bool random_number(std::uint64_t& value);

} // namespace platform

#endif
