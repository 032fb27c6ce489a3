// The new file on Windows: marked for deletion through its handle as soon as
// it exists, so that the system removes it however the process ends (Ctrl-C,
// Ctrl-Break, a closed console, being ended from outside), and renamed over
// the target through that handle.
#include "replacement.hpp"

#include "windows_paths.hpp"

#include <windows.h>

#include <string>

namespace fs = std::filesystem;

namespace platform {

namespace {

HANDLE handle_of(native_file file)
{
    return reinterpret_cast<HANDLE>(file);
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

// Windows refuses to replace a file that another process is replacing at
// the same moment, or has open; such a refusal passes within moments.
bool rename_by_handle(HANDLE handle, const fs::path& target)
{
    const std::wstring name = verbatim_path(target);
    if (name.empty()) {
        return false;
    }
    const std::size_t name_bytes = name.size() * sizeof(wchar_t);
    std::string storage(sizeof(FILE_RENAME_INFO) + name_bytes, '\0');
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(&storage[0]);
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name_bytes);
    name.copy(rename->FileName, name.size());

    constexpr int ATTEMPTS = 50;
    constexpr DWORD PAUSE_MS = 20;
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

} // namespace

replacement replacement::begin(const output_target& target, std::string_view prefix, name_source source)
{
    replacement made(target, prefix, source);
    const DWORD attributes =
        target.inherited.attributes != 0 ? target.inherited.attributes : FILE_ATTRIBUTE_NORMAL;
    made.name_ = create_under_fresh_name(prefix, source, [&](const std::string& name) {
        const fs::path path = beside(target, name);
        const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                          CREATE_NEW, attributes, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? creation::exists
                                                                               : creation::failed;
        }
        made.file_ = unique_file(reinterpret_cast<native_file>(handle));
        if (!set_delete_on_close(handle, true)) {
            made.file_.reset();
            DeleteFileW(path.c_str());
            return creation::failed;
        }
        return creation::created;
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

replacement::status replacement::commit()
{
    const HANDLE handle = handle_of(file_.get());
    if (!sync_file(file_.get())) {
        discard();
        return status::cannot_write;
    }
    const bool replaced = set_delete_on_close(handle, false) && rename_by_handle(handle, target_->path);
    if (!replaced) {
        set_delete_on_close(handle, true);
        const fs::path path = beside(*target_, name_);
        discard();
        DeleteFileW(path.c_str());
        return status::cannot_place;
    }
    name_.clear();
    return file_.close() ? status::placed : status::cannot_write;
}

} // namespace platform
