// The stretches that the scan's filter hands on, by the processor's
// kernel, by the portable loop, and word by word, alike.
#include "../convert/random_bytes.hpp"
#include "kernel_name.hpp"
#include "kernels.hpp"
#include "mixed_data.hpp"
#include "scan.hpp"
#include "stretches.hpp"
#include "tops.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Bytes whose words' bits 12-15 change seldom, at each alignment apart,
// so that stretches of every length start and end about the groups' ends.
std::string few_tops(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes = random_bytes(size, seed);
    std::array<unsigned, 2> tops = {0x10, 0x20};
    for (std::size_t i = 0; i < size; ++i) {
        tops.at(i % 2) ^= random() % 5 == 0 ? 0x30U : 0U;
        bytes[i] = static_cast<char>((static_cast<std::uint8_t>(bytes[i]) & 0x0FU) | tops.at(i % 2));
    }
    return bytes;
}

// Starts carried in from the block before: none, all, and a few of its
// last ten bytes.
constexpr std::array<find::word_bits, 3> CARRIED = {0, ~find::word_bits{0}, find::word_bits{0x8421U} << 50U};

// Blocks of many groups, whole and not, of a few tops and of mixed data.
std::vector<std::string> stretchy_blocks()
{
    std::vector<std::string> all;
    for (std::size_t groups = 0; groups < 40; ++groups) {
        all.push_back(
            few_tops(find::BITS * groups + groups * 13 % find::BITS, static_cast<unsigned>(groups)));
    }
    all.push_back(few_tops(65536 + 11, 40));
    all.push_back(mixed::file(3, 65536 + 11));
    all.push_back(random_bytes(5000, 41));
    return all;
}

// The marks of mark_stretches, for group k at k + 1.
struct stretches {
    std::vector<find::word_bits> starts, long_words, goes_on, live;

    stretches(std::size_t groups, find::word_bits carried)
        : starts(groups + 1, 0xA5A5A5A5A5A5A5A5U), long_words(starts), goes_on(starts),
          live((groups + find::BITS - 1) / find::BITS, 0x5A5A5A5A5A5A5A5AU)
    {
        starts[0] = carried;
    }
    find::stretch_marks marks() { return {starts.data(), long_words.data(), goes_on.data(), live.data()}; }
    bool operator==(const stretches& other) const
    {
        return std::tie(starts, long_words, goes_on, live) ==
               std::tie(other.starts, other.long_words, other.goes_on, other.live);
    }
};

// Each stretch mark word by word: a start where the FEWEST_WORDS words
// from it, 2 bytes apart, are whole and of one bits 12-15, or where
// `carried` has it in the 64 bytes before; a long word 0-10 bytes on from
// a start; one that goes on where the next word is of its stretch.
void expect_words_marked(const std::string& bytes, std::size_t held, find::word_bits carried,
                         const stretches& marked)
{
    const auto top = [&](std::ptrdiff_t at) {
        return static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at + 1)]) >> 4U;
    };
    const auto breaks = [&](std::ptrdiff_t at) {
        return at + 3 >= static_cast<std::ptrdiff_t>(held) || top(at) != top(at + 2);
    };
    const auto starts = [&](std::ptrdiff_t at) {
        if (at < 0) {
            return (carried >> (at + 64) & 1U) != 0;
        }
        bool broken = false;
        for (std::ptrdiff_t word = 0; word + 1 < static_cast<std::ptrdiff_t>(find::FEWEST_WORDS); ++word) {
            broken = broken || breaks(at + 2 * word);
        }
        return !broken;
    };
    const auto groups = static_cast<std::ptrdiff_t>(marked.starts.size() - 1);
    for (std::ptrdiff_t at = 0; at < 64 * groups; ++at) {
        bool long_word = false;
        for (std::ptrdiff_t back = 0; back <= 10 && at - back >= -64; back += 2) {
            long_word = long_word || starts(at - back);
        }
        const auto bit = [&](const std::vector<find::word_bits>& marks) {
            return (marks[static_cast<std::size_t>(at / 64 + 1)] >> (at % 64) & 1U) != 0;
        };
        ASSERT_EQ(bit(marked.starts), starts(at)) << bytes.size() << " " << held << " at " << at;
        ASSERT_EQ(bit(marked.long_words), long_word) << bytes.size() << " " << held << " at " << at;
        ASSERT_EQ(bit(marked.goes_on), long_word && !breaks(at))
            << bytes.size() << " " << held << " at " << at;
        const find::word_bits any = marked.long_words[static_cast<std::size_t>(at / 64 + 1)];
        ASSERT_EQ(marked.live[static_cast<std::size_t>(at / 4096)] >> (at / 64 % 64) & 1U,
                  any != 0 ? 1U : 0U);
    }
}

// Each kernel, the one chosen, and word by word alike, for one block.
void expect_every_loop_alike(const std::string& bytes, std::size_t held, find::word_bits carried,
                             std::size_t groups, std::size_t& long_words)
{
    std::vector<find::word_bits> breaks(groups + 1);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    find::mark_breaks_by(find::kernel::portable, data, held, breaks.data(), groups + 1);
    stretches portable(groups, carried);
    find::mark_stretches_by(find::kernel::portable, breaks.data(), groups, portable.marks());
    expect_words_marked(bytes, held, carried, portable);
    stretches chosen(groups, carried);
    find::mark_stretches(breaks.data(), groups, chosen.marks());
    ASSERT_TRUE(portable == chosen);
    for (const find::kernel way : find::KERNELS) {
        if (find::marks_stretches_by(way)) {
            stretches fast(groups, carried);
            find::mark_stretches_by(way, breaks.data(), groups, fast.marks());
            ASSERT_TRUE(portable == fast) << name_of(way) << " " << bytes.size() << " " << held;
        }
    }
    for (std::size_t k = 1; k <= groups; ++k) {
        long_words += std::bitset<find::BITS>(portable.long_words[k]).count();
    }
}

// With `held` less a few, so that the marks must stop short of what is
// there; with starts carried in of none, all and some; and with as many
// groups as the bytes held have or one more, as the scan's last block has.
TEST(Stretches, AreTheSameByEveryLoop)
{
    std::size_t long_words = 0;
    for (const std::string& bytes : stretchy_blocks()) {
        for (const std::size_t held : {bytes.size(), bytes.size() - std::min<std::size_t>(bytes.size(), 5)}) {
            for (const find::word_bits carried : CARRIED) {
                for (const std::size_t groups : {held / find::BITS, held / find::BITS + 1}) {
                    expect_every_loop_alike(bytes, held, carried, groups, long_words);
                }
            }
        }
    }
    EXPECT_GT(long_words, 1000000U); // stretches enough to tell a fault
}

} // namespace
