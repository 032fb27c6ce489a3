// The scan and the searches pass over words where nothing they list can
// be: held here to following every word, over mixed files.
#include "mixed_data.hpp"

#include "../convert/byte_doubles.hpp"
#include "scan.hpp"
#include "search.hpp"
#include "tracker.hpp"
#include "words.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

constexpr std::size_t ALL = 100000;

// A stretch of one top and two colours across the end of the first block
// that the scan reads, and a palette just after it among the same 64 words.
std::string across_the_block_end(std::size_t shift)
{
    std::mt19937 random(static_cast<unsigned>(shift));
    std::vector<std::uint16_t> dull = mixed::few_colours(random, 20, 2);
    for (std::uint16_t& word : dull) {
        word = static_cast<std::uint16_t>((word & find::LOW_BITS) | 0x3000U);
    }
    return random_bytes(65536 - 60 + shift, 8) + bytes_of(dull) + bytes_of(SIXTEEN) + random_bytes(999, 9);
}

// The mixed files, each also one byte on, so that what is at an even
// offset in one is at an odd in the other, across the blocks' ends.
std::vector<std::string> files()
{
    std::vector<std::string> all;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const std::string bytes = mixed::file(seed, seed % 2 == 0 ? 300000 : 70000);
        all.push_back(bytes);
        all.push_back('\x5a' + bytes);
    }
    all.push_back(random_bytes(200001, 7));
    for (std::size_t shift = 0; shift < 24; shift += 3) {
        all.push_back(across_the_block_end(shift));
    }
    return all;
}

// The scan with every word handed to its alignment's tracker.
std::vector<find::colour_range> every_word_scan(const std::string& file)
{
    find::best_ranges kept(ALL, find::ranks_before);
    std::array<find::run_tracker, 2> alignments = {find::run_tracker(kept), find::run_tracker(kept)};
    doubles::failing_source source(file);
    EXPECT_TRUE(find::each_word(source, [&](std::uint64_t offset, std::uint16_t word) {
                    alignments[offset & 1U].add(offset, word);
                }).done());
    for (find::run_tracker& tracker : alignments) {
        tracker.finish();
    }
    return kept.take();
}

// Asked for fewer, the scan hands on only stretches with colours enough to
// beat the worst it keeps: it must still list the best of all.
TEST(Filter, ScanListsWhatFollowingEveryWordLists)
{
    std::size_t listed = 0;
    for (const std::string& file : files()) {
        const std::vector<find::colour_range> every = every_word_scan(file);
        for (const std::size_t most : {ALL, std::size_t{20}, std::size_t{3}}) {
            doubles::failing_source source(file);
            std::vector<find::colour_range> best;
            ASSERT_TRUE(find::scan_for_colours(source, most, best).done());
            const std::vector<find::colour_range> expected(
                every.begin(), every.begin() + static_cast<std::ptrdiff_t>(std::min(most, every.size())));
            ASSERT_EQ(best.size(), expected.size()) << file.size() << " most " << most;
            listed += most == ALL ? best.size() : 0;
            for (std::size_t i = 0; i < best.size(); ++i) {
                EXPECT_EQ(std::tie(best[i].offset, best[i].count, best[i].score),
                          std::tie(expected[i].offset, expected[i].count, expected[i].score))
                    << file.size() << " most " << most << " line " << i;
                // Past its count, a preview holds what the tracker last left there.
                const auto shown =
                    static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(best[i].count, find::PREVIEW_WORDS));
                EXPECT_TRUE(std::equal(best[i].preview.begin(), best[i].preview.begin() + shown,
                                       expected[i].preview.begin()));
            }
        }
    }
    EXPECT_GT(listed, 1000U); // the mixed files hold many ranges
}

// Every place where entries follow one another, as long as it goes on on
// both sides, found by looking at each word and entry.
std::vector<find::palette_match> every_chain(const std::string& file,
                                             const std::vector<std::uint16_t>& palette)
{
    std::vector<find::palette_match> chains;
    const std::size_t fewest = std::min(find::FEWEST_ENTRIES, palette.size());
    const auto matches = [&](std::size_t at, std::size_t entry) {
        return find::colour_key(word_at(file, at)) == find::colour_key(palette[entry]);
    };
    for (std::size_t at = 0; at + 1 < file.size(); ++at) {
        for (std::size_t entry = 0; entry < palette.size(); ++entry) {
            if (!matches(at, entry) || (at >= 2 && entry >= 1 && matches(at - 2, entry - 1))) {
                continue;
            }
            std::size_t count = 1;
            while (at + 2 * count + 1 < file.size() && entry + count < palette.size() &&
                   matches(at + 2 * count, entry + count)) {
                ++count;
            }
            if (count >= fewest) {
                chains.push_back({at, count, entry});
            }
        }
    }
    std::sort(chains.begin(), chains.end(), [](const find::palette_match& a, const find::palette_match& b) {
        return std::make_tuple(b.count, a.offset, a.first_entry) <
               std::make_tuple(a.count, b.offset, b.first_entry);
    });
    return chains;
}

TEST(Filter, InOrderListsEveryPlaceThatEachWordAndEntryShow)
{
    std::mt19937 random(11);
    for (const std::string& file : files()) {
        for (const std::size_t size : {1U, 3U, 16U, 48U}) {
            // A palette from the file itself, so that it is found there.
            const std::size_t from = random() % (file.size() - 2 * size) & ~std::size_t{1};
            std::vector<std::uint16_t> palette;
            for (std::size_t i = 0; i < size; ++i) {
                palette.push_back(word_at(file, from + 2 * i));
            }
            doubles::failing_source source(file);
            std::vector<find::palette_match> best;
            ASSERT_TRUE(find::search_in_order(source, palette, ALL, best).done());
            const std::vector<find::palette_match> expected = every_chain(file, palette);
            ASSERT_EQ(best.size(), expected.size()) << file.size() << " " << size;
            for (std::size_t i = 0; i < best.size(); ++i) {
                EXPECT_EQ(std::tie(best[i].offset, best[i].count, best[i].first_entry),
                          std::tie(expected[i].offset, expected[i].count, expected[i].first_entry));
            }
        }
    }
}

// Every run of FEWEST_IN_SET or more words in the set, found word by word.
std::vector<find::set_match> every_run(const std::string& file, const find::colour_set& colours)
{
    std::vector<find::set_match> runs;
    for (std::size_t first = 0; first < 2; ++first) {
        find::set_match run;
        find::colour_set met;
        const auto end_run = [&] {
            if (run.count >= find::FEWEST_IN_SET) {
                runs.push_back(run);
            }
            run = {};
            met.reset();
        };
        for (std::size_t at = first; at + 1 < file.size(); at += 2) {
            const std::uint16_t key = find::colour_key(word_at(file, at));
            if (!colours.test(key)) {
                end_run();
                continue;
            }
            run.offset = run.count == 0 ? at : run.offset;
            ++run.count;
            run.colours += met.test(key) ? 0U : 1U;
            met.set(key);
        }
        end_run();
    }
    std::sort(runs.begin(), runs.end(), [](const find::set_match& a, const find::set_match& b) {
        return std::make_tuple(b.colours, b.count, a.offset) < std::make_tuple(a.colours, a.count, b.offset);
    });
    return runs;
}

TEST(Filter, ColourSetListsEveryRunThatEachWordShows)
{
    std::mt19937 random(12);
    for (const std::string& file : files()) {
        for (const std::size_t size : {1U, 8U, 40U, 300U}) {
            find::colour_set colours;
            for (std::size_t i = 0; i < size; ++i) {
                colours.set(find::colour_key(word_at(file, random() % (file.size() - 1))));
            }
            doubles::failing_source source(file);
            std::vector<find::set_match> best;
            ASSERT_TRUE(find::search_colour_set(source, colours, ALL, best).done());
            const std::vector<find::set_match> expected = every_run(file, colours);
            ASSERT_EQ(best.size(), expected.size()) << file.size() << " " << size;
            for (std::size_t i = 0; i < best.size(); ++i) {
                EXPECT_EQ(std::tie(best[i].offset, best[i].count, best[i].colours),
                          std::tie(expected[i].offset, expected[i].count, expected[i].colours));
            }
        }
    }
}

} // namespace
