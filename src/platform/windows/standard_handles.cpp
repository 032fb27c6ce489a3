/*
 * Turns a Linux-style stream path into a number from 0 to 2, and that number into a handle,
 * borrowed or duplicated. Duplication starts from the borrowed handle, so a missing stream ends
 * both ways empty-handed. A separate check tells whether a handle takes writes.
 */
#include "standard_handles.hpp"

#include <windows.h>

#include <array>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Indexed by stream number, in step with STANDARD_HANDLES: 1 is /dev/stdout here and
// STD_OUTPUT_HANDLE there.
constexpr std::array<const wchar_t*, 3> STREAM_NAMES = {L"/dev/stdin", L"/dev/stdout", L"/dev/stderr"};
constexpr std::array<DWORD, 3> STANDARD_HANDLES = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

} // namespace

int standard_stream_named(const fs::path& path)
{
    for (std::size_t stream = 0; stream < STREAM_NAMES.size(); ++stream) {
        if (path.native() == STREAM_NAMES[stream]) {
            return static_cast<int>(stream);
        }
    }
    return -1;
}

native_file standard_handle(int stream)
{
    if (stream < 0 || stream >= static_cast<int>(STANDARD_HANDLES.size())) {
        return NO_FILE;
    }
    // A process started without one has null there.
    const HANDLE handle = GetStdHandle(STANDARD_HANDLES[static_cast<std::size_t>(stream)]);
    return handle == nullptr ? NO_FILE : reinterpret_cast<native_file>(handle);
}

unique_file duplicate_standard_handle(int stream)
{
    const native_file given = standard_handle(stream);
    HANDLE own = nullptr;
    // DUPLICATE_SAME_ACCESS makes the system ignore the zero access mask; closing the copy leaves
    // the caller's handle open.
    if (given == NO_FILE || !DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(given),
                                             GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return {};
    }
    return unique_file(reinterpret_cast<native_file>(own));
}

bool may_be_written(native_file file)
{
    const auto handle = reinterpret_cast<HANDLE>(file);
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return true;
    }
    // Access is checked before anything is written, and a file takes an
    // empty write as nothing at all.
    DWORD put = 0;
    static const char nothing = 0;
    // With no OVERLAPPED given, WriteFile requires somewhere to put its count, though only success
    // matters here.
    return WriteFile(handle, &nothing, 0, &put, nullptr) != 0;
}

} // namespace platform
