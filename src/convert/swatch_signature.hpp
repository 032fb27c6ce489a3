// Adobe's swatch files, told by their first bytes: ASE by its magic
// number, ACO, which has none, by its layout fitting the file's size.
#ifndef PALCONV_CONVERT_SWATCH_SIGNATURE_HPP
#define PALCONV_CONVERT_SWATCH_SIGNATURE_HPP

#include <cstdint>
#include <optional>
#include <string_view>

// Whether `head`, the first bytes of a file of `size` bytes, is an Adobe
// Color Swatch file: a version 1 header whose 4 + 10 n bytes end the
// file, or are followed by a version 2 header of the same n whose
// swatches end exactly at the file's end; or such a version 2 part alone.
// Where a swatch lies past what the head shows, the swatches it shows must
// be in colour spaces ACO defines and the rest must fit the size; the
// reader checks them all. Without a size, only a whole file in the head is
// told.
bool is_aco(std::string_view head, std::optional<std::uint64_t> size);

// Whether `head` starts as an Adobe Swatch Exchange file does.
bool is_ase(std::string_view head);

#endif
