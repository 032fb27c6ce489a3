// The file calls that need Linux: an input named by one of the caller's
// descriptors, a close that EINTR does not leave open, and the sizes that
// procfs and sysfs make up.
#include "files.hpp"

#include "descriptor_path.hpp"
#include "shared.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

namespace {

// Where the size a file system reports is no length: a file whose content
// is made as it is read reports 0, and procfs and sysfs report 0 or a page
// whatever they hold.
bool size_is_made_up(int file, const struct stat& status)
{
    if (status.st_size == 0) {
        return true;
    }
    struct statfs system {};
    return fstatfs(file, &system) != 0 || system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC;
}

// What can be read from `position` on, without moving the file's own
// position; nullopt where it cannot be read or holds more than such a file
// should.
std::optional<std::uint64_t> length_by_reading(int file, off_t position)
{
    constexpr std::uint64_t MOST = 1U << 20U;
    constexpr std::size_t CHUNK = 4096;
    std::array<char, CHUNK> buffer{};
    std::uint64_t length = 0;
    while (length <= MOST) {
        const ssize_t got = again_if_interrupted(
            [&] { return pread(file, buffer.data(), buffer.size(), position + static_cast<off_t>(length)); });
        if (got <= 0) {
            return got == 0 ? std::optional<std::uint64_t>(length) : std::nullopt;
        }
        length += static_cast<std::uint64_t>(got);
    }
    return std::nullopt;
}

unique_file duplicate_for_reading(int descriptor)
{
    const int flags = is_callers(descriptor) ? fcntl(descriptor, F_GETFL) : -1;
    if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY) {
        return {};
    }
    // Above the standard three, so that nothing opened later is taken for one.
    return unique_file(fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

} // namespace

bool close_file(native_file file)
{
    // On Linux the descriptor is gone even when close reports EINTR, and
    // everything written was already made durable or checked by then.
    return close(file) == 0 || errno == EINTR;
}

input_name look_up_input(const native_path& path)
{
    input_name input;
    input.path = path;
    const named_descriptor named = descriptor_named(path);
    struct stat status {};
    switch (named.what) {
    case named_descriptor::kind::descriptor:
        input.descriptor = named.number;
        input.identity = is_callers(named.number) ? identity_of(named.number) : file_identity{};
        break;
    case named_descriptor::kind::none:
        if (named.found) {
            input.identity = identity_from(named.status);
        } else if (stat(path.c_str(), &status) == 0) {
            input.identity = identity_from(status);
        }
        break;
    case named_descriptor::kind::unknown:
        input.understood = false;
        break;
    }
    return input;
}

unique_file open_input(const input_name& input)
{
    if (!input.understood) {
        return {};
    }
    if (input.descriptor >= 0) {
        return duplicate_for_reading(input.descriptor);
    }
    return unique_file(
        again_if_interrupted([&] { return open(input.path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC); }));
}

std::optional<std::uint64_t> bytes_left(native_file file)
{
    struct stat status {};
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const off_t position = lseek(file, 0, SEEK_CUR);
    if (position < 0) {
        return std::nullopt;
    }
    if (size_is_made_up(file, status)) {
        return length_by_reading(file, position);
    }
    return position < status.st_size ? static_cast<std::uint64_t>(status.st_size - position) : 0;
}

} // namespace platform
