// The new file with no name, made where the file system allows and named
// only once whole: through its entry in /proc, or directly by a program
// that may (root).
#include "unnamed_file.hpp"

#include "shared.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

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

} // namespace

unique_file create_unnamed(const output_target& target, mode_t mode)
{
#ifdef PALCONV_NAMED_TEMPORARY_ONLY
    static_cast<void>(target);
    static_cast<void>(mode);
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
    return unique_file(again_if_interrupted(
        [&] { return openat(target.directory.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode); }));
#endif
}

bool lacks_unnamed_files(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

linked link_whole_file(int file, const output_target& target, std::string_view prefix, name_source source,
                       std::string& name)
{
    const int directory = target.directory.get();
    if (!target.occupied && link_unnamed(file, directory, target.name) == creation::created) {
        return linked::as_the_output;
    }
    name = create_under_fresh_name(
        prefix, source, [&](const std::string& fresh) { return link_unnamed(file, directory, fresh); });
    // Signals stay held until the name is gone again, renamed or removed, so
    // no handler needs to know of it.
    return name.empty() ? linked::failed : linked::under_a_fresh_name;
}

bool close_keeping(unique_file& file)
{
    unique_file kept(fcntl(file.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    if (!kept || !file.close()) {
        return false;
    }
    file = std::move(kept);
    return true;
}

} // namespace platform
