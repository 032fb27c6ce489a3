// The one reading loop of the text palettes: the header read by the
// format's own rule, and then each line skipped or read as an entry. Where
// the format has a fast reading, its rule takes the whole lines buffered,
// and the loop reads the general way the line where it stops.
#include "entry_lines.hpp"
#include "text_format.hpp"
#include "text_lines.hpp"

#include <algorithm>

namespace formats {

namespace {

class text_reader {
public:
    text_reader(const text_format& format, const read_request& request, text_reading how)
        : format_(format), lines_(request.input, how.longest_line),
          words_(request.words, format.most_entries != 0), how_(how)
    {
        header_.over = format.read_header == nullptr;
    }

    result run();

private:
    result take_fast_lines();
    result take_line(std::string_view line);
    result finish();

    const text_format& format_;
    text_lines lines_;
    word_output words_;
    text_reading how_;
    std::size_t entries_ = 0;
    header_state header_;
    palette_entry levels_{};
};

std::string count_says(std::size_t count)
{
    return "the count says " + std::to_string(count) + " but ";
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
        lines_.take(format_.fast, room, most, count);
        if (count != 0) {
            levels_ = levels_of_word(room + WORD_SIZE * (count - 1));
        }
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
        if (result read = format_.read_header(line, lines_.number(), header_);
            !read.done() || !header_.in_body) {
            return read;
        }
    }
    if (header_.count && entries_ == *header_.count) {
        return trim(line).empty()
                   ? result{}
                   : not_a_palette(lines_.number(), count_says(*header_.count) + "more entries follow");
    }
    if (format_.skips != nullptr && format_.skips(line)) {
        return {};
    }
    if (!format_.parse(line, levels_)) {
        return not_a_palette(lines_.number(), format_.expected);
    }
    ++entries_;
    return words_.add(levels_[0], levels_[1], levels_[2]);
}

result text_reader::finish()
{
    if (!header_.over) {
        if (result read = format_.read_header(std::nullopt, lines_.number() + 1, header_); !read.done()) {
            return read;
        }
    }
    if (header_.count && entries_ < *header_.count) {
        return not_a_palette(lines_.number() + 1,
                             count_says(*header_.count) + std::to_string(entries_) + " entries follow");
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
        if (result read = lines_.next(line, more); !read.done()) {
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
