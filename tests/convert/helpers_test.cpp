// The small helpers every format shares, each said once: numbers in either
// byte order, a colour word's two bytes, and hexadecimal digits. A byte of
// 0x80 or more is in every case, since a char holding one is negative.
#include "byte_order.hpp"
#include "conversion.hpp"
#include "text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

// Checks the shared helpers against values worked out by hand. The six bytes here are read by
// expect_reads as chars, as unsigned bytes and as an array, in both orders; the other tests build
// their own values for storing, appending, colour words, hexadecimal and prefixes. Four of the six
// are 0x80 or more, so a helper that widened a negative char without making it unsigned first
// would give wrong high bits.
constexpr std::string_view BYTES = "\x12\x34\xAB\xCD\xEF\x80"sv;

// The N bytes at `offset` of BYTES, read in each order from chars, from
// unsigned bytes and from an array.
template <std::size_t N> void expect_reads(std::size_t offset, std::uint32_t big, std::uint32_t little)
{
    SCOPED_TRACE(offset);
    const auto* unsigned_bytes = reinterpret_cast<const std::uint8_t*>(BYTES.data());
    // Must stay equal to BYTES byte for byte, as both are held to the same expected numbers.
    const std::array<std::uint8_t, 6> array = {0x12, 0x34, 0xAB, 0xCD, 0xEF, 0x80};
    EXPECT_EQ(big_endian_of<N>(BYTES, offset), big);
    EXPECT_EQ(big_endian_of<N>(unsigned_bytes, offset), big);
    EXPECT_EQ(big_endian_of<N>(array, offset), big);
    EXPECT_EQ(little_endian_of<N>(BYTES, offset), little);
    EXPECT_EQ(little_endian_of<N>(unsigned_bytes, offset), little);
    EXPECT_EQ(little_endian_of<N>(array, offset), little);
}

TEST(ByteOrder, ReadsEitherOrderFromCharsBytesAndArraysAlike)
{
    expect_reads<1>(5, 0x80, 0x80);
    expect_reads<2>(0, 0x1234, 0x3412);
    expect_reads<3>(1, 0x34ABCD, 0xCDAB34);
    // Offset 2 plus 4 bytes ends exactly at the last of the six.
    expect_reads<4>(2, 0xABCDEF80, 0x80EFCDAB);
    EXPECT_EQ(big_endian(BYTES, 1), 0x34ABCDEFU);
    EXPECT_EQ(big_endian_16(BYTES, 3), 0xCDEFU);
}

TEST(ByteOrder, StoresAndAppendsTheLowBytesInEitherOrder)
{
    std::array<char, 6> stored{};
    // The returned pointer is just past the bytes stored, so a second call can carry on from it: 4
    // bytes and then 2 fill the array.
    char* next = store_big_endian<4>(stored.data(), 0x89ABCDEF);
    EXPECT_EQ(next, stored.data() + 4);
    EXPECT_EQ(store_little_endian<2>(next, 0xFFFF8001), stored.data() + 6);
    EXPECT_EQ(std::string_view(stored.data(), stored.size()), "\x89\xAB\xCD\xEF\x01\x80"sv);

    std::string appended = "RIFF";
    put_little_endian<4>(appended, 0x01020304);
    // Only the low two bytes are kept: 0xABCDEF loses AB and appends CD EF.
    put_big_endian<2>(appended, 0xABCDEF);
    put_little_endian<1>(appended, 0x1FF);
    EXPECT_EQ(appended, "RIFF\x04\x03\x02\x01\xCD\xEF\xFF"sv);
    EXPECT_EQ(little_endian_of<4>(appended, 4), 0x01020304U);
    EXPECT_EQ(big_endian_of<2>(appended, 8), 0xCDEFU);
}

TEST(ColourWordBytes, AreLowByteFirstAndAgreeWithTheReferenceEncoding)
{
    const std::array<std::uint8_t, 2> word = {0xA5, 0xF3};
    EXPECT_EQ(word_at(word, 0), 0xF3A5);
    std::array<char, 2> stored{};
    store_word(stored.data(), 0xF3A5);
    EXPECT_EQ(word_at(stored, 0), 0xF3A5);
    // Codes go in as red, green, blue, and red takes the lowest four bits: 4, A and E make 0x0EA4.
    EXPECT_EQ(word_of_codes(0x4, 0xA, 0xE), 0x0EA4);

    // The fast loops' word, byte by byte, for a grid of entries through
    // every level's neighbourhood.
    for (unsigned red = 0; red < 256; red += 5) {
        for (unsigned green = 0; green < 256; green += 3) {
            for (unsigned blue = 0; blue < 256; blue += 7) {
                const auto r = static_cast<std::uint8_t>(red);
                const auto g = static_cast<std::uint8_t>(green);
                const auto b = static_cast<std::uint8_t>(blue);
                std::array<std::uint8_t, 2> bytes{};
                store_colour_word(bytes.data(), r, g, b);
                // ASSERT stops at the first mismatch, since the grid has 52 * 86 * 37 = 165,464
                // entries that could each report one.
                ASSERT_EQ(word_at(bytes, 0), encode_colour_word(r, g, b))
                    << red << ' ' << green << ' ' << blue;
            }
        }
    }
}

TEST(Hex, AppendsTheLowDigitsMostSignificantFirst)
{
    struct hex_case {
        std::uint64_t value;
        unsigned count;
        std::string_view digits;
        std::string_view expected;
    };
    // A count below the value's length drops the high digits, so 0x1F in one digit gives f; a
    // count above it fills with zeros, so 0xBEEF in eight gives 0000beef.
    const std::array<hex_case, 5> cases = {{
        {0, 2, text::LOWER_HEX_DIGITS, "00"},
        {0xAB, 2, text::UPPER_HEX_DIGITS, "AB"},
        {0x1F, 1, text::LOWER_HEX_DIGITS, "f"},
        {0xBEEF, 8, text::LOWER_HEX_DIGITS, "0000beef"},
        {0xFEDCBA9876543210, 16, text::UPPER_HEX_DIGITS, "FEDCBA9876543210"},
    }};
    for (const hex_case& each : cases) {
        // Starting from 0x shows that the digits are added after what is there. The variable does
        // not hide the namespace of the same name in text::append_hex, since a name before :: is
        // not looked up among variables.
        std::string text = "0x";
        text::append_hex(text, each.value, each.count, each.digits);
        EXPECT_EQ(text, "0x" + std::string(each.expected));
    }
    EXPECT_EQ(text::hex_escape(0x9B), "\\x9B");
}

TEST(StartsWith, TakesBytesAndWideCharacters)
{
    EXPECT_TRUE(text::starts_with("\xEF\xBB\xBFGIMP", text::UTF8_BYTE_ORDER_MARK));
    EXPECT_TRUE(text::starts_with("GIMP", ""));
    // The text agrees with the prefix as far as it goes but ends too soon, which must not count as
    // a match.
    EXPECT_FALSE(text::starts_with("GIM", "GIMP"));
    EXPECT_FALSE(text::starts_with("gimp", "GIMP"));
    EXPECT_TRUE(text::starts_with(std::wstring(L"\\\\?\\C:\\"), L"\\\\?\\"));
    EXPECT_FALSE(text::starts_with(L"\\\\", L"\\\\?\\"));
}

} // namespace
