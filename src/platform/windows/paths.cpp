#include "names.hpp"

#include <windows.h>

#include <cwctype>

namespace fs = std::filesystem;

namespace platform {

namespace {

bool starts_with(const std::wstring& text, std::size_t at, const std::wstring& start)
{
    return text.compare(at, start.size(), start) == 0;
}

// Whether `name`, from `at` on, is HOST\pipe\...
bool names_remote_pipe(const std::wstring& name, std::size_t at)
{
    const std::size_t host_end = name.find(L'\\', at);
    return host_end != std::wstring::npos && host_end > at && starts_with(name, host_end, L"\\pipe\\");
}

} // namespace

std::wstring folded(const std::wstring& name)
{
    std::wstring result = name;
    for (wchar_t& c : result) {
        c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return result;
}

std::size_t object_name_start(const std::wstring& name)
{
    for (const wchar_t* root : {L"\\\\.\\", L"\\\\?\\", L"\\??\\"}) {
        if (starts_with(name, 0, root)) {
            return 4;
        }
    }
    return 0;
}

bool is_verbatim(const std::wstring& name)
{
    return starts_with(name, 0, L"\\\\?\\") || starts_with(name, 0, L"\\??\\");
}

bool names_pipe(const fs::path& path)
{
    const std::wstring name = folded(path.native());
    const std::size_t object = object_name_start(name);
    if (object == 0) {
        return starts_with(name, 0, L"\\\\") && names_remote_pipe(name, 2);
    }
    return starts_with(name, object, L"pipe\\") ||
           starts_with(name, object, L"globalroot\\device\\namedpipe\\") ||
           (starts_with(name, object, L"unc\\") && names_remote_pipe(name, object + 4));
}

std::wstring full_path(const fs::path& path)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return {};
    }
    std::wstring full(size, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), size, &full[0], nullptr));
    return full;
}

std::wstring verbatim_path(const fs::path& path)
{
    // \??\ is the object namespace's own spelling of \\?\; making it
    // absolute would put a drive in front of it.
    if (starts_with(path.native(), 0, L"\\??\\")) {
        return path.native();
    }
    const std::wstring full = full_path(path);
    if (full.empty()) {
        return {};
    }
    if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0) {
        return full;
    }
    if (full.compare(0, 2, L"\\\\") == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

} // namespace platform
