// How Windows reads a path: which name a pipe, which a device, which reach
// the object namespace as they are, and the one form that a rename through
// a handle takes. All of it from the name alone: opening a pipe or a device
// only to look at it can already act on it (a pipe server with one instance
// has no second connection; a serial port may raise or drop its control
// lines on every open).
#ifndef PALCONV_PLATFORM_WINDOWS_NAMES_HPP
#define PALCONV_PLATFORM_WINDOWS_NAMES_HPP

#include "files.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// `name` in lower case with backslashes only, for comparing the ASCII
// prefixes and object names that Windows reads in either case and with
// either slash.
std::wstring folded(const std::wstring& name);

// Whether `name` is a drive letter and its colon, and nothing more.
bool is_drive_letter(const std::wstring& name);

// Whether the system takes `name` as it is, without resolving . and .. or
// reading device names in it: \\?\ and \??\ paths, with backslashes.
bool is_verbatim(const std::wstring& name);

// `path` made absolute as the system makes it, which turns a DOS device name
// into \\.\NAME; empty if it cannot be.
std::wstring full_path(const std::filesystem::path& path);

// `path` absolute and verbatim, so that nothing in it is parsed again; empty
// if it cannot be made absolute.
std::wstring verbatim_path(const std::filesystem::path& path);

// The object name that CreateFileW opens for `path`: \??\ and what follows
// it (a verbatim path as it is, any other made absolute first), or empty if
// it cannot be made absolute.
std::wstring object_name_of(const std::filesystem::path& path);

// Where an object name leads once the links that every process shares are
// followed: \??\, \DosDevices\, \GLOBAL??\ and \??\Global\ are one
// directory of DOS device links, GLOBALROOT leads back to the root, and
// PIPE and UNC lead to the named-pipe and network devices.
struct object_path {
    // other: the root, or wherever a name these links do not know stopped
    // the way.
    enum class directory { dos_devices, devices, other };
    directory in = directory::other;
    std::vector<std::wstring> parts; // below `in`, empty parts left out
    bool trailing_separator = false;
    // Whether `parts` are all the target of a DOS device link that was the
    // whole name (CON leads to \Device\ConDrv\Console): all of them name
    // the device.
    bool by_device_link = false;
};

// The target of the DOS device link `name` (\Device\Null for NUL,
// \DosDevices\COM1 for AUX), or empty if there is none.
using link_reader = std::function<std::wstring(const std::wstring& name)>;

// Follows `name` (an object name, as object_name_of makes) through the
// shared links, and the DOS device links that `links` reads. A DOS device
// link is read where it is the whole name, or where it is not a drive
// letter: a drive letter leads to a volume, never to a pipe. Nothing is
// opened, so a name that leads nowhere known is in `other`.
object_path resolved(const std::wstring& name, const link_reader& links);

// The pipe `path` leads to, as WaitNamedPipeW takes it (\\.\pipe\NAME or
// \\HOST\pipe\NAME), or nothing if it names no pipe.
std::optional<std::wstring> pipe_named(const object_path& path);

// The NT name of the device `path` leads to, in lower case, where it leads
// to a device and nothing below it: one name in \Device\, or all that a DOS
// device link that was the whole name leads to. A trailing separator
// changes nothing, but after a drive letter, where it names the root
// directory. \global??\NAME for a DOS device whose link cannot be read
// (CONIN$ on some versions).
std::optional<std::wstring> device_named(const object_path& path);

// `path` followed through the links of the running system.
object_path resolved_path(const std::filesystem::path& path);

// The identity of `pipe`, as pipe_named gives it: the same for every case
// of its letters, as the named-pipe file system compares names, and never
// a file's or a device's.
file_identity pipe_identity(const std::wstring& pipe);

// The identity of the pipe that `file`, either end of it, is open on: the
// same as pipe_identity gives for its name, so that a handle is told as the
// pipe that any spelling of its name reaches. Unknown for a pipe without a
// name (an anonymous pipe on recent Windows, a pipe that wine makes of a
// POSIX one), and for a pipe on another machine, whose handle names it
// only as the server knows it.
file_identity identity_of_pipe(native_file file);

// The identity of the named pipe `path` names, in any of its spellings, or
// nothing if it names none. Read from the name alone: opening a pipe, even
// only to look at it, takes a connection that a server with one instance
// has no second of.
std::optional<file_identity> pipe_named_by(const std::filesystem::path& path);

// The identity of the device `path` names, read as the system reads it when
// it opens the path, or nothing if it names a file (or nothing at all).
// Every spelling of one device has the same identity, and none is a file's.
std::optional<file_identity> device_named_by(const std::filesystem::path& path);

// Opens `path` as CreateFileW does with OPEN_EXISTING. Where it names a pipe
// whose every instance is taken, it waits for one to be free, for a few
// seconds at most. Returns an empty file if it cannot be opened.
unique_file open_existing(const std::filesystem::path& path, unsigned long access, unsigned long share,
                          unsigned long flags);

} // namespace platform

#endif
