// A descriptor is named through this process's own descriptor table,
// /proc/PID/fd (or /proc/PID/task/TID/fd), which is also known as /dev/fd,
// /proc/self/fd and /proc/thread-self/fd; and /dev/stdin, /dev/stdout and
// /dev/stderr name descriptors 0, 1 and 2, as the shell takes them in a
// redirection, whether or not /dev holds those links.
#include "descriptor_path.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

constexpr int MAX_LINKS = 40; // as many as the kernel follows

using kind = named_descriptor::kind;

bool all_digits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// By its names alone, which hold even where /proc is not mounted.
bool is_named_descriptor_table(const std::string& directory)
{
    const bool device_table = same_elements(directory, "/dev/fd");
    if (!device_table && directory.rfind("/proc/", 0) != 0) {
        return false;
    }
    const std::string own = "/proc/" + std::to_string(getpid());
    if (device_table || same_elements(directory, "/proc/self/fd") ||
        same_elements(directory, "/proc/thread-self/fd") || same_elements(directory, own + "/fd")) {
        return true;
    }
    const std::string task = parent_of(directory);
    return file_name_of(directory) == "fd" && same_elements(parent_of(task), own + "/task") &&
           all_digits(file_name_of(task));
}

bool same_directory(const struct stat& status, const char* other_path)
{
    struct stat other {};
    return stat(other_path, &other) == 0 && status.st_dev == other.st_dev && status.st_ino == other.st_ino;
}

// An entry of the table is the number written as the kernel writes it: no
// sign, no leading zero, and within an int. Any other name in the table
// names nothing.
named_descriptor table_entry(const std::string& name)
{
    const bool canonical = all_digits(name) && (name == "0" || name[0] != '0');
    const char* const end = name.data() + name.size();
    int number = -1;
    const std::from_chars_result read = std::from_chars(name.data(), end, number);
    if (!canonical || read.ec != std::errc() || read.ptr != end) {
        return {kind::unknown, -1};
    }
    return {kind::descriptor, number};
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

named_descriptor by_name(const std::string& directory, const std::string& name)
{
    if (is_named_descriptor_table(directory)) {
        return table_entry(name);
    }
    return same_elements(directory, "/dev") ? standard_stream(name) : named_descriptor{};
}

// What `name` in `directory` names by what the directory is, however it was
// reached.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a directory and a name in it, as throughout
named_descriptor by_directory(const std::string& directory, const std::string& name)
{
    struct stat status {};
    if (stat(directory.c_str(), &status) != 0) {
        return {};
    }
    if (same_directory(status, "/proc/self/fd") || same_directory(status, "/proc/thread-self/fd")) {
        return table_entry(name);
    }
    return same_directory(status, "/dev") ? standard_stream(name) : named_descriptor{};
}

// One step along the links: where `current` leads, in `next`. Returns what
// was found on the way, or none with `next` set to go on. A link's target
// is joined to its directory as written, never tidied: the kernel resolves
// ".." after the links before it, and so must the next step.
named_descriptor follow(const std::string& current, std::string& next)
{
    const std::string name = file_name_of(current);
    const std::string parent = directory_of(current);
    const named_descriptor named = by_name(parent, name);
    if (named.what != kind::none) {
        return named;
    }
    struct stat status {};
    const bool exists = lstat(current.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) {
        return {kind::unknown, -1};
    }
    if (exists && !S_ISLNK(status.st_mode)) {
        return {kind::none, -1, true, status};
    }
    // A closed descriptor has no entry, and /dev may lack stdout.
    const named_descriptor placed = by_directory(parent, name);
    if (placed.what != kind::none || !exists) {
        return placed;
    }
    std::array<char, PATH_MAX> target{};
    const ssize_t length = readlink(current.c_str(), target.data(), target.size() - 1);
    if (length < 0) {
        return {kind::unknown, -1};
    }
    next = joined(parent, std::string(target.data(), static_cast<std::size_t>(length)));
    return {};
}

} // namespace

named_descriptor descriptor_named(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop <= MAX_LINKS; ++hop) {
        if (names_no_file(current)) {
            return {};
        }
        std::string next;
        const named_descriptor found = follow(current, next);
        if (found.what != kind::none || next.empty()) {
            return found;
        }
        current = next;
    }
    return {kind::unknown, -1}; // as the kernel gives up on a loop of links
}

} // namespace platform
