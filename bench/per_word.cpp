// The straightforward conversion: two-byte reads and byte-by-byte writes
// through the buffered streams, one colour word at a time.
#include "conversion.hpp"

#include <fstream>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    std::ofstream output(argv[2], std::ios::binary);
    if (!input || !output) {
        return 1;
    }
    std::size_t entries = 0;
    char word[WORD_SIZE] = {};
    // A lone last byte makes the read fail but leaves gcount() at 1, so the body still runs for
    // it; at a plain end gcount() is 0 and the loop stops.
    while (input.read(word, WORD_SIZE) || input.gcount() > 0) {
        const auto low = static_cast<unsigned char>(word[0]);
        // After a one-byte read, word[1] still holds the previous word's high byte, so zero stands
        // in for it.
        const auto high = input.gcount() > 1 ? static_cast<unsigned char>(word[1]) : 0U;
        for (const std::uint8_t level : decode_colour_word(static_cast<std::uint16_t>(high << 8 | low))) {
            output.put(static_cast<char>(level));
        }
        ++entries;
    }
    for (; entries < PALETTE_ENTRY_COUNT; ++entries) {
        for (std::size_t i = 0; i < PAD_ENTRY_SIZE; ++i) {
            output.put('\0');
        }
    }
    output.close();
    // Closing flushes the buffer, so a late write fault shows here.
    return output ? 0 : 1;
}
