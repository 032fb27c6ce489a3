// A file read as a byte source: every read filled until the file ends,
// however few bytes a pipe hands out at a time, so that the conversions,
// which take a short read for the end, never split a word or miss a
// trailer; and a read error told as one.
#include "conversion.hpp"
#include "file_source.hpp"
#include "files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using bytes = std::string;

bytes pattern(std::size_t size)
{
    bytes made(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        made[i] = static_cast<char>(i * 7 % 251);
    }
    return made;
}

// Writes `sent` into a pipe `piece` bytes at a time, while `read` reads
// the other end through a file_source; then reads what `read` left, straight
// from the pipe, so that the writer never waits on a full pipe even where
// the source ended early, and closes both ends.
void through_pipe(const bytes& sent, std::size_t piece, const std::function<void(file_source&)>& read)
{
    std::array<int, 2> ends{};
    ASSERT_EQ(pipe(ends.data()), 0);
    std::thread writer([&] {
        for (std::size_t done = 0; done < sent.size(); done += piece) {
            const std::size_t count = std::min(piece, sent.size() - done);
            EXPECT_TRUE(platform::write_all(ends[1], sent.data() + done, count));
        }
        EXPECT_EQ(close(ends[1]), 0);
    });
    file_source source(ends[0]);
    read(source);
    std::array<char, 4096> rest{};
    while (platform::read_some(ends[0], rest.data(), rest.size()) > 0) {
    }
    writer.join();
    EXPECT_EQ(close(ends[0]), 0);
}

TEST(FileSource, FillsEveryReadUntilThePipeEnds)
{
    struct example {
        const char* what;
        std::size_t size;
        std::size_t piece;
    };
    const example examples[] = {
        {"a byte at a time", 20001, 1},
        {"three bytes at a time", 60001, 3},
        {"more than a pipe holds, at once", 300001, 300001},
    };
    // Reads of an odd size, of one byte, and of more than a pipe holds.
    const std::size_t counts[] = {1001, 1, 65537};
    for (const example& e : examples) {
        const bytes sent = pattern(e.size);
        bytes received;
        through_pipe(sent, e.piece, [&](file_source& source) {
            bytes block(65537, '\0');
            std::size_t got = 0;
            for (std::size_t turn = 0;; ++turn) {
                const std::size_t count = counts[turn % std::size(counts)];
                ASSERT_TRUE(source.read(reinterpret_cast<std::uint8_t*>(block.data()), count, got).done());
                received.append(block, 0, got);
                if (got < count) {
                    break;
                }
            }
            // The end stays the end.
            ASSERT_TRUE(source.read(reinterpret_cast<std::uint8_t*>(block.data()), 1, got).done());
            EXPECT_EQ(got, 0U) << e.what;
        });
        EXPECT_EQ(received, sent) << e.what;
    }
}

TEST(FileSource, ConversionsSeeWholeBlocksThroughAPipe)
{
    // Colour words three bytes at a time: a short read taken for the end
    // would pad the palette early, or split a word.
    const bytes words = pattern(BLOCK_WORDS * WORD_SIZE * 2 + 1);
    bytes expected;
    memory_source whole(words);
    string_sink expected_sink(expected);
    ASSERT_TRUE(convert_colour_words(whole, expected_sink).done());
    bytes palette;
    through_pipe(words, 3, [&](file_source& source) {
        string_sink out(palette);
        EXPECT_TRUE(convert_colour_words(source, out).done());
    });
    EXPECT_EQ(palette.size(), expected.size());
    EXPECT_TRUE(palette == expected); // not printed: a megabyte each

    // A trailed palette a byte at a time: still known by its size, so that
    // its count of 2 entries is taken.
    const bytes trailed = bytes(TRAILED_PALETTE_SIZE - 4, '\xFF') + bytes("\x00\x02\xFF\xFF", 4);
    bytes back;
    through_pipe(trailed, 1, [&](file_source& source) {
        string_sink out(back);
        EXPECT_TRUE(convert_palette_entries(source, out).done());
    });
    EXPECT_EQ(back, bytes("\xEE\x0E\xEE\x0E", 4));
}

TEST(FileSource, ReadErrorIsAResultNotTheEnd)
{
    const int directory = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    file_source source(directory);
    std::array<std::uint8_t, 64> block{};
    std::size_t got = 1;
    EXPECT_EQ(source.read(block.data(), block.size(), got).what, result::fault::cannot_read);
    EXPECT_EQ(got, 0U);
    EXPECT_EQ(close(directory), 0);
}

} // namespace
