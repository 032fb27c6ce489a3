#include "names.hpp"

#include <windows.h>

#include <cwctype>
#include <string>

namespace fs = std::filesystem;

namespace platform {

namespace {

// A volume serial number has 32 bits, so no file's identity has this volume.
constexpr std::uint64_t DEVICE_VOLUME = std::uint64_t{1} << 32U;
// DOS device links lead to one another (AUX to COM1) before they reach a
// device; a longer chain is a loop.
constexpr int MOST_LINKS = 8;

// `path` as CreateFileW reads it: a verbatim path as it is, any other made
// absolute, which turns a DOS device name into \\.\NAME.
std::wstring as_opened(const fs::path& path)
{
    if (is_verbatim(path.native())) {
        return path.native();
    }
    return full_path(path);
}

// The first target of the DOS device `name`, or empty if it is none.
std::wstring link_target(const std::wstring& name)
{
    std::wstring target(MAX_PATH, L'\0');
    if (QueryDosDeviceW(name.c_str(), &target[0], static_cast<DWORD>(target.size())) == 0) {
        return {};
    }
    return std::wstring(target.c_str()); // the first of a list of strings
}

// The NT name of the DOS device `name` (\Device\Null for NUL, the same for
// AUX and the COM port it leads to), or \??\NAME where the system names no
// target (CONIN$ on some versions).
std::wstring device_of_dos_name(std::wstring name)
{
    for (int link = 0; link < MOST_LINKS; ++link) {
        const std::wstring target = link_target(name);
        if (target.empty()) {
            break;
        }
        const std::wstring folded_target = folded(target);
        if (folded_target.compare(0, 12, L"\\dosdevices\\") == 0) {
            name = target.substr(12);
        } else if (folded_target.compare(0, 4, L"\\??\\") == 0) {
            name = target.substr(4);
        } else {
            return target;
        }
    }
    return L"\\??\\" + name;
}

// The NT name of the device that `name`, read as opened, names; empty if it
// names a file or nothing.
std::wstring device_of(const std::wstring& name)
{
    const std::size_t start = object_name_start(folded(name));
    if (start == 0) {
        return {};
    }
    const std::wstring object = name.substr(start);
    const std::wstring root = L"globalroot\\device\\";
    if (folded(object).compare(0, root.size(), root) == 0) {
        const std::wstring device = object.substr(root.size());
        const bool whole = !device.empty() && device.find_first_of(L"\\/") == std::wstring::npos;
        return whole ? object.substr(10) : std::wstring();
    }
    if (object.empty() || object.find_first_of(L"\\/") != std::wstring::npos) {
        return {};
    }
    return device_of_dos_name(object);
}

// FNV-1a over the name folded to upper case, which is how the object
// namespace compares names.
std::uint64_t hash_of(const std::wstring& name)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const wchar_t c : name) {
        const auto unit = static_cast<unsigned int>(std::towupper(static_cast<wint_t>(c)));
        for (const unsigned int byte : {unit & 0xFFU, unit >> 8U & 0xFFU}) {
            hash = (hash ^ byte) * 1099511628211ULL;
        }
    }
    return hash;
}

} // namespace

std::optional<file_identity> device_named_by(const fs::path& path)
{
    const std::wstring device = device_of(as_opened(path));
    if (device.empty()) {
        return std::nullopt;
    }
    return file_identity{true, DEVICE_VOLUME, hash_of(device)};
}

} // namespace platform
