// A path taken apart on its bytes must give what std::filesystem gives on
// POSIX, element for element: the output's directory and name, and which
// descriptor table a path is in, are read that way.
#include "path_names.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs of slashes, a root alone or under it, a trailing slash, dots.
const char* const PATHS[] = {
    "",     "/",   "//",   "///",  "a",      "/a",        "//a",
    "///a", "a/b", "a//b", "a/b/", "a/b//",  "a//",       "/a/",
    "./a",  "../", "a/.",  "a/..", "//a//b", "/dev/fd/1", "/proc//self/fd/",
    ".",
};

TEST(PathNamesTest, TakesAPathApartAsTheStandardLibraryDoes)
{
    for (const char* path : PATHS) {
        const fs::path standard(path);
        EXPECT_EQ(platform::file_name_of(path), standard.filename().native()) << '"' << path << '"';
        // As paths, element for element: of a root's run of slashes, libc++
        // keeps them all in a parent and libstdc++ one, the same directory.
        EXPECT_EQ(fs::path(platform::parent_of(path)), standard.parent_path()) << '"' << path << '"';
        const fs::path directory = standard.has_parent_path() ? standard.parent_path() : fs::path(".");
        EXPECT_EQ(fs::path(platform::directory_of(path)), directory) << '"' << path << '"';
    }
}

TEST(PathNamesTest, JoinsAsTheStandardLibraryDoes)
{
    const char* const names[] = {"x", "x/y", "/x", "//x", "../x"};
    for (const char* directory : PATHS) {
        for (const char* name : names) {
            EXPECT_EQ(platform::joined(directory, name), (fs::path(directory) / name).native())
                << '"' << directory << "\" and \"" << name << '"';
        }
    }
}

TEST(PathNamesTest, ComparesElementsAsTheStandardLibraryDoes)
{
    for (const char* first : PATHS) {
        for (const char* second : PATHS) {
            EXPECT_EQ(platform::same_elements(first, second), fs::path(first) == fs::path(second))
                << '"' << first << "\" and \"" << second << '"';
        }
    }
}

} // namespace
