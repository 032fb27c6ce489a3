// What the output path names, found out before anything is read, and held
// open from then on so that every later step acts on what was looked at.
#ifndef PALCONV_OUTPUT_TARGET_HPP
#define PALCONV_OUTPUT_TARGET_HPP

#include "files.hpp"

namespace platform {

enum class output_kind {
    replace,    // a regular file, a link or nothing: a new file takes its place
    stream,     // a device, FIFO or socket: written into, never replaced
    descriptor, // one of the caller's descriptors: written into as it is
    unusable,   // a directory, a read-only or closed descriptor, a path that
                // cannot be worked out or cannot hold a file: refused
};

// What a new file replacing a regular file takes over from it.
struct inherited_metadata {
    bool present = false;
#ifdef _WIN32
    unsigned long attributes = 0; // hidden and system
#else
    unsigned int mode = 0; // permission bits
    unsigned int owner = 0;
    unsigned int group = 0;
#endif
};

struct output_target {
    output_kind kind = output_kind::unusable;
    file_identity identity;
    native_path path; // as given
    // For replace: the directory that holds the output, and the output's
    // name in it. On POSIX every later step is taken relative to this
    // handle, so that a directory moved or re-linked meanwhile changes
    // nothing.
    unique_file directory;
    native_path name;
    // For descriptor: the duplicate the palette is written into. For replace
    // on POSIX: the file being replaced, opened only to read its metadata.
    unique_file file;
    // For replace: whether anything, a file or a link, holds the name now.
    bool occupied = false;
    inherited_metadata inherited;
    // Whether the palette goes to the caller's standard output, so that
    // messages must not.
    bool is_standard_output = false;
};

// Finds out what `path` names without opening anything that could notice
// being opened (a FIFO, a one-connection pipe). Called before the program
// opens any file of its own, so that a descriptor named by the path is the
// caller's. Anything that cannot be worked out is unusable, never guessed.
output_target look_up_output(const native_path& path);

// Opens a stream target for writing, never creating anything; fails if
// something else has taken its place since it was looked at.
unique_file open_stream(const output_target& target);

// Opens, to read, the regular file that a replace target would replace, so
// that what it holds can be looked at first; empty where nothing, a link
// or anything else is there, or something else has taken its place.
unique_file open_replaced(const output_target& target);

} // namespace platform

#endif
