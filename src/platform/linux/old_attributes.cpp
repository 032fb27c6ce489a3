#include "old_attributes.hpp"

#include "shared.hpp"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* ACCESS_ACL = "system.posix_acl_access";
// Labels that grant what a file may do when run (file capabilities among
// them) belong to the file that was checked and given them, not to new bytes.
constexpr std::string_view NEVER_COPIED = "security.";
constexpr mode_t PERMISSION_BITS = 0777;
constexpr int READ_ATTEMPTS = 4;

// A list of names or a value whose size is not known in advance, read whole
// even if it grows meanwhile; nullopt where it cannot be.
template <typename Read> std::optional<std::string> read_whole(Read read)
{
    for (int attempt = 0; attempt < READ_ATTEMPTS; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size <= 0) {
            return size == 0 ? std::optional<std::string>(std::string()) : std::nullopt;
        }
        std::string buffer(static_cast<std::size_t>(size), '\0');
        const ssize_t got = read(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The file being replaced, as its attributes are read: through a handle of
// its own, which reaches it without /proc; through its entry in /proc where
// the program may not open it. The lookup's handle only looks, and
// attributes cannot be read through it.
class old_file {
public:
    explicit old_file(const output_target& target)
        : handle_(again_if_interrupted([&] {
              return openat(target.directory.get(), target.name.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
          }))
    {
        if (handle_ && !same_file(identity_of(handle_.get()), target.identity)) {
            handle_.reset(); // not the file that was looked at
        }
        if (!handle_) {
            path_ = "/proc/self/fd/" + std::to_string(target.file.get());
        }
    }

    [[nodiscard]] std::optional<std::string> names() const
    {
        return read_whole([&](char* into, std::size_t size) {
            return handle_ ? flistxattr(handle_.get(), into, size) : listxattr(path_.c_str(), into, size);
        });
    }

    [[nodiscard]] std::optional<std::string> value(const std::string& name) const
    {
        return read_whole([&](char* into, std::size_t size) {
            return handle_ ? fgetxattr(handle_.get(), name.c_str(), into, size)
                           : getxattr(path_.c_str(), name.c_str(), into, size);
        });
    }

private:
    unique_file handle_;
    std::string path_;
};

old_attributes read_attributes(const old_file& source)
{
    old_attributes old;
    const std::optional<std::string> names = source.names();
    if (!names) {
        return old;
    }
    old.acl = list_state::none;
    for (std::size_t start = 0; start < names->size();) {
        std::size_t end = names->find('\0', start);
        end = end == std::string::npos ? names->size() : end;
        const std::string name = names->substr(start, end - start);
        start = end + 1;
        if (name.empty() || name.rfind(NEVER_COPIED, 0) == 0) {
            continue;
        }
        std::optional<std::string> value = source.value(name);
        if (name == ACCESS_ACL) {
            // An empty value is no list: set, it would remove the new file's.
            old.acl = value && !value->empty() ? list_state::read : list_state::unknown;
            old.acl_value = value.value_or(std::string());
        } else if (value) {
            old.copied.emplace_back(name, std::move(*value));
        }
    }
    return old;
}

bool unchanged(const struct stat& before, const struct stat& after)
{
    return before.st_mode == after.st_mode && before.st_ctim.tv_sec == after.st_ctim.tv_sec &&
           before.st_ctim.tv_nsec == after.st_ctim.tv_nsec;
}

} // namespace

// Every change to a file's mode or attributes moves its change time, so
// reads between two equal ones saw a single state of the file.
old_attributes read_old_attributes(const output_target& target)
{
    const old_file source(target);
    for (int attempt = 0; attempt < READ_ATTEMPTS; ++attempt) {
        struct stat before {};
        struct stat after {};
        if (fstat(target.file.get(), &before) != 0) {
            break;
        }
        old_attributes old = read_attributes(source);
        old.mode = before.st_mode & PERMISSION_BITS;
        if (fstat(target.file.get(), &after) == 0 && unchanged(before, after)) {
            return old;
        }
    }
    old_attributes unknown;
    unknown.mode = target.inherited.mode;
    return unknown;
}

} // namespace platform
