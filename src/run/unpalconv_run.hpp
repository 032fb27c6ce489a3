// unpalconv's run, once for every host: from the palette, open, to the
// words in place, on their own or patched into the file they came from.
#ifndef PALCONV_RUN_UNPALCONV_RUN_HPP
#define PALCONV_RUN_UNPALCONV_RUN_HPP

#include "bytes.hpp"
#include "formats.hpp"
#include "output_end.hpp"
#include "patch.hpp"
#include "result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the command line asks of unpalconv.
struct unpalconv_request {
    std::optional<palette_format> format; // --format, else the palette tells
    word_range range;                     // --offset and --count, with --into
};

// The file that --into names, as the host has opened it.
struct into_file {
    byte_source& original;
    std::optional<std::uint64_t> size; // where known before reading
};

// What the output holds before the run replaces it, looked at only once
// the file patched into is known to hold the range.
class old_output {
public:
    struct first_bytes {
        std::string head;                  // SIGNATURE_HEAD_SIZE, or all of a shorter file
        std::optional<std::uint64_t> size; // where known
    };
    // The first bytes of an output that the run would replace and that is
    // not the file patched into; none where there is no such file, or it
    // cannot be read, which leaves nothing to judge.
    virtual std::optional<first_bytes> head() = 0;

protected:
    old_output() = default;
    old_output(const old_output&) = default;
    old_output& operator=(const old_output&) = default;
    ~old_output() = default;
};

// The ends of the run, as the host has opened them.
struct unpalconv_ends {
    peeking_source& palette;
    std::optional<std::uint64_t> palette_size; // where known before reading
    // The palette's file name as stored, whose extension tells a format
    // that its first bytes do not.
    std::string_view palette_name;
    const picture_decoder& pictures;
    into_file* into;      // none without --into
    old_output* replaced; // none where no file is replaced
    output_end& output;
};

// Refuses, before the output is touched: a file patched into that does not
// hold the range; an output that holds a palette or a picture, which is
// where swapped paths end; a palette refused by its first bytes or its
// size, or, for a patch, by its count. Then writes the words, or the file
// with them patched in, and puts it in place.
result run_unpalconv(const unpalconv_request& request, unpalconv_ends& ends);

// `file`, held in memory, with the words of `range` made `words`, as the
// same patch makes them from a palette of exactly those words: each merged
// with the word it replaces.
result run_patch_words(std::string_view file, const word_range& range, std::string_view words,
                       output_end& output);

#endif
