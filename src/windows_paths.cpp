/*
 * Works on the text of paths and opens nothing: names_pipe searches a folded copy, verbatim_path
 * prefixes the absolute form the system returns.
 */
#include "windows_paths.hpp"

#include <windows.h>

#include <cwctype>

namespace fs = std::filesystem;

namespace platform {

bool names_pipe(const fs::path& path)
{
    std::wstring name = path.native();
    for (wchar_t& c : name) {
        c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    const std::wstring pipe_share = L"\\pipe\\";
    // Starting at 2 skips the leading backslashes; in \\.\pipe\x the dot stands as the host. npos
    // is ruled out before the last compare, which would throw on it.
    const std::size_t host_end = name.find(L'\\', 2);
    return name.compare(0, 2, L"\\\\") == 0 && host_end != std::wstring::npos &&
           name.compare(host_end, pipe_share.size(), pipe_share) == 0;
}

std::wstring verbatim_path(const fs::path& path)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return {};
    }
    std::wstring full(size, L'\0');
    // The first call's size counts the terminating null, this one's does not, so the resize drops
    // it.
    full.resize(GetFullPathNameW(path.c_str(), size, &full[0], nullptr));
    if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0) {
        return full;
    }
    if (full.compare(0, 2, L"\\\\") == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

} // namespace platform
