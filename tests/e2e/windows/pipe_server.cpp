// pipe_server receive NAME FILE [OPTION...]: serves \\.\pipe\NAME with a
// single instance, so that only one client can ever connect, and copies what
// that client writes into FILE.
// pipe_server send NAME FILE close|disconnect [OPTION...]: serves FILE's
// bytes to the one client, waits until it has read them all, then ends as a
// server may: by closing its end, or by disconnecting the client.
// Options:
//   messages     a message pipe; FILE's bytes go as messages of 700 bytes,
//                with a zero-length message before the first and after each,
//                each written once the client has read all before it
//   empty-writes a byte pipe, written as with messages: zero-length writes
//                before the first block of 700 bytes and after each
//   busy MS      the server connects to its own only instance first and
//                holds it for MS milliseconds, so that every client finds
//                the pipe busy until then
// Prints "ready" once the pipe exists (and is busy, with busy), and exits 0
// once the transfer is done.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD BLOCK = 700;

struct options {
    bool messages = false;
    bool empty_writes = false;
    DWORD busy_ms = 0;
};

bool receive(HANDLE pipe, const wchar_t* file)
{
    std::FILE* copy = _wfopen(file, L"wb");
    if (copy == nullptr) {
        return false;
    }
    char block[4096];
    DWORD got = 0;
    while (ReadFile(pipe, block, sizeof block, &got, nullptr) && got > 0) {
        std::fwrite(block, 1, got, copy);
    }
    return std::fclose(copy) == 0 && CloseHandle(pipe);
}

bool write_exactly(HANDLE pipe, const char* bytes, DWORD count)
{
    static const char nothing = 0;
    bytes = count == 0 ? &nothing : bytes;
    DWORD put = 0;
    return WriteFile(pipe, bytes, count, &put, nullptr) && put == count;
}

// Writes `count` bytes, and waits until the client has read them, so that
// a zero-length write is all the client's next read can find.
bool write_and_wait(HANDLE pipe, const char* bytes, DWORD count)
{
    return write_exactly(pipe, bytes, count) && FlushFileBuffers(pipe);
}

// All of `bytes` at once, or in blocks with a zero-length write before the
// first and after each.
bool write_bytes(HANDLE pipe, const std::vector<char>& bytes, const options& with)
{
    if (!with.messages && !with.empty_writes) {
        return write_exactly(pipe, bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    if (!write_and_wait(pipe, nullptr, 0)) {
        return false;
    }
    for (std::size_t at = 0; at < bytes.size(); at += BLOCK) {
        const DWORD count = static_cast<DWORD>(bytes.size() - at < BLOCK ? bytes.size() - at : BLOCK);
        if (!write_and_wait(pipe, bytes.data() + at, count) || !write_and_wait(pipe, nullptr, 0)) {
            return false;
        }
    }
    return true;
}

bool send(HANDLE pipe, const wchar_t* file, const std::wstring& ending, const options& with)
{
    std::FILE* source = _wfopen(file, L"rb");
    if (source == nullptr) {
        return false;
    }
    std::vector<char> bytes;
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, source)) > 0;) {
        bytes.insert(bytes.end(), block, block + got);
    }
    std::fclose(source);
    const bool sent = write_bytes(pipe, bytes, with) && FlushFileBuffers(pipe);
    const bool ended =
        ending == L"disconnect" ? DisconnectNamedPipe(pipe) && CloseHandle(pipe) : CloseHandle(pipe);
    return sent && ended;
}

bool read_options(int argc, wchar_t** argv, int first, options& with)
{
    for (int i = first; i < argc; ++i) {
        const std::wstring option = argv[i];
        if (option == L"messages") {
            with.messages = true;
        } else if (option == L"empty-writes") {
            with.empty_writes = true;
        } else if (option == L"busy" && i + 1 < argc) {
            with.busy_ms = static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10));
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    const bool receiving = mode == L"receive";
    options with;
    if (!(receiving && argc >= 4) && !(mode == L"send" && argc >= 5)) {
        return 2;
    }
    if (!read_options(argc, argv, receiving ? 4 : 5, with)) {
        return 2;
    }
    const std::wstring name = std::wstring(L"\\\\.\\pipe\\") + argv[2];
    const DWORD direction = receiving ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND;
    const DWORD type = with.messages ? PIPE_TYPE_MESSAGE : PIPE_TYPE_BYTE;
    const HANDLE pipe =
        CreateNamedPipeW(name.c_str(), direction, type | PIPE_WAIT, 1, 1 << 16, 1 << 16, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        return 1;
    }
    HANDLE own_client = INVALID_HANDLE_VALUE;
    if (with.busy_ms > 0) {
        own_client = CreateFileW(name.c_str(), receiving ? GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        if (own_client == INVALID_HANDLE_VALUE) {
            return 1;
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (own_client != INVALID_HANDLE_VALUE) {
        Sleep(with.busy_ms);
        if (!CloseHandle(own_client) || !DisconnectNamedPipe(pipe)) {
            return 1;
        }
    }
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
        return 1;
    }
    const bool done = receiving ? receive(pipe, argv[3]) : send(pipe, argv[3], argv[4], with);
    return done ? 0 : 1;
}
