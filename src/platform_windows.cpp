// rand_s, which draws on the system's source of random numbers, is declared
// only on request.
#define _CRT_RAND_S
#include "platform.hpp"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cwctype>
#include <string>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Sharing for deletion too lets another process rename or remove a file while it is open here. The
// lookups and open_for_reading share this widely; the two opens for writing share less.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD INHERITED_ATTRIBUTES = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

HANDLE handle_of(native_file file)
{
    return reinterpret_cast<HANDLE>(file);
}

native_file file_of(HANDLE handle)
{
    return reinterpret_cast<native_file>(handle);
}

// Whether `path` names a named pipe (\\.\pipe\NAME, \\?\pipe\NAME or
// \\HOST\pipe\NAME). Opening one, even only to look at it, takes a
// connection that a server with one instance has no second of.
bool names_pipe(const fs::path& path)
{
    std::wstring name = path.native();
    for (wchar_t& c : name) {
        c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    const std::wstring pipe_share = L"\\pipe\\";
    const std::size_t host_end = name.find(L'\\', 2);
    return name.compare(0, 2, L"\\\\") == 0 && host_end != std::wstring::npos &&
           name.compare(host_end, pipe_share.size(), pipe_share) == 0;
}

file_identity identity_from(const BY_HANDLE_FILE_INFORMATION& info)
{
    // The high half is widened before the shift, since a 32-bit value cannot be shifted by 32.
    // Halves 1 and 2 give 0x100000002. An index is unique only within its volume, hence the serial
    // number beside it.
    return {true, info.dwVolumeSerialNumber,
            static_cast<std::uint64_t>(info.nFileIndexHigh) << 32U | info.nFileIndexLow};
}

// Opens `path` only to look at it: no access, shared with everyone,
// directories included.
HANDLE open_to_look(const fs::path& path)
{
    // Zero access still allows type, attributes and index to be queried, and CreateFileW opens a
    // directory only with FILE_FLAG_BACKUP_SEMANTICS. The caller closes the handle.
    return CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

bool set_delete_on_close(HANDLE handle, bool delete_it)
{
    // The handle must have been opened with DELETE access. The mark can be taken back while the
    // handle is open, which put_in_place relies on.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = delete_it ? TRUE : FALSE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// The form of `path` that a rename through a handle takes: absolute, and
// verbatim, so that nothing in it is parsed again.
std::wstring verbatim_path(const fs::path& path)
{
    // Without a buffer the call returns the size with the terminator, and with one the length
    // without it. For C:\out.pal that is 11, then 10, so the resize drops the terminator.
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return {};
    }
    std::wstring full(size, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), size, &full[0], nullptr));
    // These prefixes also begin with two backslashes, so they must be tested before the network
    // form below, which turns \\host\share\f into \\?\UNC\host\share\f.
    if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0) {
        return full;
    }
    if (full.compare(0, 2, L"\\\\") == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

// Windows refuses to replace a file that another process is replacing at
// the same moment, or has open; such a refusal passes within moments.
bool rename_by_handle(HANDLE handle, const fs::path& target)
{
    const std::wstring name = verbatim_path(target);
    if (name.empty()) {
        return false;
    }
    const std::size_t name_bytes = name.size() * sizeof(wchar_t);
    // FILE_RENAME_INFO ends in an array of one character, so the name needs room beyond the
    // structure. Its length counts bytes, not characters, and leaves out the terminator: 14
    // characters give 28. The zero fill leaves a null after the copied name.
    std::string storage(sizeof(FILE_RENAME_INFO) + name_bytes, '\0');
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(&storage[0]);
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name_bytes);
    name.copy(rename->FileName, name.size());

    constexpr int ATTEMPTS = 50;
    constexpr DWORD PAUSE_MS = 20;
    // At most 50 tries with 49 pauses of 20 ms between them, so a lasting refusal is reported
    // after about a second. Errors other than these two end the loop at once.
    for (int attempt = 1;; ++attempt) {
        if (SetFileInformationByHandle(handle, FileRenameInfo, rename, static_cast<DWORD>(storage.size()))) {
            return true;
        }
        const DWORD error = GetLastError();
        const bool passing = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!passing || attempt == ATTEMPTS) {
            return false;
        }
        Sleep(PAUSE_MS);
    }
}

void append_utf8(std::string& text, char32_t code_point)
{
    // Expects a code point up to 0x10FFFF that is no surrogate, which display_name sees to. As an
    // example, 0x20AC takes the three-byte branch and becomes E2 82 AC.
    if (code_point < 0x80) {
        text += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        text += static_cast<char>(0xC0 | code_point >> 6);
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        text += static_cast<char>(0xE0 | code_point >> 12);
        text += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | code_point >> 18);
        text += static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

} // namespace

output_node look_up_output(const fs::path& path)
{
    output_node node;
    // A pipe is judged by its name alone and gets no identity, because the probe below would use
    // up a connection.
    if (names_pipe(path)) {
        node.kind = node_kind::stream;
        return node;
    }
    const HANDLE probe = open_to_look(path);
    if (probe == INVALID_HANDLE_VALUE) {
        return node; // nothing there, or a path the creation will refuse
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // The type is asked first, so a console or another device counts as a stream without its file
    // information being read.
    if (GetFileType(probe) != FILE_TYPE_DISK || !GetFileInformationByHandle(probe, &info)) {
        node.kind = node_kind::stream;
    } else {
        node.identity = identity_from(info);
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            node.kind = node_kind::directory;
        } else {
            node.kind = node_kind::regular;
            // Only the hidden and system bits pass on to the replacement; others, such as
            // read-only, are masked off here.
            node.inherited = {true, info.dwFileAttributes & INHERITED_ATTRIBUTES};
        }
    }
    CloseHandle(probe);
    return node;
}

file_identity identity_of(const fs::path& path)
{
    // An empty identity stands for a pipe, for a path that cannot be opened and, through the
    // overload for open files, for anything not on a disk.
    if (names_pipe(path)) {
        return {};
    }
    const HANDLE probe = open_to_look(path);
    if (probe == INVALID_HANDLE_VALUE) {
        return {};
    }
    const file_identity identity = identity_of(file_of(probe));
    CloseHandle(probe);
    return identity;
}

file_identity identity_of(native_file file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known =
        GetFileType(handle_of(file)) == FILE_TYPE_DISK && GetFileInformationByHandle(handle_of(file), &info);
    return known ? identity_from(info) : file_identity{};
}

native_file open_for_reading(const fs::path& path)
{
    // Others may write, rename or delete the file while it is being read. A failed open comes back
    // as INVALID_HANDLE_VALUE put through the cast.
    return file_of(CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

native_file open_stream_for_writing(const fs::path& path)
{
    // OPEN_EXISTING keeps a mistyped or vanished stream name from creating an ordinary file.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A path that turns out to be a disk file is closed again unwritten, so this way of opening
    // cannot overwrite a file in place.
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK) {
        CloseHandle(handle);
        return NO_FILE;
    }
    return file_of(handle);
}

// Marked for deletion through its handle as soon as it exists, so that the
// system removes it however the process ends: Ctrl-C, Ctrl-Break, a closed
// console, or being ended from outside.
native_file create_temporary(const fs::path& path, const inherited_metadata& inherited)
{
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it stands in just when nothing is
    // inherited.
    const DWORD attributes = inherited.attributes != 0 ? inherited.attributes : FILE_ATTRIBUTE_NORMAL;
    // DELETE access is needed both for the deletion mark and for the later rename through this
    // handle. CREATE_NEW fails on a name already taken, which errno reports as EEXIST, apart from
    // all other failures.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
        return NO_FILE;
    }
    if (!set_delete_on_close(handle, true)) {
        // Without the mark, closing would leave the file behind, so it is deleted by name. errno
        // is set last, after the calls that might change it.
        CloseHandle(handle);
        DeleteFileW(path.c_str());
        errno = EACCES;
        return NO_FILE;
    }
    return file_of(handle);
}

bool put_in_place(native_file file, const fs::path& temporary, const fs::path& target)
{
    const HANDLE handle = handle_of(file);
    // The mark has to go before the rename, or closing the handle would delete the finished
    // target. If either step fails, the mark is put back so that closing removes the temporary
    // file.
    const bool replaced = set_delete_on_close(handle, false) && rename_by_handle(handle, target);
    if (!replaced) {
        set_delete_on_close(handle, true);
    }
    CloseHandle(handle);
    if (!replaced) {
        // This covers a mark that could not be put back. Where closing has already removed the
        // file, the call finds nothing and its result is ignored.
        DeleteFileW(temporary.c_str());
    }
    return replaced;
}

void discard_temporary(native_file file, const fs::path&)
{
    // Closing is enough, since create_temporary left the file marked for deletion.
    CloseHandle(handle_of(file));
}

std::ptrdiff_t read_some(native_file file, char* bytes, std::size_t count)
{
    // ReadFile takes a 32-bit count, so one call asks for 1 GiB at most and may return less than
    // `count`. Callers get 0 at the end and -1 on failure.
    constexpr std::size_t MOST = 1U << 30U;
    DWORD got = 0;
    if (!ReadFile(handle_of(file), bytes, static_cast<DWORD>(count < MOST ? count : MOST), &got, nullptr)) {
        // The writing end of a pipe has closed: that is its end.
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

bool write_all(native_file file, const char* bytes, std::size_t count)
{
    constexpr std::size_t MOST = 1U << 30U;
    // A write may take only part of the bytes, so the loop moves on by what was written; 3 GiB
    // needs three rounds or more. A write of zero bytes counts as failure, or the loop might not
    // end.
    while (count > 0) {
        DWORD put = 0;
        if (!WriteFile(handle_of(file), bytes, static_cast<DWORD>(count < MOST ? count : MOST), &put,
                       nullptr) ||
            put == 0) {
            return false;
        }
        bytes += put;
        count -= put;
    }
    return true;
}

bool sync_file(native_file file)
{
    // Flushing a pipe would wait until its reader has taken everything, so whatever is not on a
    // disk counts as synced.
    return GetFileType(handle_of(file)) != FILE_TYPE_DISK || FlushFileBuffers(handle_of(file));
}

bool close_file(native_file file)
{
    return CloseHandle(handle_of(file)) != 0;
}

bool random_number(std::uint64_t& value)
{
    unsigned int high = 0;
    unsigned int low = 0;
    // Each call yields 32 bits. `value` is left untouched if either fails.
    if (rand_s(&high) != 0 || rand_s(&low) != 0) {
        return false;
    }
    value = static_cast<std::uint64_t>(high) << 32U | low;
    return true;
}

// The temporary file's mark for deletion does what signal handlers do on
// POSIX.
void prepare_signals() {}

std::string display_name(const fs::path& path)
{
    const std::wstring& name = path.native();
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char32_t unit = name[i];
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        const bool low = unit >= 0xDC00 && unit < 0xE000;
        if (high && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000) {
            // The increment steps over the second half of the pair. D83D DE00 gives 0x10000 +
            // 0xF400 + 0x200 = 0x1F600.
            append_utf8(text, 0x10000 + ((unit - 0xD800) << 10) + (name[++i] - 0xDC00U));
        } else {
            append_utf8(text, high || low ? 0xFFFD : unit); // a surrogate without its other half
        }
    }
    return text;
}

} // namespace platform
