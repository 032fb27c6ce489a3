#include "replacement.hpp"
#include "target.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

#ifndef PALCONV_NAMED_TEMPORARY_ONLY
// Whether the kernel makes unnamed files in `directory`, as the output
// library does where it can: asked directly, so that a library that never
// did would fail rather than skip.
bool kernel_makes_unnamed_files(const fs::path& directory)
{
#ifdef O_TMPFILE
    const int file = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    return file >= 0 && close(file) == 0;
#else
    static_cast<void>(directory);
    return false;
#endif
}
#endif

// Hands out 0, 1, 2, ... so that the names a run will try are known.
std::uint64_t next_value = 0;
bool counting_source(std::uint64_t& value)
{
    value = next_value++;
    return true;
}

class Replacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory_ = fs::temp_directory_path() /
                     // The process too: both output libraries' tests run at once.
                     ("replacement_test-" + std::to_string(getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory_);
        fs::create_directory(directory_);
        next_value = 0;
    }
    void TearDown() override { fs::remove_all(directory_); }

    void write(const fs::path& name, const std::string& content) const
    {
        std::ofstream(directory_ / name, std::ios::binary) << content;
    }
    std::string read(const fs::path& name) const
    {
        std::ifstream file(directory_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    std::set<std::string> listing() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    static bool put(const platform::replacement& file, const std::string& content)
    {
        return platform::write_all(file.file(), content.data(), content.size());
    }
    // Makes a file under each name a run may try.
    void take_every_name() const
    {
        for (std::uint64_t value = 0; value < platform::TEMPORARY_NAME_ATTEMPTS; ++value) {
            write(platform::temporary_name(".test-", value), "");
        }
    }

    fs::path directory_;
};

TEST_F(Replacement, NamesTakenInAdvanceAreSkipped)
{
    // Anyone who may write the directory can make the first names a run
    // will try; the run takes the next free one.
    std::set<std::string> taken;
    for (std::uint64_t value = 0; value < platform::TEMPORARY_NAME_ATTEMPTS - 1; ++value) {
        const std::string name = platform::temporary_name(".test-", value);
        write(name, "someone else's");
        taken.insert(name);
    }
    write("out.pal", "old");
    const platform::output_target target = platform::look_up_output((directory_ / "out.pal").native());
    ASSERT_EQ(target.kind, platform::output_kind::replace);
    {
        platform::replacement file = platform::replacement::begin(target, ".test-", counting_source);
        ASSERT_TRUE(file);
        ASSERT_TRUE(put(file, "new"));
        EXPECT_TRUE(file.commit().done());
    }
    EXPECT_EQ(read("out.pal"), "new");
    std::set<std::string> expected = taken;
    expected.insert("out.pal");
    EXPECT_EQ(listing(), expected);
    for (const std::string& name : taken) {
        EXPECT_EQ(read(name), "someone else's") << name;
    }
}

#ifdef PALCONV_NAMED_TEMPORARY_ONLY
TEST_F(Replacement, GivesUpMakingItsFileWhenEveryNameIsTaken)
{
    // Named from the start, the new file has no name left to be made under.
    take_every_name();
    write("out.pal", "old");
    const std::set<std::string> before = listing();
    const platform::output_target target = platform::look_up_output((directory_ / "out.pal").native());
    ASSERT_EQ(target.kind, platform::output_kind::replace);
    {
        const platform::replacement file = platform::replacement::begin(target, ".test-", counting_source);
        EXPECT_FALSE(file);
    }
    EXPECT_EQ(next_value, platform::TEMPORARY_NAME_ATTEMPTS);
    EXPECT_EQ(read("out.pal"), "old");
    EXPECT_EQ(listing(), before);
}
#else
TEST_F(Replacement, GivesUpNamingItsWholeFileWhenEveryNameIsTaken)
{
    // Unnamed until whole, the new file is linked under a fresh name beside
    // the output it replaces: with none left, the commit fails.
    if (!kernel_makes_unnamed_files(directory_)) {
        GTEST_SKIP() << "the file system of " << directory_ << " makes no unnamed files (O_TMPFILE)";
    }
    take_every_name();
    write("out.pal", "old");
    const std::set<std::string> before = listing();
    const platform::output_target target = platform::look_up_output((directory_ / "out.pal").native());
    ASSERT_EQ(target.kind, platform::output_kind::replace);
    {
        platform::replacement file = platform::replacement::begin(target, ".test-", counting_source);
        ASSERT_TRUE(file);
        EXPECT_EQ(listing(), before) << "the new file has a name before it is whole";
        ASSERT_TRUE(put(file, "new"));
        EXPECT_EQ(file.commit().what, result::fault::cannot_open);
    }
    EXPECT_EQ(next_value, platform::TEMPORARY_NAME_ATTEMPTS);
    EXPECT_EQ(read("out.pal"), "old");
    EXPECT_EQ(listing(), before);
}
#endif

TEST_F(Replacement, WithoutCommitNothingChanges)
{
    write("out.pal", "old");
    const platform::output_target target = platform::look_up_output((directory_ / "out.pal").native());
    {
        platform::replacement file = platform::replacement::begin(target, ".test-", counting_source);
        ASSERT_TRUE(file);
        ASSERT_TRUE(put(file, "half a palette"));
    }
    EXPECT_EQ(read("out.pal"), "old");
    EXPECT_EQ(listing(), std::set<std::string>{"out.pal"});
}

} // namespace
