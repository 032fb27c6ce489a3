/*
 * Finds the best ranges in one pass: the filter hands both trackers their words, and both offer
 * runs to one shared list, whose ranking also guides the filter. Finishing the trackers must
 * precede taking the list.
 */
#include "scan.hpp"

#include "filter.hpp"
#include "tracker.hpp"
#include "words.hpp"

namespace find {

result scan_for_colours(byte_source& file, std::size_t most, std::vector<colour_range>& best)
{
    best_ranges kept(most, ranks_before);
    std::array<run_tracker, 2> alignments = {run_tracker(kept), run_tracker(kept)};
    block_filter filter(kept);
    result read = each_block(file, block_filter::AHEAD,
                             [&](const word_block& block) { filter.feed(block, alignments); });
    for (run_tracker& tracker : alignments) {
        tracker.finish();
    }
    best = kept.take();
    return read;
}

} // namespace find
