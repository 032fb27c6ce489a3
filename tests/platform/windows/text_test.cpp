// Paths echoed in messages: UTF-16 as UTF-8, a surrogate without its other
// half as U+FFFD, so that any name a caller can pass is shown.
#include "arguments.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string shown(const std::wstring& name)
{
    return platform::display_name(std::filesystem::path(name));
}

TEST(DisplayNameTest, EveryLengthOfUtf8)
{
    EXPECT_EQ(shown(L"out.pal"), "out.pal");
    EXPECT_EQ(shown(L"caf\u00E9"), "caf\xC3\xA9");
    EXPECT_EQ(shown(L"\u8ABF"), "\xE8\xAA\xBF");
    EXPECT_EQ(shown(L"\U0001F3A8"), "\xF0\x9F\x8E\xA8");
    EXPECT_EQ(shown(L"\u07FF\u0800\uFFFF"), "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF");
    EXPECT_EQ(shown(L"\U0010FFFF"), "\xF4\x8F\xBF\xBF");
}

TEST(DisplayNameTest, LoneSurrogatesBecomeReplacementCharacters)
{
    const std::string replacement = "\xEF\xBF\xBD";
    const std::wstring high(1, static_cast<wchar_t>(0xD800));
    const std::wstring low(1, static_cast<wchar_t>(0xDFFF));
    EXPECT_EQ(shown(L"a" + high + L"b"), "a" + replacement + "b");
    EXPECT_EQ(shown(L"a" + low), "a" + replacement);
    EXPECT_EQ(shown(high), replacement);
    // A low half before its high half pairs with nothing.
    EXPECT_EQ(shown(low + high), replacement + replacement);
    EXPECT_EQ(shown(high + high + low), replacement + "\xF0\x90\x8F\xBF");
}

} // namespace
