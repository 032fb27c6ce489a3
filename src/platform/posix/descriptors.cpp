// The file calls that any POSIX system makes alike. Every call that a
// signal can interrupt is made again, and a descriptor set not to block is
// waited on.
#include "files.hpp"

#include "shared.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Device numbers live apart from every (device, inode) pair: a node is only
// a name for its device, and two nodes for one device are one file.
constexpr std::uint64_t CHARACTER_DEVICES = UINT64_MAX;
constexpr std::uint64_t BLOCK_DEVICES = UINT64_MAX - 1;

bool wait_until_ready(int file, short events)
{
    pollfd ready{file, events, 0};
    return again_if_interrupted([&] { return poll(&ready, 1, -1); }) > 0;
}

// Whether a call that failed with errno should simply be made again, once
// `file` is ready for `events`.
bool try_again(int file, short events)
{
    if (errno == EINTR) {
        return true;
    }
    return (errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_ready(file, events);
}

} // namespace

bool is_callers(int descriptor)
{
    const int flags = fcntl(descriptor, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) == 0;
}

file_identity identity_from(const struct stat& status)
{
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
        return {true, S_ISCHR(status.st_mode) ? CHARACTER_DEVICES : BLOCK_DEVICES,
                static_cast<std::uint64_t>(status.st_rdev)};
    }
    return {true, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

file_identity identity_of(native_file file)
{
    struct stat status {};
    return file != NO_FILE && fstat(file, &status) == 0 ? identity_from(status) : file_identity{};
}

file_state state_of(native_file file)
{
    struct stat status {};
    if (file == NO_FILE || fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    constexpr std::uint64_t NANOSECONDS = 1'000'000'000;
    const auto nanoseconds = [](const struct timespec& time) {
        return static_cast<std::uint64_t>(time.tv_sec) * NANOSECONDS +
               static_cast<std::uint64_t>(time.tv_nsec);
    };
    return {identity_from(status), static_cast<std::uint64_t>(status.st_size), nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim)};
}

std::ptrdiff_t read_some(native_file file, char* bytes, std::size_t count)
{
    for (;;) {
        const ssize_t got = read(file, bytes, count);
        if (got >= 0 || !try_again(file, POLLIN)) {
            return got;
        }
    }
}

bool write_all(native_file file, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t put = write(file, bytes, count);
        if (put < 0 && try_again(file, POLLOUT)) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

bool sync_file(native_file file)
{
    return again_if_interrupted([&] { return fsync(file); }) == 0 || errno == EINVAL || errno == EROFS;
}

bool random_number(std::uint64_t& value)
{
    return getentropy(&value, sizeof value) == 0;
}

} // namespace platform
