#include "byte_doubles.hpp"
#include "patch.hpp"
#include "random_bytes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using bytes = std::string;

// The word the palette gives back for `word` when nothing is edited: its
// entry, and that entry read back.
std::uint16_t unedited(std::uint16_t word)
{
    const palette_entry entry = decode_colour_word(word);
    return encode_colour_word(entry[0], entry[1], entry[2]);
}

std::uint16_t word_at(const bytes& file, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(file[at]) |
                                      static_cast<std::uint8_t>(file[at + 1]) << 8U);
}

void put_word(bytes& out, std::uint16_t word)
{
    out += static_cast<char>(word & 0xFFU);
    out += static_cast<char>(word >> 8U);
}

// The colour words unpalconv makes of the palette palconv makes of `count`
// words of `file` from `offset`, unedited.
bytes palette_words(const bytes& file, std::size_t offset, std::size_t count)
{
    bytes words;
    for (std::size_t i = 0; i < count; ++i) {
        put_word(words, unedited(word_at(file, offset + WORD_SIZE * i)));
    }
    return words;
}

struct patched {
    result outcome;
    bytes output;
};

// Patches `words` into `original`, handing them to the sink `piece` bytes
// at a time.
patched patch(const bytes& original, const word_range& range, bool raw_palette, const bytes& words,
              std::size_t piece = 3)
{
    doubles::failing_source source(original);
    doubles::limited_sink output;
    patching_sink sink(source, range, raw_palette, output);
    const auto* data = reinterpret_cast<const std::uint8_t*>(words.data());
    for (std::size_t at = 0; at < words.size(); at += piece) {
        EXPECT_TRUE(sink.write(data + at, std::min(piece, words.size() - at)).done());
    }
    result finished = sink.finish();
    return {finished, output.accepted()};
}

TEST(MergeColourWord, EveryWordComesBackUnedited)
{
    // Top bits and odd codes included: all that decoding loses.
    for (unsigned value = 0; value <= 0xFFFFU; ++value) {
        const auto word = static_cast<std::uint16_t>(value);
        ASSERT_EQ(merge_colour_word(word, unedited(word)), word) << "word " << value;
    }
}

TEST(MergeColourWord, AnEditedFieldAloneChanges)
{
    // Each field of every word set to each other level: the field takes the
    // level's even code, and the other fields and the top bits stay.
    for (unsigned value = 0; value <= 0xFFFFU; ++value) {
        const auto word = static_cast<std::uint16_t>(value);
        for (unsigned field = 0; field < 3; ++field) {
            const unsigned shift = 4 * field;
            for (unsigned code = 0; code < 16; code += 2) {
                palette_entry entry = decode_colour_word(word);
                if (entry[field] == level_table[code]) {
                    continue;
                }
                entry[field] = level_table[code];
                const std::uint16_t merged =
                    merge_colour_word(word, encode_colour_word(entry[0], entry[1], entry[2]));
                const auto expected = static_cast<std::uint16_t>((value & ~(0xFU << shift)) | code << shift);
                ASSERT_EQ(merged, expected) << "word " << value << " field " << field << " code " << code;
            }
        }
    }
}

TEST(MergeColourWord, AColourMovedWithinItsLevelKeepsItsCode)
{
    // Red 0x6B and 0x60 are both nearest to level 0x6A, codes 6 and 7's: an
    // editor's rounding keeps odd code 7, and the top bits 0xA.
    EXPECT_EQ(merge_colour_word(0xA007, encode_colour_word(0x6B, 0, 0)), 0xA007);
    EXPECT_EQ(merge_colour_word(0xA007, encode_colour_word(0x60, 0, 0)), 0xA007);
    EXPECT_EQ(merge_colour_word(0xA007, encode_colour_word(0x94, 0, 0)), 0xA008);
}

TEST(CheckWordRange, RefusesAFileThatEndsFirst)
{
    const struct {
        std::optional<std::uint64_t> size;
        word_range range;
        const char* refusal; // empty for done
    } cases[] = {
        // The 64 words at 4,096 of a file cut 124 bytes short, as the
        // message's own example.
        {4100, {4096, 64}, "holds 4,100 bytes; 64 words from byte 4,096 need 4,224"},
        {4224, {4096, 64}, ""},
        {4223, {4096, 64}, "holds 4,223 bytes; 64 words from byte 4,096 need 4,224"},
        // An odd offset, and one word and one byte in the singular.
        {4097, {4095, 1}, ""},
        {4096, {4095, 1}, "holds 4,096 bytes; 1 word from byte 4,095 needs 4,097"},
        {1, {0, 1}, "holds 1 byte; 1 word from byte 0 needs 2"},
        {1'000, {5'000, 1}, "holds 1,000 bytes; 1 word from byte 5,000 needs 5,002"},
        // Without a count, one byte from the offset is enough: a lone last
        // byte is a word whose high byte is zero.
        {4101, {4100, std::nullopt}, ""},
        {4100, {4100, std::nullopt}, "holds 4,100 bytes; byte 4,100 is past its end"},
        {0, {0, std::nullopt}, "holds 0 bytes; byte 0 is past its end"},
        // A size not known before reading is checked at the end instead.
        {std::nullopt, {4096, 64}, ""},
        // The largest the command line takes: the end is within 2^64.
        {MOST_OFFSET,
         {MOST_OFFSET, MOST_COUNT},
         "holds 9,223,372,036,854,775,807 bytes; 4,611,686,018,427,387,903 words from byte "
         "9,223,372,036,854,775,807 need 18,446,744,073,709,551,613"},
    };
    for (const auto& c : cases) {
        const result checked = check_word_range(c.size, c.range);
        EXPECT_EQ(checked.detail, c.refusal);
        EXPECT_EQ(checked.what, *c.refusal == '\0' ? result::fault::none : result::fault::refused)
            << c.refusal;
    }
}

TEST(CheckWordRange, RefusesARangeNoFileHoldsWhateverTheSize)
{
    // The bounds the command line takes its numbers within, for a range
    // made anywhere else, such as by the page: past them, the words' end
    // would wrap around 2^64 (10 + 2 x (2^63 - 1) is 8).
    constexpr std::uint64_t INT64_MOST = (std::uint64_t{1} << 63U) - 1;
    const std::string past_offset =
        "cannot hold byte 9,223,372,036,854,775,808: it is past the end of any file";
    const struct {
        word_range range;
        std::string refusal;
    } cases[] = {
        {{MOST_OFFSET + 1, std::nullopt}, past_offset},
        {{MOST_OFFSET + 1, 1}, past_offset},
        {{10, MOST_COUNT + 1},
         "cannot hold 4,611,686,018,427,387,904 words: they are more than any file holds"},
        {{10, INT64_MOST}, "cannot hold 9,223,372,036,854,775,807 words: they are more than any file holds"},
        {{0, UINT64_MAX}, "cannot hold 18,446,744,073,709,551,615 words: they are more than any file holds"},
    };
    for (const auto& c : cases) {
        for (const std::optional<std::uint64_t> size :
             {std::optional<std::uint64_t>(100), std::optional<std::uint64_t>(INT64_MOST),
              std::optional<std::uint64_t>()}) {
            for (const auto check : {check_word_range, check_patch_range}) {
                const result checked = check(size, c.range);
                EXPECT_EQ(checked.what, result::fault::refused) << c.refusal;
                EXPECT_EQ(checked.detail, c.refusal);
            }
        }
    }
    EXPECT_TRUE(check_word_range(std::nullopt, {MOST_OFFSET, MOST_COUNT}).done());
}

TEST(CheckPatchRange, TakesALastWordThatStartsAtTheFilesLastByte)
{
    const struct {
        std::uint64_t size;
        word_range range;
        const char* refusal; // empty for done
    } cases[] = {
        // palconv takes 1 word from byte 4,094 of 4,095 bytes; it goes back.
        {4095, {4094, 1}, ""},
        {4095, {4094, std::nullopt}, ""},
        {4095, {4000, 48}, ""},
        {4096, {4000, 48}, ""},
        // Anything shorter is no place for the words, told as before.
        {4094, {4094, 1}, "holds 4,094 bytes; 1 word from byte 4,094 needs 4,096"},
        {4095, {4094, 2}, "holds 4,095 bytes; 2 words from byte 4,094 need 4,098"},
        {4095, {4093, 2}, "holds 4,095 bytes; 2 words from byte 4,093 need 4,097"},
        {4095, {4095, std::nullopt}, "holds 4,095 bytes; byte 4,095 is past its end"},
        {0, {0, 1}, "holds 0 bytes; 1 word from byte 0 needs 2"},
        {1, {0, 1}, ""},
    };
    for (const auto& c : cases) {
        const result checked = check_patch_range(c.size, c.range);
        EXPECT_EQ(checked.detail, c.refusal) << c.size << " bytes, from " << c.range.offset;
        EXPECT_EQ(checked.done(), *c.refusal == '\0') << c.refusal;
    }
}

TEST(CheckCutWord, RefusesABlueLevelOrBits12To15)
{
    const std::string refusal =
        "gives word 2,048 a blue level other than 0, but the file ends at byte 4,095, "
        "that word's low byte: blue has no byte to go to";
    for (const unsigned word : {0x0000U, 0x00FFU, 0x00A7U}) {
        EXPECT_TRUE(check_cut_word(static_cast<std::uint16_t>(word), {0, std::nullopt}, 4096).done()) << word;
    }
    for (const unsigned word : {0x0100U, 0x0E00U, 0x1000U, 0xF0FFU}) {
        const result checked = check_cut_word(static_cast<std::uint16_t>(word), {0, std::nullopt}, 4096);
        EXPECT_EQ(checked.what, result::fault::refused) << word;
        EXPECT_EQ(checked.detail, refusal);
    }
}

TEST(CheckPaletteCount, RefusesAPaletteThatIsNotTheCount)
{
    const char* const raw_without_count =
        "is a raw palette, padded to 256 entries: --count must say how many are colour words";
    const struct {
        bool raw;
        std::optional<std::uint64_t> count;
        std::optional<std::uint64_t> palette_words;
        const char* refusal;
    } cases[] = {
        // A raw palette always holds 256 entries, whatever palconv read.
        {true, std::nullopt, 256, raw_without_count},
        {true, std::nullopt, std::nullopt, raw_without_count},
        {true, 64, 256, ""},
        {true, 256, 256, ""},
        {true, 300, 256, "holds 256 colour words, but --count asks for 300"},
        // The picture cropped to 48 swatches of the 64 words.
        {false, 64, 48, "holds 48 colour words, but --count asks for 64"},
        {false, 64, 65, "holds 65 colour words, but --count asks for 64"},
        {false, 2, 1, "holds 1 colour word, but --count asks for 2"},
        {false, 4'096, 1'024, "holds 1,024 colour words, but --count asks for 4,096"},
        {false, 64, 64, ""},
        {false, std::nullopt, 1'000, ""},
        {false, std::nullopt, 0, "holds no colour words"},
        {false, 64, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const result checked = check_palette_count(c.raw, c.count, c.palette_words);
        EXPECT_EQ(checked.detail, c.refusal);
        EXPECT_EQ(checked.done(), *c.refusal == '\0') << c.refusal;
    }
}

TEST(PatchingSink, AnUneditedPaletteChangesNoByte)
{
    // Words across a block of the copy, at an odd offset, in a file of
    // several blocks; and a few words, in pieces of every small size.
    const bytes original = random_bytes(700'000, 1);
    for (const word_range range : {word_range{5, 140'000}, word_range{262'143, 64}, word_range{0, 1}}) {
        const bytes words = palette_words(original, static_cast<std::size_t>(range.offset),
                                          static_cast<std::size_t>(*range.count));
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4096}}) {
            const patched back = patch(original, range, false, words, piece);
            ASSERT_TRUE(back.outcome.done()) << back.outcome.detail;
            ASSERT_EQ(back.output, original) << "offset " << range.offset << ", pieces of " << piece;
        }
    }
}

TEST(PatchingSink, OneRecolouredSwatchChangesOnlyItsEditedField)
{
    const bytes original = random_bytes(5'000, 2);
    bytes words = palette_words(original, 4'097, 64);
    palette_entry entry = decode_colour_word(word_at(words, 2 * 5));
    entry[0] = static_cast<std::uint8_t>(entry[0] == 0xFF ? 0x00 : 0xFF);
    bytes recoloured;
    put_word(recoloured, encode_colour_word(entry[0], entry[1], entry[2]));
    words.replace(2 * 5, 2, recoloured);
    const patched back = patch(original, {4'097, 64}, false, words);
    ASSERT_TRUE(back.outcome.done()) << back.outcome.detail;
    ASSERT_EQ(back.output.size(), original.size());
    for (std::size_t at = 0; at < original.size(); ++at) {
        const auto changed = static_cast<unsigned>(static_cast<std::uint8_t>(back.output[at] ^ original[at]));
        EXPECT_EQ(changed & (at == 4'097 + 2 * 5 ? 0xF0U : 0xFFU), 0U) << "byte " << at;
    }
    EXPECT_NE(back.output, original);
}

TEST(PatchingSink, PutsBackTheLowByteOfALastWordCutByTheFilesEnd)
{
    // Odd files whose last byte is a word's low byte alone, as palconv
    // takes it: one word, words across a block of the copy, and the byte
    // alone in the last block. Unedited, nothing changes and nothing is
    // added, with a count or without, whatever the pieces.
    for (const auto& [size, offset] : {std::pair<std::size_t, std::size_t>{4'095, 4'094},
                                       std::pair<std::size_t, std::size_t>{300'001, 200'001},
                                       std::pair<std::size_t, std::size_t>{262'145, 262'144}}) {
        const bytes original = random_bytes(size, 8);
        const std::size_t count = (size - offset + 1) / WORD_SIZE;
        bytes file = original + '\0'; // the high byte palconv reads as 0
        const bytes words = palette_words(file, offset, count);
        for (const std::optional<std::uint64_t> counted :
             {std::optional<std::uint64_t>(count), std::optional<std::uint64_t>()}) {
            for (const std::size_t piece :
                 {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4096}}) {
                const patched back = patch(original, {offset, counted}, false, words, piece);
                ASSERT_TRUE(back.outcome.done()) << back.outcome.detail;
                ASSERT_EQ(back.output, original)
                    << size << " bytes from " << offset << ", pieces of " << piece;
            }
        }
    }
}

TEST(PatchingSink, RecoloursALastWordCutByTheFilesEnd)
{
    // The last byte, 0x33, is red and green code 3, level 0x20. Red made
    // 0xFF takes code 14, green keeps its odd code; blue, in the missing
    // high byte, cannot go back.
    const bytes original = random_bytes(4'095, 9) + "\x33";
    bytes red;
    put_word(red, encode_colour_word(0xFF, 0x20, 0x00));
    const patched back = patch(original, {4'095, 1}, false, red);
    ASSERT_TRUE(back.outcome.done()) << back.outcome.detail;
    EXPECT_EQ(back.output, original.substr(0, 4'095) + "\x3E");
    bytes blue;
    put_word(blue, encode_colour_word(0x20, 0x20, 0x4A));
    const patched refused = patch(original, {4'095, std::nullopt}, false, blue);
    EXPECT_EQ(refused.outcome.what, result::fault::refused);
    EXPECT_EQ(refused.outcome.detail,
              "gives word 1 a blue level other than 0, but the file ends at byte 4,095, "
              "that word's low byte: blue has no byte to go to");
    // A word after the cut one has no place at all.
    const patched past = patch(original, {4'095, std::nullopt}, false, red + red);
    EXPECT_EQ(past.outcome.what, result::fault::refused);
    EXPECT_EQ(past.outcome.about, result::file::into);
    EXPECT_EQ(past.outcome.detail, "holds 4,096 bytes; 2 words from byte 4,095 need 4,099");
}

TEST(PatchingSink, TakesTheFirstCountWordsOfARawPalette)
{
    const bytes original = random_bytes(1'000, 3);
    bytes words = palette_words(original, 100, 4);
    words += bytes(2 * 252, '\x0E'); // the padding's black made red: never patched in
    const patched back = patch(original, {100, 4}, true, words);
    ASSERT_TRUE(back.outcome.done()) << back.outcome.detail;
    EXPECT_EQ(back.output, original);
}

TEST(PatchingSink, RefusesWithTheMessageUnderTheRightName)
{
    const bytes original = random_bytes(4'100, 4);
    const bytes words_48 = palette_words(original, 0, 48);
    const bytes words_64 = bytes(128, '\0');
    const struct {
        const char* what;
        word_range range;
        bool raw;
        bytes words;
        const char* refusal;
        result::file about; // the file patched into, where the original is at fault
    } cases[] = {
        {"the picture cropped",
         {0, 64},
         false,
         words_48,
         "holds 48 colour words, but --count asks for 64",
         result::file::input},
        {"a raw palette without a count",
         {0, std::nullopt},
         true,
         words_64,
         "is a raw palette, padded to 256 entries: --count must say how many are colour words",
         result::file::input},
        {"a raw palette too short",
         {0, 64},
         true,
         words_48,
         "holds 48 colour words, but --count asks for 64",
         result::file::input},
        {"an odd byte",
         {0, std::nullopt},
         false,
         words_48 + "x",
         "makes 97 bytes of colour words: not a whole number of words",
         result::file::input},
        {"a patch past the end",
         {4'096, std::nullopt},
         false,
         words_64,
         "holds 4,100 bytes; 64 words from byte 4,096 need 4,224",
         result::file::into},
        {"a patch from past the end",
         {5'000, 64},
         false,
         words_64,
         "holds 4,100 bytes; 64 words from byte 5,000 need 5,128",
         result::file::into},
        {"a count past the end",
         {4'096, 64},
         false,
         words_64,
         "holds 4,100 bytes; 64 words from byte 4,096 need 4,224",
         result::file::into},
    };
    for (const auto& c : cases) {
        const patched back = patch(original, c.range, c.raw, c.words);
        EXPECT_EQ(back.outcome.what, result::fault::refused) << c.what;
        EXPECT_EQ(back.outcome.about, c.about) << c.what;
        EXPECT_EQ(back.outcome.detail, c.refusal) << c.what;
    }
}

TEST(PatchingSink, HandsOnTheOriginalsReadFaultAtTheEnd)
{
    const bytes original = random_bytes(1'000, 5);
    for (const std::size_t fail_at : {std::size_t{50}, std::size_t{101}, std::size_t{500}}) {
        doubles::failing_source source(original, fail_at);
        doubles::limited_sink output;
        patching_sink sink(source, {100, 4}, false, output);
        const bytes words = palette_words(original, 100, 4);
        EXPECT_TRUE(sink.write(reinterpret_cast<const std::uint8_t*>(words.data()), words.size()).done());
        const result finished = sink.finish();
        EXPECT_EQ(finished.what, result::fault::cannot_read) << "at " << fail_at;
        EXPECT_EQ(finished.about, result::file::into) << "at " << fail_at;
    }
}

TEST(PatchingSink, StopsAtTheOutputsFault)
{
    // Before the offset, among the words, and in the rest.
    const bytes original = random_bytes(600'000, 6);
    const bytes words = palette_words(original, 300'000, 64);
    for (const std::size_t room : {std::size_t{10}, std::size_t{300'050}, std::size_t{599'999}}) {
        doubles::failing_source source(original);
        doubles::limited_sink output(room);
        patching_sink sink(source, {300'000, 64}, false, output);
        const result written = sink.write(reinterpret_cast<const std::uint8_t*>(words.data()), words.size());
        EXPECT_EQ(written.what, room < 300'000 ? result::fault::cannot_write : result::fault::none);
        const result finished = sink.finish();
        EXPECT_EQ(finished.what, result::fault::cannot_write) << "room " << room;
        EXPECT_EQ(finished.about, result::file::output) << "room " << room;
        EXPECT_EQ(output.accepted(), original.substr(0, room));
    }
}

TEST(PatchingSink, CopiesInLargeBlocks)
{
    // So that a large file costs no more calls than a copy of it.
    const bytes original = random_bytes(1'000'000, 7);
    doubles::failing_source source(original);
    doubles::limited_sink output;
    patching_sink sink(source, {1'000, 64}, false, output);
    const bytes words = palette_words(original, 1'000, 64);
    ASSERT_TRUE(sink.write(reinterpret_cast<const std::uint8_t*>(words.data()), words.size()).done());
    ASSERT_TRUE(sink.finish().done());
    EXPECT_EQ(output.accepted(), original);
    EXPECT_LE(output.writes(), original.size() / 65'536 + 2);
}

// Reads `source` to its end or its first fault, `chunk` bytes a read.
std::pair<bytes, result> read_all(byte_source& source, std::size_t chunk)
{
    bytes got_all;
    std::vector<std::uint8_t> block(chunk);
    for (;;) {
        std::size_t got = 0;
        result read = source.read(block.data(), chunk, got);
        got_all.append(reinterpret_cast<const char*>(block.data()), got);
        if (!read.done() || got < chunk) {
            return {got_all, read};
        }
    }
}

TEST(WordRangeSource, GivesTheWordsAloneOrTheRefusalAtTheirEnd)
{
    const bytes file = "0123456789";
    const struct {
        word_range range;
        const char* words;
        const char* refusal;
    } cases[] = {
        {{3, 2}, "3456", ""},
        {{0, 5}, "0123456789", ""},
        // To the end, a lone last byte included.
        {{7, std::nullopt}, "789", ""},
        {{8, 2}, "89", "holds 10 bytes; 2 words from byte 8 need 12"},
        {{10, std::nullopt}, "", "holds 10 bytes; byte 10 is past its end"},
        {{20, std::nullopt}, "", "holds 10 bytes; byte 20 is past its end"},
        {{20, 1}, "", "holds 10 bytes; 1 word from byte 20 needs 22"},
    };
    for (const auto& c : cases) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
            doubles::failing_source whole(file);
            word_range_source source(whole, c.range);
            const auto [words, outcome] = read_all(source, chunk);
            EXPECT_EQ(words, c.words) << "from " << c.range.offset << " in reads of " << chunk;
            EXPECT_EQ(outcome.detail, c.refusal) << "from " << c.range.offset << " in reads of " << chunk;
        }
    }
}

TEST(WordRangeSource, HandsOnAReadFault)
{
    for (const std::size_t fail_at : {std::size_t{2}, std::size_t{6}}) {
        doubles::failing_source whole("0123456789", fail_at);
        word_range_source source(whole, {4, 2});
        EXPECT_EQ(read_all(source, 3).second.what, result::fault::cannot_read) << "at " << fail_at;
    }
}

} // namespace
