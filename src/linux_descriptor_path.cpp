// Linux: a descriptor is named through this process's own descriptor table,
// /proc/PID/fd (or /proc/PID/task/TID/fd), which is also known as /dev/fd,
// /proc/self/fd and /proc/thread-self/fd; and /dev/stdin, /dev/stdout and
// /dev/stderr name descriptors 0, 1 and 2, as the shell takes them in a
// redirection, whether or not /dev holds those links.
#include "descriptor_path.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr int MAX_LINKS = 40; // as many as the kernel follows

using kind = named_descriptor::kind;

bool all_digits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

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

// An entry of the table is the number written as the kernel writes it: no
// sign, no leading zero. Any other name in the table names nothing.
named_descriptor table_entry(const std::string& name)
{
    const bool canonical = all_digits(name) && (name == "0" || name[0] != '0');
    if (!canonical || name.size() > std::to_string(INT_MAX).size() || std::stol(name) > INT_MAX) {
        return {kind::unknown, -1};
    }
    return {kind::descriptor, static_cast<int>(std::stol(name))};
}

named_descriptor standard_stream(const std::string& name)
{
    if (name == "stdin") {
        return {kind::descriptor, STDIN_FILENO};
    }
    if (name == "stdout") {
        return {kind::descriptor, STDOUT_FILENO};
    }
    if (name == "stderr") {
        return {kind::descriptor, STDERR_FILENO};
    }
    return {};
}

// What `name` in `directory` names by its place alone.
named_descriptor by_place(const fs::path& directory, const fs::path& name)
{
    if (is_own_descriptor_table(directory)) {
        return table_entry(name.native());
    }
    if (directory == "/dev") {
        return standard_stream(name.native());
    }
    return {};
}

bool names_no_file(const fs::path& path)
{
    const fs::path name = path.filename();
    return name.empty() || name == "." || name == "..";
}

// One step along the links: where `current` leads, in `next`. Returns what
// was found on the way, or none with `next` set to go on.
named_descriptor follow(const fs::path& current, fs::path& next)
{
    const fs::path name = current.filename();
    const fs::path parent = current.has_parent_path() ? current.parent_path() : fs::path(".");
    const named_descriptor literal = by_place(parent, name);
    if (literal.what != kind::none) {
        return literal;
    }
    struct stat status {};
    const bool exists = lstat(current.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) {
        return {kind::unknown, -1};
    }
    if (exists && !S_ISLNK(status.st_mode)) {
        return {};
    }
    std::array<char, PATH_MAX> resolved{};
    if (realpath(parent.c_str(), resolved.data()) == nullptr) {
        // Nothing there, in a directory that is not there either: the output
        // will fail to be made. Anything else is a path not understood.
        return exists || errno != ENOENT ? named_descriptor{kind::unknown, -1} : named_descriptor{};
    }
    const fs::path directory = resolved.data();
    const named_descriptor placed = by_place(directory, name);
    if (placed.what != kind::none || !exists) {
        return placed;
    }
    std::array<char, PATH_MAX> target{};
    const ssize_t length = readlink((directory / name).c_str(), target.data(), target.size() - 1);
    if (length < 0) {
        return {kind::unknown, -1};
    }
    next = directory / std::string(target.data(), static_cast<std::size_t>(length));
    return {};
}

} // namespace

named_descriptor descriptor_named(const fs::path& path)
{
    fs::path current = path;
    for (int hop = 0; hop <= MAX_LINKS; ++hop) {
        if (names_no_file(current)) {
            return {};
        }
        fs::path next;
        const named_descriptor found = follow(current, next);
        if (found.what != kind::none || next.empty()) {
            return found;
        }
        current = next;
    }
    return {kind::unknown, -1}; // as the kernel gives up on a loop of links
}

} // namespace platform
