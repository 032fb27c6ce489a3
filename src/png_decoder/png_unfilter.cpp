// PNG's five filters undone: each byte of a row was stored as its
// difference from a prediction made from the bytes to its left (a whole
// pixel back), above it, and above-left.
#include "png_rows.hpp"

#include <cstdlib>

namespace formats::png {

namespace {

enum filter : std::uint8_t { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

// Of left, above and above-left, the one nearest left + above - above-left,
// ties going in that order.
std::uint8_t paeth_predictor(int left, int above, int above_left)
{
    const int estimate = left + above - above_left;
    const int to_left = std::abs(estimate - left);
    const int to_above = std::abs(estimate - above);
    const int to_above_left = std::abs(estimate - above_left);
    if (to_left <= to_above && to_left <= to_above_left) {
        return static_cast<std::uint8_t>(left);
    }
    return static_cast<std::uint8_t>(to_above <= to_above_left ? above : above_left);
}

} // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the row's size, then its pixels', as a row has them
bool unfilter(std::uint8_t type, std::uint8_t* row, const std::uint8_t* above, std::size_t size,
              std::size_t pixel_bytes)
{
    const auto add = [](std::uint8_t stored, unsigned prediction) {
        return static_cast<std::uint8_t>((stored + prediction) & 0xFFU);
    };
    switch (type) {
    case none:
        return true;
    case sub:
        for (std::size_t i = pixel_bytes; i < size; ++i) {
            row[i] = add(row[i], row[i - pixel_bytes]);
        }
        return true;
    case up:
        for (std::size_t i = 0; i < size; ++i) {
            row[i] = add(row[i], above[i]);
        }
        return true;
    case average:
        for (std::size_t i = 0; i < size; ++i) {
            const unsigned left = i >= pixel_bytes ? row[i - pixel_bytes] : 0U;
            row[i] = add(row[i], (left + above[i]) / 2);
        }
        return true;
    case paeth:
        for (std::size_t i = 0; i < size; ++i) {
            const int left = i >= pixel_bytes ? row[i - pixel_bytes] : 0;
            const int above_left = i >= pixel_bytes ? above[i - pixel_bytes] : 0;
            row[i] = add(row[i], paeth_predictor(left, above[i], above_left));
        }
        return true;
    default:
        return false;
    }
}

} // namespace formats::png
