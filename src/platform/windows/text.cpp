// Paths echoed as UTF-8, whatever UTF-16 they hold.
#include "arguments.hpp"

#include <windows.h>

#include <climits>

namespace fs = std::filesystem;

namespace platform {

// WideCharToMultiByte, without WC_ERR_INVALID_CHARS, writes U+FFFD for a
// surrogate without its other half, so that any name a caller can pass is
// shown. A name too long for an int is no path that Windows takes.
std::string display_name(const fs::path& path)
{
    const std::wstring& name = path.native();
    if (name.empty() || name.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int units = static_cast<int>(name.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, name.data(), units, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    const int written = WideCharToMultiByte(CP_UTF8, 0, name.data(), units, &text[0], size, nullptr, nullptr);
    text.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return text;
}

// Windows drops a name's trailing dots and spaces as it makes the file, so
// "out.gpl." and "list.hex " are out.gpl and list.hex.
std::string stored_file_name(const fs::path& path)
{
    std::wstring name = path.filename().native();
    const std::size_t kept = name.find_last_not_of(L". ");
    name.resize(kept == std::wstring::npos ? 0 : kept + 1);
    return display_name(name);
}

} // namespace platform
