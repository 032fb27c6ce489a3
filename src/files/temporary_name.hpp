// Names for files of the program's own beside the output, which nobody can
// guess, so that nobody can block a run by making the name first.
#ifndef PALCONV_OUTPUT_TEMPORARY_NAME_HPP
#define PALCONV_OUTPUT_TEMPORARY_NAME_HPP

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Fills its argument with a random number; returns false if it cannot.
using name_source = bool (*)(std::uint64_t&);

enum class creation { created, exists, failed };

constexpr int TEMPORARY_NAME_ATTEMPTS = 8;

// `prefix`, 16 hexadecimal digits of `value`, ".tmp".
std::string temporary_name(std::string_view prefix, std::uint64_t value);

// Calls `create(name)` with fresh names until it does not answer exists, at
// most TEMPORARY_NAME_ATTEMPTS times. Returns the name that was created, or
// an empty string.
template <typename Create>
std::string create_under_fresh_name(std::string_view prefix, name_source source, Create create)
{
    for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
        std::uint64_t value = 0;
        if (!source(value)) {
            return {};
        }
        std::string name = temporary_name(prefix, value);
        const creation result = create(name);
        if (result == creation::created) {
            return name;
        }
        if (result == creation::failed) {
            return {};
        }
    }
    return {};
}

} // namespace platform

#endif
