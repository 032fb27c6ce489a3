// The best few of many candidates, kept in memory that grows with how many
// are asked for, never with how many are offered.
#ifndef PALCONV_FIND_BEST_HPP
#define PALCONV_FIND_BEST_HPP

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace find {

// Keeps the `most` best of what is offered, `better(a, b)` being true where
// a ranks before b; it must rank no two candidates alike, so that which are
// kept does not hang on the order they came in.
template <typename Candidate, typename Better> class best_of {
public:
    best_of(std::size_t most, Better better) : most_(most), better_(better) {}

    void offer(const Candidate& candidate)
    {
        if (most_ == 0) {
            return;
        }
        if (kept_.size() < most_) {
            kept_.push_back(candidate);
            std::push_heap(kept_.begin(), kept_.end(), better_);
        } else if (better_(candidate, kept_.front())) {
            std::pop_heap(kept_.begin(), kept_.end(), better_);
            kept_.back() = candidate;
            std::push_heap(kept_.begin(), kept_.end(), better_);
        }
    }

    // The worst kept, once as many are kept as asked for: whatever does not
    // rank before it is never kept. Null until then.
    [[nodiscard]] const Candidate* worst_kept() const
    {
        return most_ != 0 && kept_.size() == most_ ? &kept_.front() : nullptr;
    }

    // What was kept, best first; the holder is empty after.
    std::vector<Candidate> take()
    {
        std::sort_heap(kept_.begin(), kept_.end(), better_);
        return std::move(kept_);
    }

private:
    std::size_t most_;
    Better better_;
    // A heap whose front is the worst kept.
    std::vector<Candidate> kept_;
};

} // namespace find

#endif
