#include "arguments.hpp"

namespace platform {

std::string display_name(const std::filesystem::path& path)
{
    return path.native();
}

} // namespace platform
