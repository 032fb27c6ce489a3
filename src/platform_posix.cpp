#include "platform.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr int MAX_LINKS = 40; // as the kernel follows at most
constexpr mode_t PERMISSION_BITS = 0777;
constexpr mode_t NEW_FILE_MODE = 0666;
constexpr mode_t PRIVATE_MODE = 0600;

file_identity identity_from(const struct stat& status)
{
    return {true, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

bool is_stream(mode_t mode)
{
    return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

// A path that ends in "/", "." or ".." names a directory, if anything: never
// a file to replace or a descriptor.
bool names_no_file(const fs::path& path)
{
    const fs::path name = path.filename();
    return name.empty() || name == "." || name == "..";
}

bool all_digits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

#ifdef __linux__

// Whether `directory` is this process's descriptor table: /proc/PID/fd or
// /proc/PID/task/TID/fd once resolved, or one of the names it is known by,
// which hold even where /proc is not mounted.
bool is_own_descriptor_table(const fs::path& directory)
{
    const fs::path own = fs::path("/proc") / std::to_string(getpid());
    if (directory == "/dev/fd" || directory == "/proc/self/fd" || directory == "/proc/thread-self/fd" ||
        directory == own / "fd") {
        return true;
    }
    const fs::path task = directory.parent_path();
    return directory.filename() == "fd" && task.parent_path() == own / "task" && all_digits(task.filename());
}

int descriptor_number(const std::string& name)
{
    if (!all_digits(name) || name.size() > std::to_string(INT_MAX).size()) {
        return -1;
    }
    const long number = std::strtol(name.c_str(), nullptr, 10);
    return number <= INT_MAX ? static_cast<int>(number) : -1;
}

// Follows the links of `path` one at a time. Returns the number of the
// descriptor they lead to in this process's own table, or -1 if they lead
// anywhere else. The table's entries are links to what each descriptor has
// open, and opening one would open that anew rather than share the caller's
// descriptor; a closed descriptor has no entry at all. So the table is
// recognised by the directory it is, never by what is in it.
int descriptor_named(const fs::path& path)
{
    fs::path current = path;
    for (int hop = 0; hop < MAX_LINKS; ++hop) {
        if (names_no_file(current)) {
            return -1;
        }
        const fs::path name = current.filename();
        const fs::path parent = current.has_parent_path() ? current.parent_path() : fs::path(".");
        if (is_own_descriptor_table(parent)) {
            return descriptor_number(name.native());
        }
        struct stat status {};
        if (lstat(current.c_str(), &status) == 0 && !S_ISLNK(status.st_mode)) {
            return -1;
        }
        std::array<char, PATH_MAX> resolved{};
        if (realpath(parent.c_str(), resolved.data()) == nullptr) {
            return -1;
        }
        const fs::path directory = resolved.data();
        if (is_own_descriptor_table(directory)) {
            return descriptor_number(name.native());
        }
        std::array<char, PATH_MAX> target{};
        const ssize_t length = readlink((directory / name).c_str(), target.data(), target.size() - 1);
        if (length < 0) {
            return -1;
        }
        current = directory / std::string(target.data(), static_cast<std::size_t>(length));
    }
    return -1;
}

#else

int descriptor_named(const fs::path&)
{
    return -1;
}

#endif

// The caller's descriptor, duplicated, if it is open for writing into
// something other than a directory; NO_FILE otherwise.
native_file duplicate_for_writing(int descriptor)
{
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        return NO_FILE;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        return NO_FILE;
    }
    // Above the standard three, so that nothing the program opens later is
    // mistaken for standard output.
    return fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
}

output_node look_up_descriptor(int descriptor)
{
    output_node node;
    node.descriptor = duplicate_for_writing(descriptor);
    node.kind = node.descriptor == NO_FILE ? node_kind::unusable : node_kind::descriptor;
    node.identity = identity_of(node.descriptor);
    return node;
}

// What a path that names no descriptor leads to. `own` is what lstat said
// of the path itself, if `exists`.
output_node look_up_path(const fs::path& path, bool exists, const struct stat& own)
{
    output_node node;
    struct stat status = own;
    if (!exists || (S_ISLNK(own.st_mode) && stat(path.c_str(), &status) != 0)) {
        return node; // nothing there, a dangling link, or a path the creation will refuse
    }
    node.identity = identity_from(status);
    if (S_ISDIR(status.st_mode)) {
        node.kind = node_kind::directory;
    } else if (is_stream(status.st_mode)) {
        node.kind = node_kind::stream;
    } else {
        node.kind = node_kind::regular;
        // A link is replaced by a new file; only a file itself has anything
        // for that file to keep.
        if (S_ISREG(own.st_mode)) {
            node.inherited = {true, own.st_mode & PERMISSION_BITS, own.st_uid, own.st_gid};
        }
    }
    return node;
}

// The signals whose default action ends the program and that a user, a
// terminal or the system may send.
constexpr std::array<int, 11> ending_signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM,
                                                SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};

sigset_t ending_signal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : ending_signals) {
        sigaddset(&set, signal_number);
    }
    return set;
}

// Written only while the ending signals are blocked, so the handler never
// sees it half made.
std::array<char, PATH_MAX> temporary_path;
volatile std::sig_atomic_t have_temporary_path = 0;

extern "C" void remove_and_end(int signal_number)
{
    if (have_temporary_path != 0) {
        // Nothing more can be done about a failure here.
        static_cast<void>(unlink(temporary_path.data()));
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    static_cast<void>(raise(signal_number));
    // Reached only where the signal cannot end the process: as process 1 of
    // a PID namespace. End it as a shell reports a death by that signal.
    constexpr int SIGNALLED = 128;
    _exit(SIGNALLED + signal_number);
}

// Runs `step` with the ending signals held back, so that a signal arriving
// meanwhile is handled only once the temporary file and the record of its
// name agree again.
template <typename F> auto with_signals_blocked(F step)
{
    const sigset_t ending = ending_signal_set();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &ending, &previous);
    auto result = step();
    const int step_errno = errno;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = step_errno;
    return result;
}

void forget_temporary()
{
    have_temporary_path = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

} // namespace

output_node look_up_output(const fs::path& path)
{
    if (names_no_file(path)) {
        output_node unusable;
        unusable.kind = node_kind::unusable;
        return unusable;
    }
    struct stat own {};
    const bool exists = lstat(path.c_str(), &own) == 0;
    // A descriptor is named through a link, or by an entry of the table
    // that is missing because the descriptor is closed.
    if (!exists || S_ISLNK(own.st_mode)) {
        const int descriptor = descriptor_named(path);
        if (descriptor >= 0) {
            return look_up_descriptor(descriptor);
        }
    }
    return look_up_path(path, exists, own);
}

file_identity identity_of(const fs::path& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? identity_from(status) : file_identity{};
}

file_identity identity_of(native_file file)
{
    struct stat status {};
    return file != NO_FILE && fstat(file, &status) == 0 ? identity_from(status) : file_identity{};
}

native_file open_for_reading(const fs::path& path)
{
    return open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
}

native_file open_stream_for_writing(const fs::path& path)
{
    const int file = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    if (file >= 0 && (fstat(file, &status) != 0 || !is_stream(status.st_mode))) {
        close(file);
        return NO_FILE;
    }
    return file;
}

native_file create_temporary(const fs::path& path, const inherited_metadata& inherited)
{
    if (path.native().size() >= temporary_path.size()) {
        errno = ENAMETOOLONG;
        return NO_FILE;
    }
    // Private until it has the replaced file's permissions, which may be
    // narrower than a new file's.
    const mode_t mode = inherited.present ? PRIVATE_MODE : NEW_FILE_MODE;
    const int file = with_signals_blocked([&] {
        const int created = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (created >= 0) {
            std::memcpy(temporary_path.data(), path.c_str(), path.native().size() + 1);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            have_temporary_path = 1;
        }
        return created;
    });
    if (file >= 0 && inherited.present) {
        // Only root may give a file away, and only to a group of one's own
        // may anyone else; what cannot be kept falls back to the creator.
        if (fchown(file, inherited.owner, inherited.group) != 0) {
            static_cast<void>(fchown(file, static_cast<uid_t>(-1), inherited.group));
        }
        static_cast<void>(fchmod(file, inherited.mode));
    }
    return file;
}

bool put_in_place(native_file file, const fs::path& temporary, const fs::path& target)
{
    const bool closed = close(file) == 0;
    return with_signals_blocked([&] {
        const bool renamed = closed && std::rename(temporary.c_str(), target.c_str()) == 0;
        if (!renamed) {
            unlink(temporary.c_str());
        }
        forget_temporary();
        return renamed;
    });
}

void discard_temporary(native_file file, const fs::path& temporary)
{
    close(file);
    with_signals_blocked([&] {
        unlink(temporary.c_str());
        forget_temporary();
        return true;
    });
}

std::ptrdiff_t read_some(native_file file, char* bytes, std::size_t count)
{
    ssize_t got = 0;
    do {
        got = read(file, bytes, count);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool write_all(native_file file, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t put = write(file, bytes, count);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

bool sync_file(native_file file)
{
    return fsync(file) == 0 || errno == EINVAL || errno == EROFS;
}

bool close_file(native_file file)
{
    return close(file) == 0;
}

bool random_number(std::uint64_t& value)
{
    return getentropy(&value, sizeof value) == 0;
}

void prepare_signals()
{
    // Writing past a file-size limit then fails with EFBIG, which is
    // reported as any other write error.
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    action.sa_mask = ending_signal_set();
    // Held back meanwhile, so that a signal the caller ignores is never
    // handled in the moment before its setting is put back.
    with_signals_blocked([&] {
        for (const int signal_number : ending_signals) {
            struct sigaction previous {};
            // A signal the caller chose to ignore (nohup) stays ignored.
            if (sigaction(signal_number, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) {
                sigaction(signal_number, &previous, nullptr);
            }
        }
        return true;
    });
}

std::string display_name(const fs::path& path)
{
    return path.native();
}

} // namespace platform
