// The plain file calls on Windows.
// rand_s, which draws on the system's source of random numbers, is declared
// only on request.
#define _CRT_RAND_S
#include "files.hpp"

#include "names.hpp"

#include <windows.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t MOST_AT_ONCE = 1U << 30U;

HANDLE handle_of(native_file file)
{
    return reinterpret_cast<HANDLE>(file);
}

file_identity identity_from(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {true, info.dwVolumeSerialNumber,
            static_cast<std::uint64_t>(info.nFileIndexHigh) << 32U | info.nFileIndexLow};
}

} // namespace

bool close_file(native_file file)
{
    return CloseHandle(handle_of(file)) != 0;
}

file_identity identity_of(native_file file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known =
        GetFileType(handle_of(file)) == FILE_TYPE_DISK && GetFileInformationByHandle(handle_of(file), &info);
    return known ? identity_from(info) : file_identity{};
}

unique_file open_input(const input_name& input)
{
    const HANDLE handle = CreateFileW(input.path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return unique_file(handle == INVALID_HANDLE_VALUE ? NO_FILE : reinterpret_cast<native_file>(handle));
}

input_name look_up_input(const fs::path& path)
{
    input_name input;
    input.path = path;
    if (names_pipe(path)) {
        return input;
    }
    if (const std::optional<file_identity> device = device_named_by(path)) {
        input.identity = *device;
        return input;
    }
    // Only to look: no access, shared with everyone, directories included.
    const HANDLE probe =
        CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        const unique_file looked_at(reinterpret_cast<native_file>(probe));
        input.identity = identity_of(looked_at.get());
    }
    return input;
}

std::ptrdiff_t read_some(native_file file, char* bytes, std::size_t count)
{
    DWORD got = 0;
    const auto asked = static_cast<DWORD>(count < MOST_AT_ONCE ? count : MOST_AT_ONCE);
    if (!ReadFile(handle_of(file), bytes, asked, &got, nullptr)) {
        // The other end of a pipe has closed its handle (broken) or, after
        // flushing what it wrote, disconnected (not connected): either is
        // the end of the input.
        const DWORD error = GetLastError();
        return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED ? 0 : -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

bool write_all(native_file file, const char* bytes, std::size_t count)
{
    while (count > 0) {
        DWORD put = 0;
        const auto offered = static_cast<DWORD>(count < MOST_AT_ONCE ? count : MOST_AT_ONCE);
        if (!WriteFile(handle_of(file), bytes, offered, &put, nullptr) || put == 0) {
            return false;
        }
        bytes += put;
        count -= put;
    }
    return true;
}

bool sync_file(native_file file)
{
    return GetFileType(handle_of(file)) != FILE_TYPE_DISK || FlushFileBuffers(handle_of(file));
}

std::optional<std::uint64_t> bytes_left(native_file file)
{
    LARGE_INTEGER size{};
    LARGE_INTEGER position{};
    const LARGE_INTEGER zero{};
    if (GetFileType(handle_of(file)) != FILE_TYPE_DISK || !GetFileSizeEx(handle_of(file), &size) ||
        !SetFilePointerEx(handle_of(file), zero, &position, FILE_CURRENT)) {
        return std::nullopt;
    }
    return position.QuadPart < size.QuadPart ? static_cast<std::uint64_t>(size.QuadPart - position.QuadPart)
                                             : 0;
}

bool random_number(std::uint64_t& value)
{
    unsigned int high = 0;
    unsigned int low = 0;
    if (rand_s(&high) != 0 || rand_s(&low) != 0) {
        return false;
    }
    value = static_cast<std::uint64_t>(high) << 32U | low;
    return true;
}

int last_error()
{
    return static_cast<int>(GetLastError());
}

} // namespace platform
