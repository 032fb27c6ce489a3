// Which descriptor a path names, told by its name alone: every path here
// is in a descriptor table by its name, so nothing is looked up.
#include "descriptor_path.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace {

using kind = platform::named_descriptor::kind;

struct entry {
    const char* path;
    kind what;
    int number;
};

TEST(DescriptorPathTest, TableEntriesAreNumbersAsTheKernelWritesThem)
{
    // The kernel names an entry by its number in decimal, with no sign and
    // no leading zero; a number is an int. Any other name in the table
    // names nothing that could be worked out.
    const entry entries[] = {
        {"/dev/fd/0", kind::descriptor, 0},
        {"/proc/self/fd/3", kind::descriptor, 3},
        {"/proc/thread-self/fd/12", kind::descriptor, 12},
        {"/dev/fd/2147483647", kind::descriptor, INT_MAX},
        {"/dev/fd/2147483648", kind::unknown, -1},  // one past INT_MAX
        {"/dev/fd/9999999999", kind::unknown, -1},  // INT_MAX's length, past a 32-bit long
        {"/dev/fd/99999999999", kind::unknown, -1}, // longer than INT_MAX
        {"/dev/fd/18446744073709551617", kind::unknown, -1},
        {"/dev/fd/007", kind::unknown, -1},
        {"/dev/fd/00", kind::unknown, -1},
        {"/dev/fd/+1", kind::unknown, -1},
        {"/dev/fd/-1", kind::unknown, -1},
        {"/dev/fd/ 1", kind::unknown, -1},
        {"/dev/fd/1x", kind::unknown, -1},
    };
    for (const entry& expected : entries) {
        const platform::named_descriptor named = platform::descriptor_named(expected.path);
        EXPECT_EQ(named.what, expected.what) << expected.path;
        EXPECT_EQ(named.number, expected.number) << expected.path;
    }
}

} // namespace
