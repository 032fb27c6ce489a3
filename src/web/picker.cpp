/*
 * Walks the swatches in the order shown, 16 rows of 32, and works out each colour word from its
 * position alone.
 */
#include "picker.hpp"

namespace web {

std::string picker_words()
{
    constexpr unsigned LEVELS = 8;
    constexpr unsigned SQUARES_ACROSS = 4;
    std::string words;
    for (unsigned row = 0; row < LEVELS * LEVELS / SQUARES_ACROSS; ++row) {
        for (unsigned column = 0; column < LEVELS * SQUARES_ACROSS; ++column) {
            const unsigned blue = row / LEVELS * SQUARES_ACROSS + column / LEVELS;
            // Row 9, column 17 lies in square 4 + 2 = 6 and gives 0x0C22.
            const unsigned word = 2U * (column % LEVELS) | 2U * (row % LEVELS) << 4U | 2U * blue << 8U;
            words.push_back(static_cast<char>(word & 0xFFU));
            words.push_back(static_cast<char>(word >> 8U));
        }
    }
    return words;
}

} // namespace web
