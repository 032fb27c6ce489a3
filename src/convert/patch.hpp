// Colour words taken out of a larger file and put back: where they are in
// it, and how an edited palette's words go back in place without changing a
// byte the edit did not change. Decoding loses bits 12-15 and tells an odd
// code from the even one below it by nothing, so a word comes back merged
// with the word it replaces, field by field.
#ifndef PALCONV_CONVERT_PATCH_HPP
#define PALCONV_CONVERT_PATCH_HPP

#include "bytes.hpp"
#include "conversion.hpp"
#include "result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The word that goes back where `original` was, for `edited`, the word made
// from its palette entry: each field whose level is unchanged keeps the
// original's code, an edited field takes the new code, and bits 12-15 are
// always the original's. So a palette written and read back unedited gives
// `original` again, and one edited field changes that field alone.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
constexpr std::uint16_t merge_colour_word(std::uint16_t original, std::uint16_t edited)
{
    constexpr unsigned FIELD_BITS = 4;
    auto merged = static_cast<unsigned>(original & 0xF000U);
    for (unsigned shift = 0; shift < 3 * FIELD_BITS; shift += FIELD_BITS) {
        const unsigned old_code = (original >> shift) & 0xFU;
        const unsigned new_code = (edited >> shift) & 0xFU;
        merged |= (level_table[new_code] == level_table[old_code] ? old_code : new_code) << shift;
    }
    return static_cast<std::uint16_t>(merged);
}

// Where the words are in a file: `count` of them from byte `offset`, which
// may be odd. Without a count, palconv takes the words to the end of its
// input, and a patch takes as many as its palette holds.
struct word_range {
    std::uint64_t offset = 0;
    std::optional<std::uint64_t> count;
};

// The largest offset and count a range may have. No file has a byte at 2^63
// or more, since no system gives a file's size in more than 63 bits; and
// below these, the byte after the last word is within 2^64, so that the
// words' end is worked out without overflow.
constexpr std::uint64_t MOST_OFFSET = (std::uint64_t{1} << 63U) - 1;
constexpr std::uint64_t MOST_COUNT = (std::uint64_t{1} << 62U) - 1;

// Done, or the refusal of a range past MOST_OFFSET or MOST_COUNT, whatever
// the size (`cannot hold byte 9,223,372,036,854,775,808: it is past the end
// of any file`), or of a file of `size` bytes, where that is known before
// reading, that does not hold `range`: with a count, one shorter than the
// words' end (`holds 4,100 bytes; 64 words from byte 4,096 need 4,224`);
// without one, one that ends at or before `offset`.
result check_word_range(std::optional<std::uint64_t> size, const word_range& range);

// The same for a patch, whose last word may start at the file's last byte,
// as palconv takes a lone last byte for a word: its low byte alone goes
// back there, and nothing is added to the file.
result check_patch_range(std::optional<std::uint64_t> size, const word_range& range);

// Done, or the refusal of `merged`, the word of a patch of `range` whose
// place is the last byte of a file of `size` bytes: its high byte, blue and
// bits 12-15, must be 0, since it has no byte to go to. The refusal names
// the word by its number in the range, from 1.
result check_cut_word(std::uint16_t merged, const word_range& range, std::uint64_t size);

// Done, or the refusal of a palette for a patch with `count` words (from
// --count, where given): a raw palette, padded as it is to 256 entries,
// without a count or with fewer than `count` entries; a palette that counts
// its own entries with another number than `count`, or with none.
// `palette_words` is how many colour words it holds, where known.
result check_palette_count(bool raw_palette, std::optional<std::uint64_t> count,
                           std::optional<std::uint64_t> palette_words);

// The words of `range` in `source`, which is read from its start: the bytes
// before the offset are skipped, and reading stops at the words' end. A
// lone last byte, without a count, is handed on as it is. At the source's
// end, a read returns the refusal that check_word_range gives for the length
// read, or else done; a read fault of `source` is handed on as it is.
class word_range_source final : public byte_source {
public:
    word_range_source(byte_source& source, const word_range& range) : source_(source), range_(range) {}
    result read(std::uint8_t* bytes, std::size_t count, std::size_t& got) override;

private:
    result skip_to_offset();

    byte_source& source_;
    word_range range_;
    std::uint64_t position_ = 0; // the source's bytes read so far
    bool skipped_ = false;
};

// A sink for the palette reader's colour words (two bytes each, low byte
// first, in any pieces) that writes `original`, read from its start, to
// `output` with those words patched in from the range's offset, each merged
// with merge_colour_word. It reads and writes in blocks, in constant
// memory; `output` is written as it goes, so it must be one that a failed
// run leaves unused.
class patching_sink final : public byte_sink {
public:
    patching_sink(byte_source& original, const word_range& range, bool raw_palette, byte_sink& output);
    patching_sink(const patching_sink&) = delete;
    patching_sink& operator=(const patching_sink&) = delete;
    ~patching_sink() = default;

    // Returns done, or cannot_write of the output once `output` fails, after which
    // nothing more is written. Everything else is held until finish(), so
    // that the whole palette is counted first.
    result write(const std::uint8_t* bytes, std::size_t count) override;

    // Called once, after the palette's last word: copies the rest of the
    // original. Returns done, or the first fault: `output`'s, a read fault of
    // the original (cannot_read, of the original), an odd number of bytes
    // written, check_palette_count's refusal for the words written,
    // check_patch_range's for an original that ends before the patch does
    // (refused, of the original), or check_cut_word's for a last word that
    // the original's last byte cannot hold.
    result finish();

private:
    void start();
    void merge_words(const std::uint8_t* bytes, std::size_t words);
    std::size_t place_for_words();
    [[nodiscard]] bool at_cut_place() const;
    result put_cut_word();
    bool flush(std::size_t count);
    std::size_t fill(std::size_t from, std::size_t wanted);
    result fault(result what);

    byte_source& original_;
    word_range range_;
    bool raw_palette_;
    byte_sink& output_;
    std::vector<std::uint8_t> block_;
    std::size_t held_ = 0;            // bytes of the original in block_
    std::size_t next_ = 0;            // where in block_ the next word goes
    std::uint64_t original_read_ = 0; // the original's length once it has ended
    bool original_ended_ = false;
    bool started_ = false;
    bool runs_past_end_ = false;       // the original ended before a word's place
    std::uint64_t words_ = 0;          // the palette's words written so far
    std::optional<std::uint8_t> lone_; // the low byte of a word cut between writes
    // The word whose place is the original's last byte alone, held until
    // the palette ends, since no word may follow it.
    std::optional<std::uint16_t> cut_word_;
    result failure_;
};

#endif
