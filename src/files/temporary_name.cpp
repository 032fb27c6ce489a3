#include "temporary_name.hpp"

namespace platform {

std::string temporary_name(std::string_view prefix, std::uint64_t value)
{
    constexpr std::size_t NIBBLES = 16;
    std::string name(prefix);
    name.append(NIBBLES, '0');
    for (std::size_t i = name.size(); i-- > prefix.size();) {
        name[i] = "0123456789abcdef"[value & 0xFU];
        value >>= 4U;
    }
    return name + ".tmp";
}

} // namespace platform
