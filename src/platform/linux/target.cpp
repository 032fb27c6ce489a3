// What the output path names on Linux, found through a handle on the
// directory that holds it.
#include "target.hpp"

#include "descriptor_path.hpp"
#include "path_names.hpp"
#include "shared.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t PERMISSION_BITS = 0777;

bool is_stream(mode_t mode)
{
    return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

// Read access lets the directory be synced once the new name is in it; a
// directory that may be written but not read still takes the new file.
unique_file open_directory(const std::string& directory)
{
    int file =
        again_if_interrupted([&] { return open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (file < 0 && errno == EACCES) {
        file =
            again_if_interrupted([&] { return open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
    }
    return unique_file(file);
}

// In /dev itself, judged by what was opened and not by the path: an entry
// made, replaced or removed there could stand for a device.
bool is_device_directory(int directory)
{
    struct stat devices {};
    struct stat status {};
    if (stat("/dev", &devices) != 0) {
        return false;
    }
    return fstat(directory, &status) != 0 ||
           (status.st_dev == devices.st_dev && status.st_ino == devices.st_ino);
}

output_target look_up_descriptor(output_target target, int descriptor)
{
    target.is_standard_output = descriptor == STDOUT_FILENO;
    const int flags = is_callers(descriptor) ? fcntl(descriptor, F_GETFL) : -1;
    struct stat status {};
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || fstat(descriptor, &status) != 0 ||
        S_ISDIR(status.st_mode)) {
        return target;
    }
    // Above the standard three, so that nothing opened later is taken for one.
    target.file = unique_file(fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    if (!target.file) {
        return target;
    }
    target.kind = output_kind::descriptor;
    target.identity = identity_of(target.file.get());
    target.is_standard_output =
        target.is_standard_output || same_file(target.identity, identity_of(STDOUT_FILENO));
    return target;
}

// `own` is the output's own entry, a link not followed; `status` what it
// leads to.
void classify(output_target& target, unique_file own, const struct stat& own_status,
              const struct stat& status)
{
    target.identity = identity_from(status);
    if (S_ISDIR(status.st_mode)) {
        return;
    }
    if (is_stream(status.st_mode)) {
        target.kind = output_kind::stream;
        return;
    }
    target.kind = output_kind::replace;
    // A link is replaced by a new file; only a file itself has anything for
    // that file to keep.
    if (S_ISREG(own_status.st_mode)) {
        target.inherited = {true, own_status.st_mode & PERMISSION_BITS, own_status.st_uid, own_status.st_gid};
        target.file = std::move(own);
    }
}

void look_up_entry(output_target& target)
{
    const int directory = target.directory.get();
    unique_file own(again_if_interrupted(
        [&] { return openat(directory, target.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    if (!own) {
        if (errno == ENOENT) {
            target.kind = output_kind::replace; // nothing there yet
        }
        return;
    }
    struct stat own_status {};
    if (fstat(own.get(), &own_status) != 0) {
        return;
    }
    target.occupied = true;
    if (!S_ISLNK(own_status.st_mode)) {
        classify(target, std::move(own), own_status, own_status);
        return;
    }
    struct stat status {};
    if (fstatat(directory, target.name.c_str(), &status, 0) != 0) {
        if (errno == ENOENT) {
            target.kind = output_kind::replace; // a dangling link
        }
        return;
    }
    classify(target, std::move(own), own_status, status);
}

} // namespace

output_target look_up_output(const native_path& path)
{
    output_target target;
    target.path = path;
    if (names_no_file(path)) {
        return target;
    }
    const named_descriptor named = descriptor_named(path);
    if (named.what == named_descriptor::kind::descriptor) {
        return look_up_descriptor(std::move(target), named.number);
    }
    if (named.what == named_descriptor::kind::unknown) {
        return target;
    }
    target.directory = open_directory(directory_of(path));
    if (target.directory) {
        target.name = file_name_of(path);
        look_up_entry(target);
        // There the program only writes into what is there: devices, FIFOs
        // and the links to them.
        if (target.kind == output_kind::replace && is_device_directory(target.directory.get())) {
            target.kind = output_kind::unusable;
        }
    }
    // However it is reached, by its path too.
    target.is_standard_output = same_file(target.identity, identity_of(STDOUT_FILENO));
    return target;
}

unique_file open_stream(const output_target& target)
{
    const int file = again_if_interrupted(
        [&] { return openat(target.directory.get(), target.name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC); });
    unique_file stream(file);
    struct stat status {};
    if (stream && (fstat(file, &status) != 0 || !is_stream(status.st_mode) ||
                   !same_file(identity_of(file), target.identity))) {
        return {};
    }
    return stream;
}

unique_file open_replaced(const output_target& target)
{
    if (target.kind != output_kind::replace || !target.file) {
        return {};
    }
    // Not blocking, in case a FIFO has taken the file's place since.
    unique_file replaced(again_if_interrupted([&] {
        return openat(target.directory.get(), target.name.c_str(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }));
    struct stat status {};
    if (replaced && (fstat(replaced.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
                     !same_file(identity_of(replaced.get()), target.identity))) {
        return {};
    }
    return replaced;
}

} // namespace platform
