// The plain file calls on Windows.
// rand_s, which draws on the system's source of random numbers, is declared
// only on request.
#define _CRT_RAND_S
#include "files.hpp"

#include "names.hpp"
#include "standard_handles.hpp"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t MOST_AT_ONCE = 1U << 30U;
// How long a pipe whose every instance is taken is waited for.
constexpr ULONGLONG MOST_WAIT_FOR_PIPE_MS = 5000;

HANDLE handle_of(native_file file)
{
    return reinterpret_cast<HANDLE>(file);
}

file_identity identity_from(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {true, info.dwVolumeSerialNumber,
            static_cast<std::uint64_t>(info.nFileIndexHigh) << 32U | info.nFileIndexLow};
}

bool can_peek(native_file file)
{
    DWORD waiting = 0;
    return PeekNamedPipe(handle_of(file), nullptr, 0, nullptr, &waiting, nullptr) != 0;
}

} // namespace

bool close_file(native_file file)
{
    return CloseHandle(handle_of(file)) != 0;
}

file_identity identity_of(native_file file)
{
    const DWORD type = GetFileType(handle_of(file));
    if (type == FILE_TYPE_PIPE) {
        return identity_of_pipe(file);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = type == FILE_TYPE_DISK && GetFileInformationByHandle(handle_of(file), &info);
    return known ? identity_from(info) : file_identity{};
}

file_state state_of(native_file file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO times{};
    const HANDLE handle = handle_of(file);
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times)) {
        return {};
    }
    return {identity_from(info), static_cast<std::uint64_t>(info.nFileSizeHigh) << 32U | info.nFileSizeLow,
            static_cast<std::uint64_t>(times.LastWriteTime.QuadPart),
            static_cast<std::uint64_t>(times.ChangeTime.QuadPart)};
}

unique_file open_existing(const fs::path& path, unsigned long access, unsigned long share,
                          unsigned long flags)
{
    const ULONGLONG deadline = GetTickCount64() + MOST_WAIT_FOR_PIPE_MS;
    for (;;) {
        const HANDLE handle =
            CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            return unique_file(reinterpret_cast<native_file>(handle));
        }
        // Every instance of the pipe is connected to another client. The
        // wait ends when one is free, but another client may take it first.
        const ULONGLONG now = GetTickCount64();
        if (GetLastError() != ERROR_PIPE_BUSY || now >= deadline) {
            return unique_file();
        }
        const std::optional<std::wstring> pipe = pipe_named(resolved_path(path));
        if (!pipe || !WaitNamedPipeW(pipe->c_str(), static_cast<DWORD>(deadline - now))) {
            SetLastError(ERROR_PIPE_BUSY);
            return unique_file();
        }
    }
}

unique_file open_input(const input_name& input)
{
    if (input.descriptor >= 0) {
        return duplicate_standard_handle(input.descriptor);
    }
    return open_existing(input.path, GENERIC_READ, SHARE_ALL, FILE_FLAG_SEQUENTIAL_SCAN);
}

input_name look_up_input(const fs::path& path)
{
    input_name input;
    input.path = path;
    input.descriptor = standard_stream_named(path);
    if (input.descriptor >= 0) {
        const native_file given = standard_handle(input.descriptor);
        input.identity = given == NO_FILE ? file_identity{} : identity_of(given);
        return input;
    }
    if (const std::optional<file_identity> pipe = pipe_named_by(path)) {
        input.identity = *pipe;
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
    const auto asked = static_cast<DWORD>(count < MOST_AT_ONCE ? count : MOST_AT_ONCE);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle_of(file), bytes, asked, &got, nullptr)) {
            // The other end of a pipe has closed its handle (broken) or
            // disconnected (not connected): either is the end of the input.
            // A server that disconnects without flushing throws away what
            // was not yet read, and nothing here can tell that apart.
            const DWORD error = GetLastError();
            return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED ? 0 : -1;
        }
        // On a pipe, a read that gives nothing is a zero-length message (or
        // write) from the other end, not the end of the input; asked only
        // then, so that a file's reads cost no more. But a pipe that cannot
        // be peeked at ends so: one that wine makes of a POSIX pipe, such as
        // the standard input of a program run from a POSIX shell.
        if (got > 0 || count == 0 || GetFileType(handle_of(file)) != FILE_TYPE_PIPE || !can_peek(file)) {
            return static_cast<std::ptrdiff_t>(got);
        }
    }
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

} // namespace platform
