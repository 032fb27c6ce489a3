// Pipes and devices told by their names, through the links of the running
// system.
#include "names.hpp"

#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

// A volume serial number has 32 bits, so no file's identity has either of
// these volumes.
constexpr std::uint64_t DEVICE_VOLUME = std::uint64_t{1} << 32U;
constexpr std::uint64_t PIPE_VOLUME = std::uint64_t{2} << 32U;

// The first target of the DOS device link `name`, or empty if it is none.
std::wstring dos_device_link(const std::wstring& name)
{
    // A target list longer than MAX_PATH characters makes the call fail, so such a link reads as
    // none.
    std::wstring target(MAX_PATH, L'\0');
    if (QueryDosDeviceW(name.c_str(), &target[0], static_cast<DWORD>(target.size())) == 0) {
        return {};
    }
    return std::wstring(target.c_str()); // the first of a list of strings
}

// FNV-1a over the name folded to upper case, which is how the object
// namespace compares names.
std::uint64_t hash_of(const std::wstring& name)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const wchar_t c : name) {
        const auto unit = static_cast<unsigned int>(std::towupper(static_cast<wint_t>(c)));
        // A wchar_t is 16 bits on Windows, so its low byte and then its high byte cover the whole
        // unit.
        for (const unsigned int byte : {unit & 0xFFU, unit >> 8U & 0xFFU}) {
            hash = (hash ^ byte) * 1099511628211ULL;
        }
    }
    return hash;
}

} // namespace

std::optional<std::wstring> pipe_named(const object_path& path)
{
    if (path.in != object_path::directory::devices || path.parts.empty()) {
        return std::nullopt;
    }
    // Folded only for the comparisons: the result keeps the letters as given, and hash_of evens
    // out their case later.
    const std::wstring device = folded(path.parts.front());
    std::wstring name;
    std::size_t first = 0;
    // The bare device, without a separator after it, is no pipe here and is left to device_named.
    if (device == L"namedpipe" && (path.parts.size() > 1 || path.trailing_separator)) {
        name = L"\\\\.\\pipe\\";
        // The parts are mup, host, pipe and at least one name: mup, HOST, pipe, a, b gives
        // \\HOST\pipe\a\b, with the name starting at part 3.
        first = 1;
    } else if (device == L"mup" && path.parts.size() > 3 && folded(path.parts[2]) == L"pipe") {
        name = L"\\\\" + path.parts[1] + L"\\pipe\\";
        first = 3;
    } else {
        return std::nullopt;
    }
    for (std::size_t i = first; i < path.parts.size(); ++i) {
        name += (i == first ? L"" : L"\\") + path.parts[i];
    }
    return name;
}

std::optional<std::wstring> device_named(const object_path& path)
{
    // Pipes are ruled out first, since a device link that leads to one would otherwise pass the
    // by_device_link test below and give the pipe a second identity.
    if (path.parts.empty() || pipe_named(path)) {
        return std::nullopt;
    }
    switch (path.in) {
    case object_path::directory::devices:
        // Null alone gives \device\null, and CON, followed to ConDrv and Console, gives
        // \device\condrv\console. Several parts reached in another way may name something below a
        // device, so they give nothing.
        if (path.parts.size() == 1 || path.by_device_link) {
            std::wstring name = L"\\device";
            for (const std::wstring& part : path.parts) {
                name += L"\\" + part;
            }
            return folded(name);
        }
        break;
    case object_path::directory::dos_devices:
        if (path.parts.size() == 1 && !(path.trailing_separator && is_drive_letter(path.parts.front()))) {
            return folded(L"\\global??\\" + path.parts.front());
        }
        break;
    case object_path::directory::other:
        break;
    }
    return std::nullopt;
}

object_path resolved_path(const fs::path& path)
{
    const std::wstring name = object_name_of(path);
    // The default object_path lies in `other`, from which pipe_named and device_named both return
    // nothing.
    return name.empty() ? object_path{} : resolved(name, dos_device_link);
}

file_identity pipe_identity(const std::wstring& pipe)
{
    return {true, PIPE_VOLUME, hash_of(pipe)};
}

file_identity identity_of_pipe(native_file file)
{
    // FILE_NAME_INFO, whose name is the pipe's below \Device\NamedPipe: "\NAME".
    constexpr DWORD MOST_NAME_BYTES = 2 * 32768;
    // Made of DWORDs so that the structure laid over it is aligned; the name follows its length in
    // the same block.
    std::vector<DWORD> buffer((sizeof(FILE_NAME_INFO) + MOST_NAME_BYTES) / sizeof(DWORD));
    auto* const info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
    if (!GetFileInformationByHandleEx(reinterpret_cast<HANDLE>(file), FileNameInfo, info,
                                      static_cast<DWORD>(buffer.size() * sizeof(DWORD)))) {
        return {};
    }
    // The length is in bytes and the name need not end in a null, so the count is passed on.
    const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
    FILE_REMOTE_PROTOCOL_INFO remote{};
    // A lone backslash or an empty name tells no pipe from another. The remote query succeeds only
    // for a handle that goes over the network, so here its success is what makes the identity
    // unknown.
    if (name.size() < 2 || name[0] != L'\\' ||
        GetFileInformationByHandleEx(reinterpret_cast<HANDLE>(file), FileRemoteProtocolInfo, &remote,
                                     sizeof remote)) {
        return {};
    }
    // The name brings its own backslash: \NAME becomes \\.\pipe\NAME, the spelling pipe_named
    // builds, so both hash alike.
    return pipe_identity(L"\\\\.\\pipe" + name);
}

std::optional<file_identity> pipe_named_by(const fs::path& path)
{
    const std::optional<std::wstring> pipe = pipe_named(resolved_path(path));
    if (!pipe) {
        return std::nullopt;
    }
    return pipe_identity(*pipe);
}

std::optional<file_identity> device_named_by(const fs::path& path)
{
    const std::optional<std::wstring> device = device_named(resolved_path(path));
    if (!device) {
        return std::nullopt;
    }
    return file_identity{true, DEVICE_VOLUME, hash_of(*device)};
}

} // namespace platform
