// The runs of palconv and unpalconv that the page makes, on files held in
// memory: the same steps as the programs take, in the same order, so that
// each gives the same bytes, or the same refusal, as the command line
// named with each. The files are the page's, as the browser read them.
#ifndef PALCONV_WEB_RUNS_HPP
#define PALCONV_WEB_RUNS_HPP

#include "formats.hpp"
#include "patch.hpp"
#include "result.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace web {

// `palconv --format=FORMAT [--offset=N [--count=K]] INPUT OUTPUT`, INPUT
// holding `input` and OUTPUT named `output_name`: the palette appended to
// `palette`. Without a range, an input that is a palette or a picture is
// refused, as palconv refuses one without --offset.
result convert_words(palette_format format, std::string_view input, const std::optional<word_range>& range,
                     std::string_view output_name, std::string& palette);

// `unpalconv --into=FILE --offset=N [--count=K] PALETTE OUTPUT`, FILE holding
// `file`: the file with the palette's words patched in, appended to
// `patched`. Refusals of the palette are refused_input, those of the file
// refused_into.
result patch_back(std::string_view palette, std::string_view name, std::string_view file,
                  const word_range& range, std::string& patched);

// `file` with the words of `range` made `words`, as the same patch makes
// them from a palette of exactly those words: each merged with the word it
// replaces. refused_into where `file` does not hold the range; refused_input
// where `words` are not the range's count.
result patch_words(std::string_view file, const word_range& range, std::string_view words,
                   std::string& patched);

} // namespace web

#endif
