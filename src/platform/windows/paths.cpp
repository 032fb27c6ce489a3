#include "names.hpp"

#include "text.hpp"

#include <windows.h>

#include <cwctype>

namespace fs = std::filesystem;

namespace platform {

namespace {

using text::starts_with;

// DOS device links lead to one another (AUX to COM1) and back into the
// shared links (Global to \GLOBAL??); a longer chain is a loop.
constexpr int MOST_LINKS = 16;

// `name` split at its separators, leaving out empty parts, which the
// system skips as it makes a path absolute.
std::vector<std::wstring> split(const std::wstring& name, bool& trailing_separator)
{
    std::vector<std::wstring> parts;
    std::wstring part;
    for (const wchar_t c : name) {
        if (c == L'\\' || c == L'/') {
            if (!part.empty()) {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) {
        parts.push_back(part);
    }
    trailing_separator = !name.empty() && part.empty() && !parts.empty();
    return parts;
}

// Where the first of `parts`, in `in`, leads; false where it is a name the
// shared links do not know, to be looked up no further.
bool follow_shared_link(object_path::directory& in, std::vector<std::wstring>& parts)
{
    using directory = object_path::directory;
    if (in == directory::devices) {
        return false;
    }
    const std::wstring first = folded(parts.front());
    if (in == directory::other) { // the root
        if (first == L"??" || first == L"dosdevices" || first == L"global??") {
            in = directory::dos_devices;
        } else if (first == L"device") {
            in = directory::devices;
        } else {
            return false;
        }
        parts.erase(parts.begin());
        return true;
    }
    if (first == L"global") {
        parts.erase(parts.begin());
    } else if (first == L"globalroot") {
        in = directory::other;
        parts.erase(parts.begin());
    } else if (first == L"pipe" || first == L"unc") {
        in = directory::devices;
        parts.front() = first == L"pipe" ? L"NamedPipe" : L"Mup";
    } else {
        return false;
    }
    return true;
}

} // namespace

bool is_drive_letter(const std::wstring& name)
{
    return name.size() == 2 && name[1] == L':' && std::iswalpha(static_cast<wint_t>(name[0])) != 0;
}

std::wstring folded(const std::wstring& name)
{
    std::wstring result = name;
    for (wchar_t& c : result) {
        c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return result;
}

bool is_verbatim(const std::wstring& name)
{
    return starts_with(name, L"\\\\?\\") || starts_with(name, L"\\??\\");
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
    // Already so: GetFullPathNameW would resolve . and .. in \\?\ paths,
    // and put a drive in front of \??\, the object namespace's own
    // spelling of \\?\.
    if (is_verbatim(path.native())) {
        return path.native();
    }
    const std::wstring full = full_path(path);
    if (full.empty()) {
        return {};
    }
    if (starts_with(full, L"\\\\?\\") || starts_with(full, L"\\\\.\\")) {
        return full;
    }
    if (starts_with(full, L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

std::wstring object_name_of(const fs::path& path)
{
    const std::wstring& given = path.native();
    const std::wstring full = is_verbatim(given) ? given : full_path(path);
    if (full.empty()) {
        return {};
    }
    const std::wstring start = folded(full.substr(0, 4));
    if (start == L"\\??\\" || start == L"\\\\?\\" || start == L"\\\\.\\") {
        return L"\\??\\" + full.substr(4);
    }
    if (starts_with(start, L"\\\\")) {
        return L"\\??\\UNC\\" + full.substr(2);
    }
    return L"\\??\\" + full;
}

object_path resolved(const std::wstring& name, const link_reader& links)
{
    object_path path;
    path.parts = split(name, path.trailing_separator);
    for (int link = 0; link < MOST_LINKS && !path.parts.empty(); ++link) {
        if (follow_shared_link(path.in, path.parts)) {
            continue;
        }
        // A drive letter and a separator name the root directory of its
        // volume, not the volume.
        const std::wstring& first = path.parts.front();
        const bool drive = is_drive_letter(first);
        const bool whole = path.parts.size() == 1 && !(drive && path.trailing_separator);
        if (path.in != object_path::directory::dos_devices || (!whole && drive)) {
            return path;
        }
        const std::wstring target = links(first);
        if (target.empty() || (target[0] != L'\\' && target[0] != L'/')) {
            return path;
        }
        bool ignored = false;
        std::vector<std::wstring> parts = split(target, ignored);
        parts.insert(parts.end(), path.parts.begin() + 1, path.parts.end());
        path.in = object_path::directory::other; // the target is named from the root
        path.parts = parts;
        path.by_device_link = whole;
    }
    if (!path.parts.empty()) {
        path.in = object_path::directory::other; // a loop of links
    }
    return path;
}

} // namespace platform
