// The checks on where the words are and on the palette that goes back
// there, with their messages, and the source that reads the words alone.
#include "patch.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// `number` in decimal with its thousands grouped by commas, as the
// messages give sizes and offsets: 4,096 reads more surely than 4096.
std::string grouped(std::uint64_t number)
{
    std::string digits = std::to_string(number);
    constexpr std::size_t GROUP = 3;
    // Works from the right, so a comma already put in never shifts the places still to come:
    // 1234567 becomes 1234,567 and then 1,234,567. Three digits or fewer get none.
    for (std::size_t at = digits.size(); at > GROUP; at -= GROUP) {
        digits.insert(at - GROUP, 1, ',');
    }
    return digits;
}

// "1 byte", "4,100 bytes".
std::string counted(std::uint64_t number, const char* one, const char* many)
{
    return grouped(number) + " " + (number == 1 ? one : many);
}

result too_short(std::uint64_t size, const word_range& range)
{
    std::string detail = "holds " + counted(size, "byte", "bytes") + "; ";
    if (!range.count) {
        return result::refused(detail + "byte " + grouped(range.offset) + " is past its end");
    }
    // With the offset below 2^63 and the count below 2^62, this sum stays within 64 bits.
    const std::uint64_t end = range.offset + *range.count * WORD_SIZE;
    return result::refused(detail + counted(*range.count, "word", "words") + " from byte " +
                           grouped(range.offset) + (*range.count == 1 ? " needs " : " need ") + grouped(end));
}

// Done, or the refusal of a range that no file holds, told whatever the
// file's size.
result check_bounds(const word_range& range)
{
    if (range.offset > MOST_OFFSET) {
        return result::refused("cannot hold byte " + grouped(range.offset) +
                               ": it is past the end of any file");
    }
    if (range.count && *range.count > MOST_COUNT) {
        return result::refused("cannot hold " + counted(*range.count, "word", "words") +
                               ": they are more than any file holds");
    }
    return {};
}

// Whether `size` bytes hold `range`, but for the last word's high byte
// where `cut` is set.
bool holds(std::uint64_t size, const word_range& range, bool cut)
{
    if (!range.count) {
        return range.offset < size;
    }
    return range.offset <= size && (size - range.offset + (cut ? 1 : 0)) / WORD_SIZE >= *range.count;
}

result check_range(std::optional<std::uint64_t> size, const word_range& range, bool cut)
{
    if (result bounded = check_bounds(range); !bounded.done() || !size) {
        return bounded;
    }
    return holds(*size, range, cut) ? result{} : too_short(*size, range);
}

} // namespace

result check_word_range(std::optional<std::uint64_t> size, const word_range& range)
{
    return check_range(size, range, false);
}

result check_patch_range(std::optional<std::uint64_t> size, const word_range& range)
{
    return check_range(size, range, true);
}

result check_cut_word(std::uint16_t merged, const word_range& range, std::uint64_t size)
{
    if ((merged >> 8U) == 0) {
        return {};
    }
    // Bits 12-15 are the original's, and so 0 past its end: only blue
    // can be set.
    const std::uint64_t last = size - 1;
    return result::refused("gives word " + grouped((last - range.offset) / WORD_SIZE + 1) +
                           " a blue level other than 0, but the file ends at byte " + grouped(last) +
                           ", that word's low byte: blue has no byte to go to");
}

result check_palette_count(bool raw_palette, std::optional<std::uint64_t> count,
                           std::optional<std::uint64_t> palette_words)
{
    if (raw_palette && !count) {
        return result::refused("is a raw palette, padded to " + std::to_string(PALETTE_ENTRY_COUNT) +
                               " entries: --count must say how many are colour words");
    }
    if (!palette_words) {
        return {};
    }
    // A raw palette may hold more than the count, its padding being left over; one that counts its
    // own entries must match exactly, so 17 words for a count of 16 are refused.
    if (count && (raw_palette ? *palette_words < *count : *palette_words != *count)) {
        return result::refused("holds " + counted(*palette_words, "colour word", "colour words") +
                               ", but --count asks for " + grouped(*count));
    }
    if (*palette_words == 0) {
        return result::refused("holds no colour words");
    }
    return {};
}

// Reads and discards, since a byte_source is only read forwards here. If the source ends early
// this still returns done, leaving position_ below the offset for read() to notice.
result word_range_source::skip_to_offset()
{
    // On the heap, since a web page's whole stack may be no larger.
    constexpr std::size_t MOST_AT_ONCE = std::size_t{1} << 16U;
    std::vector<std::uint8_t> skipped(
        static_cast<std::size_t>(std::min<std::uint64_t>(range_.offset, MOST_AT_ONCE)));
    while (position_ < range_.offset) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(skipped.size(), range_.offset - position_));
        std::size_t got = 0;
        result outcome = source_.read(skipped.data(), wanted, got);
        position_ += got;
        if (!outcome.done() || got < wanted) {
            return outcome;
        }
    }
    return {};
}

result word_range_source::read(std::uint8_t* bytes, std::size_t count, std::size_t& got)
{
    got = 0;
    if (!skipped_) {
        // Set before the skip, so that a failed skip is not begun again by a later read.
        skipped_ = true;
        if (result skipped = skip_to_offset(); !skipped.done()) {
            return skipped;
        }
    }
    std::size_t wanted = count;
    if (range_.count) {
        const std::uint64_t end = range_.offset + *range_.count * WORD_SIZE;
        // With offset 10 and 3 words the end is 16, so a first read of 100 bytes is cut to 6, and
        // the next one wants 0.
        wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, end - std::min(end, position_)));
    }
    if (position_ >= range_.offset && wanted != 0) {
        result outcome = source_.read(bytes, wanted, got);
        position_ += got;
        if (!outcome.done() || got == wanted) {
            return outcome;
        }
    }
    // The words' end, or the source's before it.
    return count == 0 ? result{} : check_word_range(position_, range_);
}
