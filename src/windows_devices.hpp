// Which device a Windows path names, told from the name alone: opening a
// device only to look at it can already act on it (a serial port may raise
// or drop its control lines on every open).
#ifndef PALCONV_WINDOWS_DEVICES_HPP
#define PALCONV_WINDOWS_DEVICES_HPP

#include "files.hpp"

#include <filesystem>
#include <optional>

namespace platform {

// The identity of the device `path` names, read as the system reads it when
// it opens the path, or nothing if it names a file (or nothing at all). A
// device is a DOS device name (NUL, CON, COMn, LPTn, AUX, PRN, CONIN$,
// CONOUT$, with or without an extension or a directory before it, as the
// running system allows), or an object name with nothing after the device
// (\\.\NAME, \\?\NAME, \??\NAME, \\.\GLOBALROOT\Device\NAME). Every spelling
// of one device has the same identity, and none is a file's.
std::optional<file_identity> device_named_by(const std::filesystem::path& path);

} // namespace platform

#endif
