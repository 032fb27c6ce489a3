// What the output path names on Windows.
#include "target.hpp"

#include "names.hpp"
#include "standard_handles.hpp"

#include <windows.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD INHERITED_ATTRIBUTES = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// What a file found at the output path gets.
void look_at_file(output_target& target, const BY_HANDLE_FILE_INFORMATION& info)
{
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return; // unusable
    }
    // Windows refuses to put a file in the place of a read-only one, and
    // that refusal does not pass, so it is not waited for.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return; // unusable
    }
    target.kind = output_kind::replace;
    target.inherited = {true, info.dwFileAttributes & INHERITED_ATTRIBUTES};
}

// A console or a missing standard output has no identity to compare, nor
// has a pipe without a name.
file_identity standard_output_identity()
{
    return identity_of(standard_handle(1));
}

// The caller's standard handle for `stream`, written into as it was given:
// a file from where the caller left it, a pipe or a console as it comes.
void look_up_standard_handle(output_target& target, int stream)
{
    target.is_standard_output = stream == 1;
    target.file = duplicate_standard_handle(stream);
    if (!target.file || !may_be_written(target.file.get())) {
        target.file.reset();
        return; // unusable
    }
    target.kind = output_kind::descriptor;
    target.identity = identity_of(target.file.get());
    target.is_standard_output =
        target.is_standard_output || same_file(target.identity, standard_output_identity());
}

} // namespace

output_target look_up_output(const fs::path& path)
{
    output_target target;
    target.path = path;
    if (const int stream = standard_stream_named(path); stream >= 0) {
        look_up_standard_handle(target, stream);
        return target;
    }
    // A pipe and a device are told by their names, since opening either only
    // to look can act on it; they are opened once, to write. Either one
    // given as the input too is then refused before either end is opened.
    if (const std::optional<file_identity> pipe = pipe_named_by(path)) {
        target.kind = output_kind::stream;
        target.identity = *pipe;
        // Messages keep out of the pipe that standard output is open on.
        target.is_standard_output = same_file(target.identity, standard_output_identity());
        return target;
    }
    if (const std::optional<file_identity> device = device_named_by(path)) {
        target.kind = output_kind::stream;
        target.identity = *device;
        return target;
    }
    // Only to look: no access, shared with everyone, directories included.
    const HANDLE probe =
        CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        // Nothing there, or a path the creation will refuse; but a link that
        // leads round to itself names nothing that could be worked out, and
        // is not replaced as if it were a file.
        const DWORD error = GetLastError();
        const bool loop = error == ERROR_CANT_RESOLVE_FILENAME || error == ERROR_TOO_MANY_LINKS;
        target.kind = loop ? output_kind::unusable : output_kind::replace;
        return target;
    }
    const unique_file looked_at(reinterpret_cast<native_file>(probe));
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(probe) != FILE_TYPE_DISK || !GetFileInformationByHandle(probe, &info)) {
        target.kind = output_kind::stream; // a device that its name did not show
        return target;
    }
    // Known even where the file is unusable (read-only, a directory), so
    // that given as the input too it is told as the same file.
    target.identity = identity_of(looked_at.get());
    // cmd's > and >> hand the program the output itself as its standard
    // output, however either path is spelled.
    target.is_standard_output = same_file(target.identity, standard_output_identity());
    look_at_file(target, info);
    return target;
}

unique_file open_stream(const output_target& target)
{
    unique_file stream =
        open_existing(target.path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL);
    if (stream && GetFileType(reinterpret_cast<HANDLE>(stream.get())) == FILE_TYPE_DISK) {
        return unique_file();
    }
    return stream;
}

unique_file open_replaced(const output_target& target)
{
    if (target.kind != output_kind::replace || !target.identity.known) {
        return {};
    }
    unique_file replaced = open_existing(target.path, GENERIC_READ, SHARE_ALL, FILE_ATTRIBUTE_NORMAL);
    if (replaced && (GetFileType(reinterpret_cast<HANDLE>(replaced.get())) != FILE_TYPE_DISK ||
                     !same_file(identity_of(replaced.get()), target.identity))) {
        return {};
    }
    return replaced;
}

} // namespace platform
