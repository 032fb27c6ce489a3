// The new file on POSIX: unnamed until it is whole where the file system
// allows (O_TMPFILE), named at random otherwise; either way made, named,
// renamed and removed relative to the handle on the output's directory.
#include "replacement.hpp"

#include "shared.hpp"
#include "signals.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#ifdef __linux__
#include <linux/fs.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t NEW_FILE_MODE = 0666;
// Private until it has the replaced file's permissions, which may be
// narrower than a new file's.
constexpr mode_t PRIVATE_MODE = 0600;

mode_t creation_mode(const output_target& target)
{
    return target.inherited.present ? PRIVATE_MODE : NEW_FILE_MODE;
}

// Returns an empty file, with errno telling why, if the file system has no
// unnamed files or refused one.
unique_file create_unnamed(const output_target& target)
{
#ifdef PALCONV_NAMED_TEMPORARY_ONLY
    static_cast<void>(target);
    errno = EOPNOTSUPP;
    return {};
#else
    // A whole unnamed file is named through its entry in /proc, or directly
    // by a program that may (root); where neither can be, it could never be
    // named, so a named file is made from the start instead.
    if (geteuid() != 0 && faccessat(AT_FDCWD, "/proc/self/fd", X_OK, 0) != 0) {
        errno = EOPNOTSUPP;
        return {};
    }
    return unique_file(again_if_interrupted([&] {
        return openat(target.directory.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, creation_mode(target));
    }));
#endif
}

bool lacks_unnamed_files(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Gives the unnamed `file` the name `name` in `directory`. Through the
// descriptor's entry in /proc where that is mounted, or directly where the
// program may (root).
creation link_unnamed(int file, int directory, const std::string& name)
{
    const std::string entry = "/proc/self/fd/" + std::to_string(file);
    int result = again_if_interrupted(
        [&] { return linkat(AT_FDCWD, entry.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW); });
    if (result != 0 && errno != EEXIST) {
        result =
            again_if_interrupted([&] { return linkat(file, "", directory, name.c_str(), AT_EMPTY_PATH); });
    }
    if (result == 0) {
        return creation::created;
    }
    return errno == EEXIST ? creation::exists : creation::failed;
}

enum class linked { as_the_output, under_a_fresh_name, failed };

// Gives the whole unnamed `file` a name: the output's own where nothing holds
// it, so that no moment exists in which the directory shows a file of the
// program's; a fresh one, put in `name`, otherwise.
linked link_whole_file(int file, const output_target& target, std::string_view prefix, name_source source,
                       std::string& name)
{
    const int directory = target.directory.get();
    if (!target.occupied && link_unnamed(file, directory, target.name.native()) == creation::created) {
        return linked::as_the_output;
    }
    name = create_under_fresh_name(
        prefix, source, [&](const std::string& fresh) { return link_unnamed(file, directory, fresh); });
    // Signals stay held until the name is gone again, renamed or removed, so
    // no handler needs to know of it.
    return name.empty() ? linked::failed : linked::under_a_fresh_name;
}

bool rename_over(int directory, const std::string& name, const std::filesystem::path& target)
{
    return again_if_interrupted(
               [&] { return renameat(directory, name.c_str(), directory, target.c_str()); }) == 0;
}

// In a directory that only takes new names, nothing at a name can be
// replaced, and a file of the program's own could not be removed again.
// statx answers through a handle opened only to look, which is all a
// directory that may be written but not read gives; the flags ioctl does
// not.
bool only_adds_names(int directory)
{
#ifdef STATX_ATTR_APPEND
    struct statx status {};
    if (statx(directory, "", AT_EMPTY_PATH, 0, &status) == 0 &&
        (status.stx_attributes_mask & STATX_ATTR_APPEND) != 0) {
        return (status.stx_attributes & STATX_ATTR_APPEND) != 0;
    }
#endif
#ifdef FS_IOC_GETFLAGS
    int flags = 0;
    return ioctl(directory, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
#else
    static_cast<void>(directory);
    return false;
#endif
}

// Closes `file`, checked, and leaves in it a duplicate that keeps the
// unnamed file: the close that may report a write error then comes before
// the file has a name, so a failure never has a name of the program's to
// take back, which another run may have filled meanwhile.
bool close_keeping(unique_file& file)
{
    unique_file kept(fcntl(file.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    if (!kept || !file.close()) {
        return false;
    }
    file = std::move(kept);
    return true;
}

} // namespace

replacement replacement::begin(const output_target& target, std::string_view prefix, name_source source)
{
    replacement made(target, prefix, source);
    const bool append_only = only_adds_names(target.directory.get());
    if (append_only && target.occupied) {
        return made;
    }
    made.file_ = create_unnamed(target);
    if (!made.file_ && lacks_unnamed_files(errno) && !append_only) {
        const int directory = target.directory.get();
        const signals_held held;
        made.name_ = create_under_fresh_name(prefix, source, [&](const std::string& name) {
            made.file_ = unique_file(again_if_interrupted([&] {
                return openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              creation_mode(target));
            }));
            if (made.file_) {
                remember_temporary(directory, name.c_str());
                return creation::created;
            }
            return errno == EEXIST ? creation::exists : creation::failed;
        });
    }
    if (made.file_) {
        take_over_metadata(made.file_.get(), target);
    }
    return made;
}

replacement::~replacement()
{
    discard();
}

void replacement::discard()
{
    file_.reset();
    if (!name_.empty()) {
        const signals_held held;
        static_cast<void>(unlinkat(target_->directory.get(), name_.c_str(), 0));
        forget_temporary();
        name_.clear();
    }
}

result replacement::abandon(result::outcome what)
{
    result failed = result::failed(what, errno);
    discard();
    return failed;
}

result replacement::commit()
{
    if (!sync_file(file_.get())) {
        return abandon(result::outcome::cannot_write_output);
    }
    const signals_held held;
    if (name_.empty()) {
        if (!close_keeping(file_)) {
            return abandon(result::outcome::cannot_write_output);
        }
        const linked how = link_whole_file(file_.get(), *target_, prefix_, source_, name_);
        if (how == linked::failed) {
            return abandon(result::outcome::cannot_open_output);
        }
        file_.reset();
        if (how == linked::as_the_output) {
            return placed();
        }
    } else if (!file_.close()) {
        return abandon(result::outcome::cannot_write_output);
    }
    if (!rename_over(target_->directory.get(), name_, target_->name)) {
        return abandon(result::outcome::cannot_open_output);
    }
    return placed();
}

result replacement::placed()
{
    forget_temporary();
    name_.clear();
    // The new name is in place; a failure to make that durable could not
    // bring the old file back, so it is not reported.
    static_cast<void>(fsync(target_->directory.get()));
    return {};
}

} // namespace platform
