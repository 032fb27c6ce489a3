// The lines of a text palette, split in one buffer that this alone owns:
// given one at a time, the general way, or run through a fast reading's
// rule where it has the lines buffered, so that nothing else reaches into
// the buffer.
#ifndef PALCONV_CONVERT_FORMATS_TEXT_LINES_HPP
#define PALCONV_CONVERT_FORMATS_TEXT_LINES_HPP

#include "text_format.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

namespace formats {

class text_lines {
public:
    // Lines of at most `longest` bytes before their end, LF, CR LF or a
    // lone CR; a UTF-8 byte-order mark before the first is dropped.
    text_lines(byte_source& input, std::size_t longest);

    // The next line in `line`, valid until the next call, with `more` false
    // at the end of the input. A longer line is refused, with its number,
    // not cut: what follows its first part would be read as lines of their
    // own.
    result next(std::string_view& line, bool& more);

    // Takes the whole lines buffered that `rule` takes, at most `most` of
    // them, each one's word put into `words`, and sets `count` to how many.
    void take(entry_lines_rule rule, char* words, std::size_t most, std::size_t& count);

    // The number of the last line given or taken, from 1.
    [[nodiscard]] std::size_t number() const { return number_; }

private:
    result fill();
    [[nodiscard]] std::size_t line_end(std::size_t scanned, std::size_t& length) const;

    byte_source& in_;
    std::size_t longest_;
    // Twice the longest line, so that a line kept from the last fill
    // leaves room for at least as much again.
    std::size_t capacity_;
    std::vector<char> buffer_;
    std::size_t start_ = 0; // of the next line
    std::size_t end_ = 0;   // of what is buffered
    bool at_end_ = false;
    bool started_ = false;
    std::size_t number_ = 0;
};

} // namespace formats

#endif
