// The one reading loop of the text palettes. The lines are split in one
// buffer that the loop owns; the header is read by the format's own rule,
// and then each line is skipped or read as an entry. Where the format has
// a fast reading, the loop hands it the whole lines buffered, and reads the
// general way the line where it stops.
#include "entry_lines.hpp"
#include "text_format.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace formats {

namespace {

class text_reader {
public:
    text_reader(const text_format& format, const read_request& request, text_reading how)
        : format_(format), in_(request.input), words_(request.words, format.most_entries != 0), how_(how),
          capacity_(2 * how.longest_line), buffer_(capacity_ + LOOK_PAST)
    {
        header_.over = format.read_header == nullptr;
    }

    result run();

private:
    result fill();
    [[nodiscard]] std::size_t line_end(std::size_t scanned, std::size_t& length) const;
    result next_line(std::string_view& line, bool& more);
    result take_fast_lines();
    result take_line(std::string_view line);
    result finish();
    [[nodiscard]] std::string mismatch() const
    {
        return "the count says " + std::to_string(*header_.count) + " but ";
    }

    const text_format& format_;
    byte_source& in_;
    word_output words_;
    text_reading how_;
    // Twice the longest line, so that a line kept from the last fill
    // leaves room for at least as much again.
    std::size_t capacity_;
    std::vector<char> buffer_;
    std::size_t start_ = 0; // of the next line
    std::size_t end_ = 0;   // of what is buffered
    bool at_end_ = false;
    bool started_ = false;
    std::size_t number_ = 0; // of the last line given
    std::size_t entries_ = 0;
    header_state header_;
    palette_entry levels_{};
};

// Moves what is left of the last line to the front, and fills the rest.
result text_reader::fill()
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
        if (std::string_view(buffer_.data(), end_).substr(0, 3) == "\xEF\xBB\xBF") {
            start_ = 3;
        }
    }
    return read;
}

// Where the line at start_ ends, its end searched for from `scanned` bytes
// in: the offset of its LF, CR LF or lone CR, `length` being the end's; npos
// where that is not buffered, a CR last in the buffer included while more
// may follow it.
std::size_t text_reader::line_end(std::size_t scanned, std::size_t& length) const
{
    const char* const end = buffer_.data() + end_;
    const char* stop = find_line_end(buffer_.data() + start_ + scanned, end);
    if (stop == nullptr || (*stop == '\r' && stop + 1 == end && !at_end_)) {
        return std::string_view::npos;
    }
    length = *stop == '\r' && stop + 1 != end && stop[1] == '\n' ? 2 : 1;
    return static_cast<std::size_t>(stop - buffer_.data());
}

// A line longer than the longest read whole is refused, not cut: what
// follows its first part would be read as lines of their own.
result text_reader::next_line(std::string_view& line, bool& more)
{
    more = true;
    std::size_t length = 0;
    std::size_t stop = line_end(0, length);
    while (stop == std::string_view::npos && !at_end_) {
        if (end_ - start_ > how_.longest_line + 1) {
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
    if (stop - start_ > how_.longest_line) {
        return not_a_palette(number_ + 1, "longer than " + std::to_string(how_.longest_line) + " bytes");
    }
    line = std::string_view(buffer_.data() + start_, stop - start_);
    start_ = stop + length;
    ++number_;
    return {};
}

// Hands the fast reading the lines buffered, a block's room at a time,
// until it stops short of a line.
result text_reader::take_fast_lines()
{
    for (;;) {
        std::size_t most = words_.room();
        if (header_.count) {
            most = std::min(most, *header_.count - entries_);
        }
        char* room = words_.end();
        std::size_t count = 0;
        const std::string_view ahead(buffer_.data() + start_, end_ - start_);
        start_ += format_.fast(ahead, how_.longest_line, room, most, count);
        if (count != 0) {
            levels_ = levels_of_word(room + WORD_SIZE * (count - 1));
        }
        number_ += count;
        entries_ += count;
        if (result written = words_.added(count); !written.done() || count < most || most == 0) {
            return written;
        }
    }
}

result text_reader::take_line(std::string_view line)
{
    if (!header_.over) {
        header_.in_body = false;
        if (result read = format_.read_header(line, number_, header_); !read.done() || !header_.in_body) {
            return read;
        }
    }
    if (header_.count && entries_ == *header_.count) {
        return trim(line).empty() ? result{} : not_a_palette(number_, mismatch() + "more entries follow");
    }
    if (format_.skips != nullptr && format_.skips(line)) {
        return {};
    }
    if (!format_.parse(line, levels_)) {
        return not_a_palette(number_, format_.expected);
    }
    ++entries_;
    return words_.add(levels_[0], levels_[1], levels_[2]);
}

result text_reader::finish()
{
    if (!header_.over) {
        if (result read = format_.read_header(std::nullopt, number_ + 1, header_); !read.done()) {
            return read;
        }
    }
    if (header_.count && entries_ < *header_.count) {
        return not_a_palette(number_ + 1, mismatch() + std::to_string(entries_) + " entries follow");
    }
    return words_.finish();
}

result text_reader::run()
{
    for (;;) {
        if (how_.fast && format_.fast != nullptr && header_.over) {
            if (result taken = take_fast_lines(); !taken.done()) {
                return taken;
            }
        }
        std::string_view line;
        bool more = false;
        if (result read = next_line(line, more); !read.done()) {
            return read;
        }
        if (!more) {
            return finish();
        }
        if (result taken = take_line(line); !taken.done()) {
            return taken;
        }
    }
}

} // namespace

result read_text(const text_format& format, const read_request& request, text_reading how)
{
    return text_reader(format, request, how).run();
}

} // namespace formats
