// Systems other than Linux: descriptor paths are device nodes of their own,
// which the output's look-up handles as any other device.
#include "descriptor_path.hpp"

namespace platform {

named_descriptor descriptor_named(const std::filesystem::path&)
{
    return {};
}

} // namespace platform
