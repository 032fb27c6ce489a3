// The new file on Windows: marked for deletion from the moment it has a
// name, so that the system removes it however the process ends (Ctrl-C,
// Ctrl-Break, a closed console, being ended from outside), and renamed over
// the target through its handle.
//
// The mark that CreateFileW sets with FILE_FLAG_DELETE_ON_CLOSE comes with
// the file in one step, but no call takes it back on that handle before
// Windows 10 1709 (FileDispositionInfoEx), and wine 8 has none. So, on every
// system alike, the file is made with it and at once opened a second time;
// closing the first handle leaves the file pending deletion, a mark that the
// second handle can clear and set again. Where the file system cannot open a
// file a second time through its handle, the file is made and then marked,
// with a moment in between.
#include "replacement.hpp"

#include "names.hpp"
#include "rename_information.hpp"

#include <windows.h>

#include <string>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handle_of(native_file file)
{
    return reinterpret_cast<HANDLE>(file);
}

native_file file_of(HANDLE handle)
{
    return reinterpret_cast<native_file>(handle);
}

bool set_delete_on_close(HANDLE handle, bool delete_it)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = delete_it ? TRUE : FALSE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

fs::path beside(const output_target& target, const std::string& name)
{
    return target.path.parent_path() / fs::u8path(name);
}

creation creation_error()
{
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? creation::exists : creation::failed;
}

// Makes `path` marked from its first moment and leaves `file` a handle to
// it, pending deletion, that may write, clear that mark and rename it.
// Returns exists, for a fresh name, if another program opened the file in
// the moment between the two opens; sets `reopens` to false, and returns
// exists, if the file system cannot open it a second time.
creation create_marked(const fs::path& path, DWORD attributes, unique_file& file, bool& reopens)
{
    // Shared with everyone so that the second open may write and delete;
    // the second open then shares only reading and deleting, which keeps
    // everyone else from writing into it.
    const HANDLE creator = CreateFileW(path.c_str(), DELETE, SHARE_ALL, nullptr, CREATE_NEW,
                                       attributes | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (creator == INVALID_HANDLE_VALUE) {
        return creation_error();
    }
    // Closed on return: the file is then pending deletion, or gone if the
    // second open failed.
    const unique_file creating(file_of(creator));
    const HANDLE handle = ReOpenFile(creator, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        reopens = GetLastError() == ERROR_SHARING_VIOLATION;
        return creation::exists;
    }
    file.reset(file_of(handle));
    return creation::created;
}

// Makes `path` and then marks it: killed in between, the run leaves it.
creation create_then_mark(const fs::path& path, DWORD attributes, unique_file& file)
{
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return creation_error();
    }
    file.reset(file_of(handle));
    if (!set_delete_on_close(handle, true)) {
        file.reset();
        DeleteFileW(path.c_str());
        return creation::failed;
    }
    return creation::created;
}

// Renames the file open as `handle`, which is marked for deletion, to
// `target`, and returns whether that worked. The mark is off for the rename
// call alone: put back after a failed attempt, it is on while the next one
// is waited for, and on when this returns false, unless putting it back
// failed (then `marked` is false).
//
// Windows refuses to replace a file that another process is replacing at
// the same moment, or has open; such a refusal passes within moments.
bool rename_by_handle(HANDLE handle, const fs::path& target, bool& marked)
{
    const std::wstring name = verbatim_path(target);
    if (name.empty()) {
        return false;
    }
    const rename_information rename(name);
    constexpr int ATTEMPTS = 50;
    constexpr DWORD PAUSE_MS = 20;
    for (int attempt = 1;; ++attempt) {
        if (!set_delete_on_close(handle, false)) {
            return false;
        }
        if (SetFileInformationByHandle(handle, FileRenameInfo, rename.get(), rename.size())) {
            return true;
        }
        const DWORD error = GetLastError();
        marked = set_delete_on_close(handle, true);
        const bool passing = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!marked || !passing || attempt == ATTEMPTS) {
            return false;
        }
        Sleep(PAUSE_MS);
    }
}

} // namespace

replacement replacement::begin(const output_target& target, std::string_view prefix, name_source source)
{
    replacement made(target, prefix, source);
    const DWORD attributes =
        target.inherited.attributes != 0 ? target.inherited.attributes : FILE_ATTRIBUTE_NORMAL;
    bool reopens = true; // until the file system shows otherwise
    made.name_ = create_under_fresh_name(prefix, source, [&](const std::string& name) {
        const fs::path path = beside(target, name);
        return reopens ? create_marked(path, attributes, made.file_, reopens)
                       : create_then_mark(path, attributes, made.file_);
    });
    return made;
}

replacement::~replacement()
{
    discard();
}

void replacement::discard()
{
    // Marked for deletion, so closing it removes it.
    file_.reset();
    name_.clear();
}

result replacement::abandon(result::fault what)
{
    discard();
    return result::failed(what, result::file::output);
}

result replacement::commit()
{
    const HANDLE handle = handle_of(file_.get());
    if (!sync_file(file_.get())) {
        return abandon(result::fault::cannot_write);
    }
    bool marked = true;
    if (!rename_by_handle(handle, target_->path, marked)) {
        const fs::path path = beside(*target_, name_);
        result failed = abandon(result::fault::cannot_open);
        if (!marked) {
            DeleteFileW(path.c_str());
        }
        return failed;
    }
    return placed();
}

result replacement::placed()
{
    name_.clear();
    // The new file is in place under the output's name: a failed close now
    // cannot bring the old file back, and everything written was already
    // made durable, so it is not reported.
    static_cast<void>(file_.close());
    return {};
}

} // namespace platform
