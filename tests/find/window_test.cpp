// Where runs of wanted words start: each kernel that runs here held to
// the marks worked out bit by bit.
#include "kernel_name.hpp"
#include "window.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

bool bit(const std::vector<find::word_bits>& marks, std::size_t at)
{
    return at / find::BITS < marks.size() && (marks[at / find::BITS] >> at % find::BITS & 1U) != 0;
}

TEST(Window, EveryKernelKeepsTheMarksWhoseMarkStepsOnIsSet)
{
    std::mt19937_64 random(5);
    // Counts about the vectors' widths and a block's groups; steps as the
    // searches take them, to the widest.
    for (const std::size_t count : {1U, 2U, 3U, 4U, 5U, 8U, 9U, 17U, 40U, 1025U}) {
        for (const std::size_t step : {2U, 4U, 6U, 8U, 14U, 62U}) {
            std::vector<find::word_bits> marks(count);
            for (find::word_bits& group : marks) {
                group = random() | random(); // three bits in four, so that many are kept
            }
            std::vector<find::word_bits> expected(count);
            for (std::size_t at = 0; at < find::BITS * count; ++at) {
                if (bit(marks, at) && bit(marks, at + step)) {
                    expected[at / find::BITS] |= find::word_bits{1} << at % find::BITS;
                }
            }
            for (const find::kernel way : find::KERNELS) {
                if (!find::keeps_marks_by(way)) {
                    continue;
                }
                std::vector<find::word_bits> kept = marks;
                find::keep_with_bits_on_by(way, kept.data(), count, step);
                EXPECT_EQ(kept, expected) << name_of(way) << " count " << count << " step " << step;
            }
            std::vector<find::word_bits> chosen = marks;
            find::keep_with_bits_on(chosen.data(), count, step);
            EXPECT_EQ(chosen, expected) << "chosen, count " << count << " step " << step;
        }
    }
}

} // namespace
