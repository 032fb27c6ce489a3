/*
 * Prints part of a file as rows of hex words. The bytes before the offset are read and dropped
 * through the same buffer that later holds the words. Each block's rows are then gathered in one
 * string and written out before the next block is read, so memory does not grow with the file. A
 * read shorter than asked for counts as the end of the file.
 */
#include "show.hpp"

#include "conversion.hpp"
#include "text.hpp"
#include "words.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace find {

namespace {

using text::append_hex;

// The luminance of each level, in ten-thousandths: the sRGB value made linear.
constexpr std::array<std::uint32_t, 16> LINEAR = {0,    0,    144,  144,  685,  685,  1441,  1441,
                                                  2961, 2961, 5089, 5089, 7305, 7305, 10000, 10000};

void append_number(std::string& text, unsigned value)
{
    text += std::to_string(value);
}

result write_text(byte_sink& out, std::string& text)
{
    result written = out.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    text.clear();
    return written;
}

// Reads and drops the first `count` bytes of `file`; `ended` if it ends first.
result skip(byte_source& file, std::uint64_t count, std::vector<std::uint8_t>& block, bool& ended)
{
    ended = false;
    while (count != 0 && !ended) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, block.size()));
        std::size_t got = 0;
        if (result read = file.read(block.data(), wanted, got); !read.done()) {
            return read;
        }
        // A file that ends exactly at the offset leaves this false; the caller's next read then
        // gets nothing.
        ended = got < wanted;
        count -= got;
    }
    return {};
}

} // namespace

void append_offset(std::string& text, std::uint64_t offset)
{
    unsigned digits = 8;
    // Testing the digits first keeps the shift at 60 or less. 0x123456789 still has a bit above
    // its low 32, so it gets 9 digits.
    while (digits < 16 && offset >> (4 * digits) != 0) {
        ++digits;
    }
    text += "0x";
    append_hex(text, offset, digits);
}

bool black_digits_on(std::uint16_t word)
{
    // Rec. 709 weights, in ten-thousandths; black and white contrast alike
    // at a luminance of 0.1791.
    const std::uint32_t luminance =
        2126 * LINEAR[word & 0xFU] + 7152 * LINEAR[word >> 4U & 0xFU] + 722 * LINEAR[word >> 8U & 0xFU];
    // The weights sum to 10000, so white gives 100000000, which fits 32 bits. Full red alone gives
    // 21260000 and takes black digits; full blue gives 7220000 and takes white.
    return luminance > 17913000;
}

void append_word(std::string& text, std::uint16_t word, bool colour)
{
    if (!colour) {
        append_hex(text, word, 4);
        return;
    }
    const palette_entry entry = decode_colour_word(word);
    text += "\x1b[48;2;";
    append_number(text, entry[0]);
    text += ';';
    append_number(text, entry[1]);
    text += ';';
    append_number(text, entry[2]);
    // Goes on with the escape opened above, so background and digit colour are set by one
    // sequence.
    text += black_digits_on(word) ? ";38;2;0;0;0m" : ";38;2;255;255;255m";
    append_hex(text, word, 4);
    text += "\x1b[0m";
}

result show_words(byte_source& file, std::uint64_t offset, std::optional<std::uint64_t> count, bool colour,
                  byte_sink& out, bool& shown)
{
    shown = false;
    std::vector<std::uint8_t> block(READ_BLOCK);
    bool ended = false;
    // An offset past the end is no fault: the result is done and `shown` stays false.
    if (result skipped = skip(file, offset, block, ended); !skipped.done() || ended) {
        return skipped;
    }
    // Whole rows a block, so that each row starts at its first byte.
    constexpr std::size_t ROW_BYTES = WORDS_A_ROW * WORD_SIZE;
    std::uint64_t left = count ? *count * WORD_SIZE : UINT64_MAX;
    std::string text;
    for (std::uint64_t row = offset; left != 0 && !ended;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        std::size_t got = 0;
        const result read = file.read(block.data(), wanted, got);
        ended = got < wanted;
        left -= got;
        for (std::size_t start = 0; start < got; start += ROW_BYTES, row += ROW_BYTES) {
            append_offset(text, row);
            const std::size_t end = std::min(got, start + ROW_BYTES);
            for (std::size_t i = start; i < end; i += WORD_SIZE) {
                text += ' ';
                // Fails only for the last byte of an odd-sized read, which has no partner to make
                // a word.
                if (i + 1 < end) {
                    append_word(text, word_at(block, i), colour);
                } else {
                    append_hex(text, block[i], 2);
                }
            }
            text += '\n';
        }
        shown = shown || got != 0;
        // Rows read before a read fault are still written, and a write fault is returned ahead of
        // it.
        if (result written = write_text(out, text); !written.done() || !read.done()) {
            return written.done() ? read : written;
        }
    }
    return {};
}

} // namespace find
