// The rename record as SetFileInformationByHandle reads it: the fixed part,
// then the whole name from where FileName begins, and a zero unit after it,
// which wine's kernel32 reads the name up to.
#include "rename_information.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Leaves the heap's free blocks holding bytes other than zero, so that a
// byte of the record left unset shows.
void dirty_the_heap(std::size_t size)
{
    const std::unique_ptr<unsigned char[]> used(new unsigned char[size]);
    std::memset(used.get(), 0xA5, size);
}

TEST(RenameInformationTest, TheWholeNameFollowsTheFixedPart)
{
    // Every length up to a few times the fixed part, so that the name ends
    // at every offset of the storage, and about the longest a verbatim path
    // may be.
    std::vector<std::wstring> names;
    for (std::size_t length = 0; length <= 100; ++length) {
        names.emplace_back(length, L'n');
    }
    names.push_back(L"\\\\?\\C:\\dir\\out.pal" + std::wstring(32740, L'n'));
    for (const std::wstring& name : names) {
        const std::size_t name_bytes = name.size() * sizeof(wchar_t);
        dirty_the_heap(sizeof(FILE_RENAME_INFO) + name_bytes);
        const platform::rename_information rename(name);
        const FILE_RENAME_INFO* information = rename.get();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(information) % alignof(FILE_RENAME_INFO), 0U);
        EXPECT_TRUE(information->ReplaceIfExists);
        EXPECT_EQ(information->RootDirectory, nullptr);
        EXPECT_EQ(information->FileNameLength, name_bytes);
        EXPECT_EQ(rename.size(), sizeof(FILE_RENAME_INFO) + name_bytes);
        const auto* bytes = reinterpret_cast<const unsigned char*>(information);
        std::wstring written(name.size() + 1, L'?');
        std::memcpy(&written[0], bytes + offsetof(FILE_RENAME_INFO, FileName), name_bytes + sizeof(wchar_t));
        EXPECT_EQ(written, name + L'\0') << name.size() << " units";
    }
}

} // namespace
