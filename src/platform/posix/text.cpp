// Paths echoed as the bytes the program was given, which is all a POSIX
// name is.
#include "arguments.hpp"

namespace platform {

std::string display_name(const std::filesystem::path& path)
{
    return path.native();
}

std::string stored_file_name(const std::filesystem::path& path)
{
    return path.filename().native();
}

} // namespace platform
