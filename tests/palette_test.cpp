/*
 * Checks decode_colour_word and convert_colour_words: the first against a table of levels, the
 * second against hand-worked bytes and a slow palette built from the first. The decoder's own test
 * therefore has to hold before agreement with the reference means anything. Inputs are sized
 * around the two places where the result could change, the padding limit and the block size. The
 * stream buffers below stand in for pipes, failing devices and full disks, so short reads, errors
 * and huge inputs need neither files nor memory.
 */
#include "palette.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <istream>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>

namespace {

using bytes = std::string;

// The palette for `input`, made word by word with the reference decoding.
bytes reference_palette(const bytes& input)
{
    bytes palette;
    // An odd size still gets a turn for its last byte: with 3 bytes, i is 0 and then 2, and the
    // second word has no high byte.
    for (std::size_t i = 0; i < input.size(); i += WORD_SIZE) {
        const auto low = static_cast<std::uint8_t>(input[i]);
        // The casts to an unsigned byte matter where char is signed: 0xEE would otherwise be
        // negative and its sign bits would overwrite the high byte in the OR below.
        const auto high = i + 1 < input.size() ? static_cast<std::uint8_t>(input[i + 1]) : 0;
        for (const std::uint8_t level : decode_colour_word(static_cast<std::uint16_t>(high << 8 | low))) {
            palette += static_cast<char>(level);
        }
    }
    // The maximum keeps a long palette whole; a plain resize to 768 bytes would cut the 771 bytes
    // of 257 words.
    palette.resize(std::max(palette.size(), PALETTE_ENTRY_COUNT * ENTRY_SIZE), '\0');
    return palette;
}

bytes convert(const bytes& input)
{
    std::istringstream in(input);
    std::ostringstream out;
    convert_colour_words(in, out);
    // Only bad() is checked, because reading up to the end of the input may rightly set eofbit and
    // failbit.
    EXPECT_FALSE(in.bad());
    EXPECT_TRUE(out.good());
    return out.str();
}

bytes random_bytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    // The distribution is over int because the standard does not allow character types here.
    std::uniform_int_distribution<int> byte(0, 255);
    bytes result(count, '\0');
    for (char& c : result) {
        c = static_cast<char>(byte(generator));
    }
    return result;
}

bytes padding_after(std::size_t entries)
{
    // The subtraction is unsigned, so entries must not exceed PALETTE_ENTRY_COUNT. Two entries
    // leave 254 * 3 = 762 zero bytes.
    return bytes((PALETTE_ENTRY_COUNT - entries) * ENTRY_SIZE, '\0');
}

TEST(DecodeColourWord, EveryTwelveBitValueByArithmetic)
{
    // The levels as published for codes 0, 2, 4, ... 14; each odd code takes
    // the level of the even code below it.
    const int published[8] = {0, 32, 74, 106, 148, 189, 222, 255};
    for (int value = 0; value < 4096; ++value) {
        const palette_entry entry = decode_colour_word(static_cast<std::uint16_t>(value));
        for (int field = 0; field < 3; ++field) {
            int divisor = 1;
            for (int k = 0; k < field; ++k) {
                divisor *= 16;
            }
            // Division and remainder pick the field without shifts or masks. For 0x0C76, which is
            // 3190, field 1 is 3190 / 16 % 16 = 7, and published[3] is 106.
            const int code = value / divisor % 16;
            EXPECT_EQ(entry[static_cast<std::size_t>(field)], published[code / 2])
                << "word " << value << " field " << field;
        }
    }
}

TEST(DecodeColourWord, TopFourBitsAreIgnored)
{
    // A step of 7 shares no factor with 16, so the sampled values still pass through every low
    // nibble.
    for (int value = 0; value < 4096; value += 7) {
        for (int top = 1; top < 16; ++top) {
            EXPECT_EQ(decode_colour_word(static_cast<std::uint16_t>(top << 12 | value)),
                      decode_colour_word(static_cast<std::uint16_t>(value)));
        }
    }
}

TEST(ConvertColourWords, SmallInputs)
{
    struct example {
        const char* what;
        // Both strings are built with explicit lengths, since many hold zero bytes at which a
        // plain literal would end.
        bytes input;
        bytes entries;
    };
    // Entries worked out by hand from the level table.
    const example examples[] = {
        {"empty input: padding only", bytes(), bytes()},
        {"EE 0E: every field 14", bytes("\xEE\x0E", 2), bytes("\xFF\xFF\xFF", 3)},
        {"21 03: fields 1, 2, 3", bytes("\x21\x03", 2), bytes("\x00\x20\x20", 3)},
        {"FF 0F: 15 is as bright as 14", bytes("\xFF\x0F", 2), bytes("\xFF\xFF\xFF", 3)},
        {"00 F0: top nibble ignored", bytes("\x00\xF0", 2), bytes("\x00\x00\x00", 3)},
        {"one byte: high byte zero", bytes("\xA8", 1), bytes("\x94\xBD\x00", 3)},
        {"three bytes: last word does not borrow the high byte before it", bytes("\x00\x0C\x76", 3),
         bytes("\x00\x00\xDE\x6A\x6A\x00", 6)},
    };
    for (const example& e : examples) {
        EXPECT_EQ(convert(e.input), e.entries + padding_after(e.entries.size() / ENTRY_SIZE)) << e.what;
    }
}

TEST(ConvertColourWords, PaletteSizeAroundTheEntryCount)
{
    struct example {
        std::size_t words;
        std::size_t palette_size;
    };
    // 255 words give 765 bytes and need one entry of padding, 256 fit exactly, and from 257 on the
    // palette grows with no padding.
    const example examples[] = {{255, 768}, {256, 768}, {257, 771}, {300, 900}};
    for (const example& e : examples) {
        const bytes input = random_bytes(e.words * WORD_SIZE, static_cast<unsigned>(e.words));
        const bytes palette = convert(input);
        EXPECT_EQ(palette.size(), e.palette_size) << e.words << " words";
        EXPECT_EQ(palette, reference_palette(input)) << e.words << " words";
    }
}

TEST(ConvertColourWords, AgreesWithReferenceOnEveryShortLength)
{
    for (std::size_t size = 0; size <= 100; ++size) {
        const bytes input = random_bytes(size, static_cast<unsigned>(size));
        EXPECT_EQ(convert(input), reference_palette(input)) << size << " bytes";
    }
}

TEST(ConvertColourWords, AgreesWithReferenceAroundBlockBoundaries)
{
    const std::size_t block = BLOCK_WORDS * WORD_SIZE;
    for (const std::size_t blocks : {1U, 2U, 3U}) {
        // Three bytes to either side cover odd and even sizes, so the input ends both between
        // words and inside one, before and after the boundary.
        for (std::size_t size = blocks * block - 3; size <= blocks * block + 3; ++size) {
            const bytes input = random_bytes(size, static_cast<unsigned>(size));
            EXPECT_EQ(convert(input), reference_palette(input)) << size << " bytes";
        }
    }
}

TEST(ConvertColourWords, AgreesWithReferenceOnLongRandomInput)
{
    // The odd size leaves a last word of one byte after 2,500,000 whole ones.
    const bytes input = random_bytes(5'000'001, 42);
    EXPECT_EQ(convert(input), reference_palette(input));
}

// Hands out its input a few bytes at a time, as a pipe may.
class trickling_buffer : public std::streambuf {
public:
    explicit trickling_buffer(bytes data) : data_(std::move(data)) {}

protected:
    int_type underflow() override
    {
        if (position_ == data_.size()) {
            return traits_type::eof();
        }
        // Chunks are 1 to 7 bytes long, starting at positions 0, 1, 3, 7, 8 and so on, so many end
        // inside a word. The end check above leaves at least one byte, which underflow must
        // supply.
        const std::size_t chunk = std::min<std::size_t>(1 + position_ % 7, data_.size() - position_);
        char* start = &data_[position_];
        setg(start, start, start + chunk);
        position_ += chunk;
        // The conversion keeps a byte of 0xFF from being taken for the end of input where char is
        // signed.
        return traits_type::to_int_type(*start);
    }

private:
    bytes data_;
    std::size_t position_ = 0;
};

// Hands out `size` zero bytes, a large block at a time, then ends or fails
// as a device would.
class zeros_buffer : public std::streambuf {
public:
    enum class then { end, fail };
    static constexpr std::uint64_t ENDLESS = UINT64_MAX;

    zeros_buffer(std::uint64_t size, then after) : left_(size), after_(after) {}

protected:
    int_type underflow() override
    {
        if (left_ == 0 && after_ == then::fail) {
            // The istream's read functions catch what a buffer throws and set badbit, which is how
            // this differs from an ordinary end of input.
            throw std::runtime_error("read error");
        }
        if (left_ == 0) {
            return traits_type::eof();
        }
        // The minimum is taken in 64 bits before narrowing, so a size_t of 32 bits cannot cut a
        // large left_ short.
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left_, sizeof zeros_));
        left_ -= chunk;
        setg(zeros_, zeros_, zeros_ + chunk);
        return 0;
    }

private:
    // The array is part of the object, so a local zeros_buffer takes a mebibyte of stack.
    char zeros_[1 << 20] = {};
    std::uint64_t left_;
    then after_;
};

// Counts what it is given and keeps none of it; past `room` bytes it fails as
// a full disk would.
class counting_buffer : public std::streambuf {
public:
    static constexpr std::uint64_t BOTTOMLESS = UINT64_MAX;

    explicit counting_buffer(std::uint64_t room) : room_(room) {}
    std::uint64_t count() const { return count_; }

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        // count_ never passes room_, so the subtraction cannot wrap. With room for 10 and 3
        // counted, a write of 765 takes 7, and the short count makes ostream::write set badbit.
        const std::uint64_t taken = std::min(static_cast<std::uint64_t>(n), room_ - count_);
        count_ += taken;
        return static_cast<std::streamsize>(taken);
    }
    // No put area is ever set, so a character written singly comes here and is counted too.
    int_type overflow(int_type c) override
    {
        if (count_ == room_) {
            return traits_type::eof();
        }
        ++count_;
        return traits_type::not_eof(c);
    }

private:
    std::uint64_t room_;
    std::uint64_t count_ = 0;
};

TEST(ConvertColourWords, CountsEntriesPastTwoToThe31)
{
    // A count of 32 bits would wrap here and call for padding.
    const std::uint64_t words = (std::uint64_t{1} << 31) + 1;
    // This is 4,294,967,298 bytes in and 6,442,450,947 out, which is why the source makes its
    // bytes up and the sink only counts them.
    zeros_buffer source(words * WORD_SIZE, zeros_buffer::then::end);
    std::istream in(&source);
    counting_buffer sink(counting_buffer::BOTTOMLESS);
    std::ostream out(&sink);
    convert_colour_words(in, out);
    EXPECT_EQ(sink.count(), words * ENTRY_SIZE);
}

TEST(ConvertColourWords, ShortReadsDoNotSplitWords)
{
    const bytes input = random_bytes(BLOCK_WORDS * WORD_SIZE * 2 + 1, 7);
    trickling_buffer buffer(input);
    std::istream in(&buffer);
    std::ostringstream out;
    convert_colour_words(in, out);
    EXPECT_EQ(out.str(), reference_palette(input));
}

TEST(ConvertColourWords, ReadErrorIsNotTheEndOfInput)
{
    // The error comes at once, then in the middle of the second word, then just after a full
    // block.
    for (const std::size_t good_bytes : {std::size_t{0}, std::size_t{3}, BLOCK_WORDS * WORD_SIZE + 1}) {
        zeros_buffer buffer(good_bytes, zeros_buffer::then::fail);
        std::istream in(&buffer);
        std::ostringstream out;
        convert_colour_words(in, out);
        EXPECT_TRUE(in.bad()) << good_bytes;
        // No padding: at most the entries of the words read before the error.
        EXPECT_LE(out.str().size(), good_bytes / WORD_SIZE * ENTRY_SIZE) << good_bytes;
    }
}

TEST(ConvertColourWords, WriteErrorStopsTheConversion)
{
    // A room of 100 ends inside an entry, after 33 whole ones and a byte; the last room is full
    // exactly where a block's output ends.
    for (const std::size_t room : {std::size_t{0}, std::size_t{100}, BLOCK_WORDS * ENTRY_SIZE * 3}) {
        // The source practically never ends, so the test finishes only if the write error itself
        // stops the loop.
        zeros_buffer source(zeros_buffer::ENDLESS, zeros_buffer::then::end);
        std::istream in(&source);
        counting_buffer sink(room);
        std::ostream out(&sink);
        convert_colour_words(in, out);
        EXPECT_TRUE(out.bad()) << room;
        EXPECT_EQ(sink.count(), room);
    }
}

TEST(ConvertColourWords, WriteErrorInPaddingIsSeen)
{
    std::istringstream in(bytes("\x21\x03", 2));
    // The one entry takes 3 of the 10 bytes, so the entry fits and the 765 bytes of padding do
    // not.
    counting_buffer sink(10);
    std::ostream out(&sink);
    convert_colour_words(in, out);
    EXPECT_TRUE(out.bad());
}

} // namespace
