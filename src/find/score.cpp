// The score of a range, from what was counted over its words.
#include "scan.hpp"

#include <algorithm>
#include <bitset>
#include <cmath>

namespace find {

namespace {

double fraction(std::uint64_t part, std::uint64_t whole)
{
    return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

} // namespace

std::uint32_t range_score(const run_features& run)
{
    const std::uint64_t steps = run.words - 1;
    const double numbers = fraction(std::max(run.curved, run.smooth), steps); // a table of numbers
    unsigned fields_used = 0;
    for (unsigned field = 0; field < 3; ++field) {
        fields_used += std::bitset<8>(run.levels >> (8 * field) & 0xFFU).count() >= 3 ? 1U : 0U;
    }
    const double distinct = fraction(run.colours, run.words);
    double weight = distinct * distinct; // few repeats
    weight *= run.top_clear ? 1.0 : 0.6;
    weight *= 1.0 - numbers;
    // All three fields take many levels; the longer a range that leaves
    // one out, the less it is like colours.
    if (fields_used < 3) {
        weight *= (1.0 + fields_used) / 4.0 * std::min(1.0, 16.0 / static_cast<double>(run.words));
    }
    weight *= 0.6 + 0.4 * fraction(run.even, run.words); // even codes, as converters write
    weight *= run.first_black ? 1.0 : 0.85;              // a palette often starts with black
    return static_cast<std::uint32_t>(std::lround(100.0 * run.colours * weight));
}

} // namespace find
