// Where a file's colour words lie, and those words made new in the file.
#ifndef PALCONV_WEB_REGION_HPP
#define PALCONV_WEB_REGION_HPP

#include "result.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace web {

// Done when `count` whole words, two bytes each, start at byte `offset` of
// a file of `size` bytes; refused_input, saying why, otherwise.
result check_region(std::size_t size, std::size_t offset, std::size_t count);

// `file` with its `count` words at `offset` made the first `count` of
// `words`, in `patched`; refused_input when `words` holds fewer.
// Each 4-bit field whose level a new word leaves as it was keeps its old
// code, and bits 12-15 are kept, so that what was not edited stays as it
// was, bit for bit.
result patch_words(std::string_view file, std::size_t offset, std::size_t count, std::string_view words,
                   std::string& patched);

} // namespace web

#endif
