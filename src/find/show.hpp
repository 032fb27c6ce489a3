// Words as palfind shows them: each as four hex digits by its value, high
// byte first (bytes 21 03 show 0321), and on a terminal on its own colour,
// in 24-bit colour, with black or white digits, whichever stands out more.
#ifndef PALCONV_FIND_SHOW_HPP
#define PALCONV_FIND_SHOW_HPP

#include "bytes.hpp"
#include "result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace find {

constexpr std::size_t WORDS_A_ROW = 16;

// "0x" and the offset in lower-case hex, at least 8 digits.
void append_offset(std::string& text, std::uint64_t offset);

// The word's four digits; in colour, between the escapes that draw it on
// its colour and end that.
void append_word(std::string& text, std::uint16_t word, bool colour);

// Whether black digits stand out more than white on the colour of `word`,
// by the contrast of their luminances.
bool black_digits_on(std::uint16_t word);

// Writes the words of `file` from byte `offset`, `count` of them or to its
// end, one row of WORDS_A_ROW a line: the row's offset, then its words, a
// space before each. A lone last byte shows as its two digits. Reads no
// further than it shows. `shown` tells whether a word was. Returns done,
// the read fault or the write fault.
result show_words(byte_source& file, std::uint64_t offset, std::optional<std::uint64_t> count, bool colour,
                  byte_sink& out, bool& shown);

} // namespace find

#endif
