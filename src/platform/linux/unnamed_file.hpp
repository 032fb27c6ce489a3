// The new file made with no name (O_TMPFILE) and named only once whole, so
// that no moment exists in which the output's directory shows half of it.
#ifndef PALCONV_PLATFORM_LINUX_UNNAMED_FILE_HPP
#define PALCONV_PLATFORM_LINUX_UNNAMED_FILE_HPP

#include "files.hpp"
#include "target.hpp"
#include "temporary_name.hpp"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// Makes an unnamed file with permissions `mode` in the target's directory.
// Returns an empty file, with errno telling why, if the file system has no
// unnamed files, refused one, or one could never be named here.
unique_file create_unnamed(const output_target& target, mode_t mode);

// Whether `error`, from create_unnamed, means the file system has no
// unnamed files, so that a named one must be made instead.
bool lacks_unnamed_files(int error);

// Closes `file`, checked, and leaves in it a duplicate that keeps the
// unnamed file: the close that may report a write error then comes before
// the file has a name, so a failure never has a name of the program's to
// take back, which another run may have filled meanwhile.
bool close_keeping(unique_file& file);

enum class linked { as_the_output, under_a_fresh_name, failed };

// Gives the whole unnamed `file` a name: the output's own where nothing holds
// it, so that no moment exists in which the directory shows a file of the
// program's; a fresh one, put in `name`, otherwise.
linked link_whole_file(int file, const output_target& target, std::string_view prefix, name_source source,
                       std::string& name);

} // namespace platform

#endif
