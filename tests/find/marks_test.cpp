// The marks that the scan's and the searches' filters are made of: by the
// processor's kernel, by the portable loop, and word by word, alike.
#include "../convert/random_bytes.hpp"
#include "colours.hpp"
#include "kernel_name.hpp"
#include "kernels.hpp"
#include "mixed_data.hpp"
#include "tops.hpp"
#include "wanted.hpp"
#include "words.hpp"

#include <gtest/gtest.h>

namespace {

// Random bytes and mixed ones, of each length about a group's and more.
std::vector<std::string> blocks()
{
    std::vector<std::string> all;
    // Lengths from 0 to 199 take the end of the data through each place in a group, the empty
    // block included. The length is also the seed, so a failure comes back the same on the next
    // run.
    for (std::size_t size = 0; size < 200; ++size) {
        all.push_back(random_bytes(size, static_cast<unsigned>(size)));
    }
    all.push_back(random_bytes(65536 + 11, 1));
    all.push_back(mixed::file(2, 65536 + 11));
    // Words that differ in one bit each way, against the masks.
    std::string bits;
    for (unsigned bit = 0; bit < 256; ++bit) {
        // A list of characters rather than a literal, since a literal's text would end at its
        // first zero byte. Each set byte follows two zeros, so in a step's six bytes it falls at
        // offsets 2 and 5, one even and one odd: for bit 11 they are 0x08 and 0x02.
        bits += std::string{'\0', '\0', static_cast<char>(1U << (bit % 8)),
                            '\0', '\0', static_cast<char>(1U << (bit / 8 % 8))};
    }
    all.push_back(bits);
    return all;
}

// `held` less a few, so that the marks must stop short of what is there.
// Each kernel that runs here, and the one chosen, against the words.
TEST(Marks, BreaksAndColourChangesAreTheSameByEveryLoop)
{
    for (const std::string& bytes : blocks()) {
        // The second length leaves up to five real bytes beyond `held`, so a loop that reads too
        // far gives marks that differ. Blocks shorter than five bytes are held to 0 rather than
        // wrapping round.
        for (const std::size_t held : {bytes.size(), bytes.size() - std::min<std::size_t>(bytes.size(), 5)}) {
            // One group more than the whole ones takes the rest of the data, and another lies
            // wholly past the end, so what the loops write there is compared too.
            const std::size_t groups = held / find::BITS + 2;
            std::vector<find::word_bits> chosen(groups);
            std::vector<find::word_bits> portable(groups);
            const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
            find::mark_breaks(data, held, chosen.data(), groups);
            find::mark_breaks_by(find::kernel::portable, data, held, portable.data(), groups);
            ASSERT_EQ(portable, chosen);
            for (const find::kernel way : find::KERNELS) {
                if (!find::marks_tops_by(way)) {
                    continue;
                }
                // Filled with a pattern first, so that a group the kernel leaves unwritten can't
                // pass for a marked one.
                std::vector<find::word_bits> fast(groups, 0xA5A5A5A5A5A5A5A5U);
                find::mark_breaks_by(way, data, held, fast.data(), groups);
                ASSERT_EQ(portable, fast) << name_of(way) << " " << held;
            }
            for (std::size_t at = 0; at < groups * find::BITS; ++at) {
                // Two neighbouring words take four bytes, `at` to `at + 3`: with 10 bytes held,
                // the last whole pair starts at 6. From 7 on, both kinds of mark are expected to
                // be set.
                const bool whole = at + 3 < held;
                const std::uint16_t word = whole ? word_at(bytes, at) : 0;
                const std::uint16_t next = whole ? word_at(bytes, at + 2) : 0;
                // Only the top four bits count here: 0x0FFF before 0x1000 is a break, 0x1000
                // before 0x1EEE is none.
                const bool breaks = !whole || word >> 12U != next >> 12U;
                const bool changes = !whole || find::colour_key(word) != find::colour_key(next);
                const std::size_t k = at / find::BITS;
                // Held to the end of the data, or `held - first` would wrap for the groups past
                // it. Those get a length of 0 and must come back with every bit set.
                const std::size_t first = std::min(held, k * find::BITS);
                const std::size_t rest = held - first;
                const find::word_bits changed = find::colour_changes(data + first, rest);
                for (const find::kernel way : find::KERNELS) {
                    if (find::marks_tops_by(way)) {
                        ASSERT_EQ(find::colour_changes_by(way, data + first, rest), changed) << name_of(way);
                    }
                }
                const unsigned i = at % find::BITS;
                // Bit i of group k stands for the word at byte k * BITS + i, odd offsets as well
                // as even. Checking the portable marks is enough, as the others were found equal
                // to them above.
                ASSERT_EQ(portable[k] >> i & 1U, breaks ? 1U : 0U) << bytes.size() << " at " << at;
                ASSERT_EQ(changed >> i & 1U, changes ? 1U : 0U) << bytes.size() << " at " << at;
            }
        }
    }
}

// Colours looked for: none, a few at random, all, and sets whose table
// bytes tell a wrong quarter or a wrong red bit from the right one.
std::vector<find::colour_set> wanted_sets()
{
    std::mt19937 random(5);
    std::vector<find::colour_set> sets;
    for (const std::size_t size : {0U, 1U, 16U, 100U}) {
        find::colour_set wanted;
        for (std::size_t i = 0; i < size; ++i) {
            // A key may be drawn twice, so a set can hold fewer than `size` colours; the test
            // below reports the set's own count.
            wanted.set(random() % find::COLOUR_KEYS);
        }
        sets.push_back(wanted);
    }
    sets.emplace_back().set();
    for (const unsigned field : {0U, 1U, 2U}) {
        find::colour_set odd_levels;
        for (std::size_t key = 0; key < find::COLOUR_KEYS; ++key) {
            // Neighbouring levels of one field get opposite answers, 4 out and 5 in, whatever the
            // other two fields hold.
            odd_levels.set(key, (find::key_level(static_cast<std::uint16_t>(key), field) & 1U) != 0);
        }
        sets.push_back(odd_levels);
    }
    return sets;
}

TEST(Marks, WantedWordsAreTheSameByEveryLoop)
{
    for (const find::colour_set& wanted : wanted_sets()) {
        const find::wanted_colours colours(wanted);
        const std::size_t size = wanted.count();
        for (const std::string& bytes : blocks()) {
            const std::size_t held = bytes.size();
            const std::size_t groups = held / find::BITS + 2;
            std::vector<find::word_bits> chosen(groups);
            std::vector<find::word_bits> portable(groups);
            const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
            colours.mark(data, held, chosen.data(), groups);
            colours.mark_by(find::kernel::portable, data, held, portable.data(), groups);
            for (std::size_t at = 0; at < groups * find::BITS; ++at) {
                // One word needs only two bytes, so with 10 held the last is at 8. Past that no
                // mark may be set, the reverse of breaks and colour changes, where the end counts
                // as one.
                const bool marked = at + 1 < held && wanted.test(find::colour_key(word_at(bytes, at)));
                ASSERT_EQ(portable[at / find::BITS] >> (at % find::BITS) & 1U, marked ? 1U : 0U)
                    << size << " " << held << " at " << at;
            }
            ASSERT_EQ(portable, chosen);
            for (const find::kernel way : find::KERNELS) {
                if (find::wanted_colours::marks_by(way)) {
                    // An unmarked word is a zero bit here, so in a buffer of zeros a group that
                    // the kernel skipped could look right.
                    std::vector<find::word_bits> fast(groups, 0xA5A5A5A5A5A5A5A5U);
                    colours.mark_by(way, data, held, fast.data(), groups);
                    ASSERT_EQ(portable, fast) << name_of(way) << " " << size << " " << held;
                }
            }
        }
    }
}

} // namespace
