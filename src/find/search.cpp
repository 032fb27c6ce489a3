#include "search.hpp"

#include "best.hpp"
#include "words.hpp"

#include <algorithm>
#include <array>

namespace find {

namespace {

bool longer_match(const palette_match& first, const palette_match& second)
{
    if (first.count != second.count) {
        return first.count > second.count;
    }
    return first.offset != second.offset ? first.offset < second.offset
                                         : first.first_entry < second.first_entry;
}

using best_matches = best_of<palette_match, bool (*)(const palette_match&, const palette_match&)>;

// The palette's entries by colour, for the chains that start at a word.
struct palette_index {
    explicit palette_index(const std::vector<std::uint16_t>& palette) : entries(palette.size())
    {
        for (std::size_t entry = 0; entry < palette.size(); ++entry) {
            entries[entry] = colour_key(palette[entry]);
            with_key[entries[entry]].push_back(entry);
        }
    }
    std::vector<std::uint16_t> entries;
    std::array<std::vector<std::size_t>, COLOUR_KEYS> with_key;
};

// The matches of one alignment that are still going on.
class chain_follower {
public:
    chain_follower(const palette_index& index, std::size_t fewest, best_matches& best)
        : index_(index), fewest_(fewest), best_(best), reached_(index.entries.size(), 0)
    {
    }

    void add(std::uint64_t offset, std::uint16_t word)
    {
        const std::uint16_t key = colour_key(word);
        ++step_;
        std::size_t kept = 0;
        for (palette_match& chain : chains_) {
            // Below the palette's size, which is a size_t, where it is looked at.
            const std::uint64_t after = chain.first_entry + chain.count;
            const auto next = static_cast<std::size_t>(after);
            if (after < index_.entries.size() && index_.entries[next] == key) {
                ++chain.count;
                reached_[next] = step_;
                chains_[kept++] = chain;
            } else {
                end(chain);
            }
        }
        chains_.resize(kept);
        // A chain that one going on has reached would be part of it.
        for (const std::size_t entry : index_.with_key[key]) {
            if (reached_[entry] != step_) {
                chains_.push_back({offset, 1, entry});
            }
        }
    }

    [[nodiscard]] bool idle() const { return chains_.empty(); }

    void finish()
    {
        for (const palette_match& chain : chains_) {
            end(chain);
        }
        chains_.clear();
    }

private:
    void end(const palette_match& chain)
    {
        if (chain.count >= fewest_) {
            best_.offer(chain);
        }
    }

    const palette_index& index_;
    std::size_t fewest_;
    best_matches& best_;
    std::vector<palette_match> chains_;
    std::vector<std::uint64_t> reached_; // the step at which each entry was last reached
    std::uint64_t step_ = 0;
};

bool better_run(const set_match& first, const set_match& second)
{
    if (first.colours != second.colours) {
        return first.colours > second.colours;
    }
    return first.count != second.count ? first.count > second.count : first.offset < second.offset;
}

using best_runs = best_of<set_match, bool (*)(const set_match&, const set_match&)>;

// The run of words in the set at one alignment.
class set_follower {
public:
    set_follower(const colour_set& colours, best_runs& best) : colours_(colours), best_(best) {}

    void add(std::uint64_t offset, std::uint16_t word)
    {
        const std::uint16_t key = colour_key(word);
        if (!colours_.test(key)) {
            finish();
            return;
        }
        if (run_.count == 0) {
            run_ = {offset, 0, 0};
            met_.reset();
        }
        ++run_.count;
        if (!met_.test(key)) {
            met_.set(key);
            ++run_.colours;
        }
    }

    [[nodiscard]] bool idle() const { return run_.count == 0; }

    void finish()
    {
        if (run_.count >= FEWEST_IN_SET) {
            best_.offer(run_);
        }
        run_.count = 0;
    }

private:
    const colour_set& colours_;
    best_runs& best_;
    set_match run_;
    colour_set met_;
};

// Whether each word of a block has a colour that is looked for, a byte
// each, with none past the block's end.
class wanted_words {
public:
    explicit wanted_words(const colour_set& wanted)
    {
        for (std::size_t low = 0; low < by_low_bits_.size(); ++low) {
            by_low_bits_[low] = wanted.test(colour_key(static_cast<std::uint16_t>(low))) ? 1 : 0;
        }
    }

    // Marks the words that start at bytes[0] to bytes[held - 2], and room
    // for windows of `window` words to look past them.
    void mark(const std::uint8_t* bytes, std::size_t held, std::size_t window)
    {
        marks_.assign(held + 2 * window, 0);
        for (std::size_t i = 0; i + 1 < held; ++i) {
            marks_[i] = by_low_bits_[word_of(bytes[i], bytes[i + 1]) & 0xFFFU];
        }
    }

    // Whether `window` words in a row of one alignment, all wanted, start
    // at a byte from `first` to `end`.
    [[nodiscard]] bool window_starts(std::size_t first, std::size_t end, std::size_t window) const
    {
        for (std::size_t i = first; i < end; ++i) {
            unsigned all = 1;
            for (std::size_t k = 0; k < window && all != 0; ++k) {
                all &= marks_[i + 2 * k];
            }
            if (all != 0) {
                return true;
            }
        }
        return false;
    }

private:
    std::array<std::uint8_t, 1U << 12U> by_low_bits_{};
    std::vector<std::uint8_t> marks_;
};

// Hands each follower the words of its alignment, where a match of at
// least `window` words may be: in a chunk where no such run of wanted
// words starts, a follower takes only the words that end what it follows,
// since any match that starts there is too short.
template <typename Follower>
result follow_both(byte_source& file, const colour_set& wanted, std::size_t window,
                   std::array<Follower, 2>& alignments)
{
    constexpr std::size_t CHUNK = 64;
    wanted_words marks(wanted);
    const std::size_t ahead = 2 * window;
    const auto visit = [&](const std::uint8_t* bytes, std::size_t starts, std::size_t held,
                           std::uint64_t offset) {
        marks.mark(bytes, held, window);
        for (std::size_t chunk = 0; chunk < starts; chunk += CHUNK) {
            const std::size_t end = std::min(starts, chunk + CHUNK);
            const bool may_match = marks.window_starts(chunk, end, window);
            for (std::size_t first = chunk; first < chunk + 2 && first < end; ++first) {
                Follower& follower = alignments[(offset + first) & 1U];
                for (std::size_t i = first; i < end && (may_match || !follower.idle()); i += 2) {
                    follower.add(offset + i, word_of(bytes[i], bytes[i + 1]));
                }
            }
        }
    };
    const result read = each_block(file, ahead, visit);
    for (Follower& follower : alignments) {
        follower.finish();
    }
    return read;
}

} // namespace

result search_in_order(byte_source& file, const std::vector<std::uint16_t>& palette, std::size_t most,
                       std::vector<palette_match>& best)
{
    const palette_index index(palette);
    const std::size_t fewest = std::min(FEWEST_ENTRIES, palette.size());
    best_matches kept(palette.empty() ? 0 : most, longer_match);
    std::array<chain_follower, 2> alignments = {chain_follower(index, fewest, kept),
                                                chain_follower(index, fewest, kept)};
    colour_set wanted;
    for (const std::uint16_t entry : index.entries) {
        wanted.set(entry);
    }
    const result read = follow_both(file, wanted, fewest, alignments);
    best = kept.take();
    return read;
}

result search_colour_set(byte_source& file, const colour_set& colours, std::size_t most,
                         std::vector<set_match>& best)
{
    best_runs kept(most, better_run);
    std::array<set_follower, 2> alignments = {set_follower(colours, kept), set_follower(colours, kept)};
    const result read = follow_both(file, colours, FEWEST_IN_SET, alignments);
    best = kept.take();
    return read;
}

} // namespace find
