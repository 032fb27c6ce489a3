#include "platform.hpp"

#ifdef _WIN32
#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

// The C runtime here ignores fopen's "x" flag, so exclusive creation has to go
// through _wsopen_s.
std::FILE* create_new_file(const std::filesystem::path& path)
{
    int descriptor = -1;
    const int flags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
    if (_wsopen_s(&descriptor, path.c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0) {
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) {
        const int saved_errno = errno;
        _close(descriptor);
        _wremove(path.c_str());
        errno = saved_errno;
    }
    return file;
}

bool is_stream_device(const std::filesystem::path& path)
{
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE handle =
        CreateFileW(path.c_str(), 0, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

std::FILE* open_for_writing(const std::filesystem::path& path)
{
    return _wfopen(path.c_str(), L"wb");
}

bool sync_file(std::FILE* file)
{
    const int descriptor = _fileno(file);
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    return GetFileType(handle) != FILE_TYPE_DISK || _commit(descriptor) == 0;
}

// Windows refuses to replace a file that another process is replacing at the
// same moment, or has open; such a refusal passes within moments.
bool replace_file(const std::filesystem::path& source, const std::filesystem::path& target)
{
    constexpr int ATTEMPTS = 50;
    constexpr DWORD PAUSE_MS = 20;
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(source.c_str(), target.c_str(), flags)) {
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

unsigned long process_id()
{
    return static_cast<unsigned long>(_getpid());
}

std::string display_name(const std::filesystem::path& path)
{
    return path.u8string();
}

// A console control handler runs on a thread of its own while the file is
// still open, and an open file cannot be removed here.
void remove_on_interrupt(const std::filesystem::path&) {}

#else

std::FILE* create_new_file(const std::filesystem::path& path)
{
    return std::fopen(path.c_str(), "wbx");
}

bool is_stream_device(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return !error && (std::filesystem::is_character_file(status) || std::filesystem::is_fifo(status));
}

std::FILE* open_for_writing(const std::filesystem::path& path)
{
    return std::fopen(path.c_str(), "wb");
}

bool sync_file(std::FILE* file)
{
    return fsync(fileno(file)) == 0 || errno == EINVAL;
}

bool replace_file(const std::filesystem::path& source, const std::filesystem::path& target)
{
    return std::rename(source.c_str(), target.c_str()) == 0;
}

unsigned long process_id()
{
    return static_cast<unsigned long>(getpid());
}

std::string display_name(const std::filesystem::path& path)
{
    return path.native();
}

namespace {

const std::array<int, 4> ending_signals = {SIGHUP, SIGINT, SIGTERM, SIGXFSZ};

// Written before the handlers can see it: the path first, its flag last.
std::array<char, PATH_MAX> interrupted_path;
volatile std::sig_atomic_t have_interrupted_path = 0;

extern "C" void remove_and_end(int signal_number)
{
    const int saved_errno = errno;
    if (have_interrupted_path != 0) {
        // Nothing more can be done about a failure here.
        static_cast<void>(unlink(interrupted_path.data()));
    }
    // The handler was reset on entry, so this ends the program as the signal
    // would have, once the handler returns.
    static_cast<void>(raise(signal_number));
    errno = saved_errno;
}

void install_handlers()
{
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (const int signal_number : ending_signals) {
        struct sigaction previous {};
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            sigaction(signal_number, &action, nullptr);
        }
    }
}

} // namespace

void remove_on_interrupt(const std::filesystem::path& path)
{
    static bool installed = false;
    have_interrupted_path = 0;
    if (path.empty() || path.native().size() >= interrupted_path.size()) {
        return;
    }
    std::memcpy(interrupted_path.data(), path.c_str(), path.native().size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    have_interrupted_path = 1;
    if (!installed) {
        install_handlers();
        installed = true;
    }
}

#endif

} // namespace platform
