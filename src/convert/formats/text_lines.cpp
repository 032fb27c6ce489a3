#include "text_lines.hpp"

#include "line_ends.hpp"
#include "text.hpp"

#include <algorithm>
#include <cstring>

namespace formats {

text_lines::text_lines(byte_source& input, std::size_t longest)
    : in_(input), longest_(longest), capacity_(2 * longest), buffer_(capacity_ + LOOK_PAST)
{
}

// Moves what is left of the last line to the front, and fills the rest.
result text_lines::fill()
{
    const std::size_t kept = end_ - start_;
    std::memmove(buffer_.data(), buffer_.data() + start_, kept);
    start_ = 0;
    end_ = kept;
    const std::size_t wanted = capacity_ - kept;
    std::size_t got = 0;
    result read = in_.read(reinterpret_cast<std::uint8_t*>(buffer_.data() + kept), wanted, got);
    end_ += got;
    at_end_ = got < wanted;
    if (!started_) {
        started_ = true;
        if (text::starts_with(std::string_view(buffer_.data(), end_), text::UTF8_BYTE_ORDER_MARK)) {
            start_ = text::UTF8_BYTE_ORDER_MARK.size();
        }
    }
    return read;
}

// Where the line at start_ ends, its end searched for from `scanned` bytes
// in: the offset of its LF, CR LF or lone CR, `length` being the end's; npos
// where that is not buffered, a CR last in the buffer included while more
// may follow it.
std::size_t text_lines::line_end(std::size_t scanned, std::size_t& length) const
{
    const char* const end = buffer_.data() + end_;
    const char* stop = find_line_end(buffer_.data() + start_ + scanned, end);
    if (stop == nullptr || (*stop == '\r' && stop + 1 == end && !at_end_)) {
        return std::string_view::npos;
    }
    length = *stop == '\r' && stop + 1 != end && stop[1] == '\n' ? 2 : 1;
    return static_cast<std::size_t>(stop - buffer_.data());
}

result text_lines::next(std::string_view& line, bool& more)
{
    more = true;
    std::size_t length = 0;
    std::size_t stop = line_end(0, length);
    while (stop == std::string_view::npos && !at_end_) {
        if (end_ - start_ > longest_ + 1) {
            break; // too long, whether a CR ends it or not
        }
        // Searched again from the last byte, which may be a CR.
        const std::size_t scanned = end_ - start_ - std::min<std::size_t>(end_ - start_, 1);
        if (result filled = fill(); !filled.done()) {
            return filled;
        }
        stop = line_end(scanned, length);
    }
    if (stop == std::string_view::npos) {
        if (start_ == end_) {
            more = false;
            return {};
        }
        stop = end_;
        length = 0;
    }
    if (stop - start_ > longest_) {
        return not_a_palette(number_ + 1, "longer than " + std::to_string(longest_) + " bytes");
    }
    line = std::string_view(buffer_.data() + start_, stop - start_);
    start_ = stop + length;
    ++number_;
    return {};
}

void text_lines::take(entry_lines_rule rule, char* words, std::size_t most, std::size_t& count)
{
    start_ += rule(std::string_view(buffer_.data() + start_, end_ - start_), longest_, words, most, count);
    number_ += count;
}

} // namespace formats
