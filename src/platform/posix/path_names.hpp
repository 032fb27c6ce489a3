// A POSIX path taken apart on its bytes, element for element as
// std::filesystem takes it apart there. A path here is only the bytes it
// was given, and std::filesystem would bring its locale machinery into a
// static program, paid for at every start.
#ifndef PALCONV_PLATFORM_POSIX_PATH_NAMES_HPP
#define PALCONV_PLATFORM_POSIX_PATH_NAMES_HPP

#include <cstddef>
#include <string>

namespace platform {

// The last element of `path`: empty where the path ends in "/".
inline std::string file_name_of(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1); // npos + 1 is the whole path
}

// What holds the last element of `path`: the path before it, without the
// slashes between; "/" for an element of the root, the root itself for the
// root alone, and empty for a path of one element.
inline std::string parent_of(const std::string& path)
{
    const std::size_t last_slash = path.find_last_of('/');
    if (last_slash == std::string::npos) {
        return {};
    }
    if (path.find_first_not_of('/') == std::string::npos) {
        return path;
    }
    const std::size_t parent_end = path.find_last_not_of('/', last_slash);
    return parent_end == std::string::npos ? std::string("/") : path.substr(0, parent_end + 1);
}

// The directory that the last element of `path` is looked up in: its
// parent, or "." for a path of one element.
inline std::string directory_of(const std::string& path)
{
    const std::string parent = parent_of(path);
    return parent.empty() ? std::string(".") : parent;
}

// `name` within `directory`, as a system call would take it; a name with a
// root is a path of its own.
inline std::string joined(const std::string& directory, const std::string& name)
{
    if (directory.empty() || (!name.empty() && name.front() == '/')) {
        return name;
    }
    return directory.back() == '/' ? directory + name : directory + '/' + name;
}

// `path` with each run of slashes as one slash.
inline std::string collapsed(const std::string& path)
{
    std::string once;
    once.reserve(path.size());
    for (const char byte : path) {
        if (byte != '/' || once.empty() || once.back() != '/') {
            once += byte;
        }
    }
    return once;
}

// Whether two paths have the same elements.
inline bool same_elements(const std::string& first, const std::string& second)
{
    return collapsed(first) == collapsed(second);
}

} // namespace platform

#endif
