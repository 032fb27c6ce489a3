// The kernels for x86 processors with SSSE3, chosen at run time, for both
// ways; every other processor, and a build with PALCONV_PORTABLE_ONLY, uses
// the portable loops.
#ifndef PALCONV_CONVERT_SSSE3_HPP
#define PALCONV_CONVERT_SSSE3_HPP

#include <cstddef>
#include <cstdint>

#if !defined(PALCONV_PORTABLE_ONLY) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define PALCONV_SSSE3_KERNEL 1

// Whether this processor has SSSE3; asked once as the program starts, since
// a local static's guard would cost a system call on every run of a static
// build.
extern const bool have_ssse3;

// Encodes `entry_count` 3-byte entries into 2-byte words sixteen at a time,
// and returns how many it encoded: all but the last few. Only for a
// processor that has SSSE3.
std::size_t encode_entries_ssse3(const std::uint8_t* entries, std::size_t entry_count, std::uint8_t* words);

#endif

#endif
