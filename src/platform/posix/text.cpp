// Paths echoed as the bytes the program was given, which is all a POSIX
// name is.
#include "arguments.hpp"
#include "path_names.hpp"

namespace platform {

std::string display_name(const native_path& path)
{
    return path;
}

std::string stored_file_name(const native_path& path)
{
    return file_name_of(path);
}

} // namespace platform
