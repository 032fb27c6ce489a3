/*
 * Drives file_buffer through standard streams, over a pipe with a writer thread and over
 * descriptors that fail, judging it by the bytes and the stream state.
 */
#include "file_buffer.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <istream>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

TEST(FileBuffer, ReadsAndWritesEveryByteThroughAPipe)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string sent(300001, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // The pattern repeats every 251 bytes, so data shifted by a power-of-two block cannot
        // match.
        sent[i] = static_cast<char>(i * 7 % 251);
    }
    // Larger than a pipe holds, so that both sides see partial transfers.
    std::thread writer([&] {
        file_buffer buffer(ends[1]);
        std::ostream out(&buffer);
        out.write(sent.data(), 1000);
        out.put(sent[1000]);
        out.write(sent.data() + 1001, static_cast<std::streamsize>(sent.size() - 1001));
        EXPECT_TRUE(out.good());
        // The reader asks for more bytes than are sent, so without this close it would wait for
        // ever.
        close(ends[1]);
    });
    file_buffer buffer(ends[0]);
    std::istream in(&buffer);
    std::string received(sent.size() + 10, '\0');
    received[0] = static_cast<char>(in.get());
    in.read(&received[1], static_cast<std::streamsize>(received.size() - 1));
    writer.join();
    close(ends[0]);
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.bad());
    // gcount covers only the last read, 300000 here; the 1 is the byte get took.
    received.resize(1 + static_cast<std::size_t>(in.gcount()));
    EXPECT_EQ(received, sent);
}

TEST(FileBuffer, ReadErrorIsBadNotEnd)
{
    const int directory = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    file_buffer buffer(directory);
    std::istream in(&buffer);
    char block[64];
    in.read(block, sizeof block);
    // A short read alone sets eofbit and failbit; badbit takes an exception from the buffer.
    EXPECT_TRUE(in.bad());
    close(directory);
}

TEST(FileBuffer, WriteErrorIsBad)
{
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    file_buffer buffer(full);
    std::ostream out(&buffer);
    out.write("abc", 3);
    EXPECT_TRUE(out.bad());
    // With badbit still set, put would fail without reaching the buffer.
    out.clear();
    out.put('x');
    EXPECT_TRUE(out.bad());
    close(full);
}

} // namespace
