// The new file on Linux: unnamed until it is whole where the file system
// allows (O_TMPFILE), named at random otherwise; either way made, named,
// renamed and removed relative to the handle on the output's directory.
#include "replacement.hpp"

#include "metadata.hpp"
#include "shared.hpp"
#include "signals.hpp"
#include "unnamed_file.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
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

bool rename_over(int directory, const std::string& name, const std::string& target)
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
    int flags = 0;
    return ioctl(directory, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

} // namespace

replacement replacement::begin(const output_target& target, std::string_view prefix, name_source source)
{
    replacement made(target, prefix, source);
    const bool append_only = only_adds_names(target.directory.get());
    if (append_only && target.occupied) {
        return made;
    }
    made.file_ = create_unnamed(target, creation_mode(target));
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

result replacement::abandon(result::fault what)
{
    discard();
    return result::failed(what, result::file::output);
}

result replacement::commit()
{
    if (!sync_file(file_.get())) {
        return abandon(result::fault::cannot_write);
    }
    const signals_held held;
    if (name_.empty()) {
        if (!close_keeping(file_)) {
            return abandon(result::fault::cannot_write);
        }
        const linked how = link_whole_file(file_.get(), *target_, prefix_, source_, name_);
        if (how == linked::failed) {
            return abandon(result::fault::cannot_open);
        }
        file_.reset();
        if (how == linked::as_the_output) {
            return placed();
        }
    } else if (!file_.close()) {
        return abandon(result::fault::cannot_write);
    }
    if (!rename_over(target_->directory.get(), name_, target_->name)) {
        return abandon(result::fault::cannot_open);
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
