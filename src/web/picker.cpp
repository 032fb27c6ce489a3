/*
 * Walks a grid of 8 by 8 squares, four across and two down, with one blue level to a square,
 * appending 512 words row by row.
 */
#include "picker.hpp"

#include "conversion.hpp"

namespace web {

std::string picker_words()
{
    constexpr unsigned LEVELS = 8;
    constexpr unsigned SQUARES_ACROSS = 4;
    std::string words;
    for (unsigned row = 0; row < LEVELS * LEVELS / SQUARES_ACROSS; ++row) {
        for (unsigned column = 0; column < LEVELS * SQUARES_ACROSS; ++column) {
            // Row 9, column 17 gives blue 1 * 4 + 2 = 6, so codes 2, 2 and 12.
            const unsigned blue = row / LEVELS * SQUARES_ACROSS + column / LEVELS;
            put_little_endian<WORD_SIZE>(
                words, word_of_codes(2U * (column % LEVELS), 2U * (row % LEVELS), 2U * blue));
        }
    }
    return words;
}

} // namespace web
