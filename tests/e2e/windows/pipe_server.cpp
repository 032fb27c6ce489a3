// pipe_server receive NAME FILE: serves \\.\pipe\NAME with a single
// instance, so that only one client can ever connect, and copies what that
// client writes into FILE.
// pipe_server send NAME FILE close|disconnect: serves FILE's bytes to the one
// client, waits until it has read them all, then ends as a server may: by
// closing its end, or by disconnecting the client.
// Prints "ready" once the pipe exists, and exits 0 once the transfer is done.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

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

bool send(HANDLE pipe, const wchar_t* file, const std::wstring& ending)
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
    DWORD put = 0;
    const bool sent = WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                      put == bytes.size() && FlushFileBuffers(pipe);
    const bool ended =
        ending == L"disconnect" ? DisconnectNamedPipe(pipe) && CloseHandle(pipe) : CloseHandle(pipe);
    return sent && ended;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (!(mode == L"receive" && argc == 4) && !(mode == L"send" && argc == 5)) {
        return 2;
    }
    const std::wstring name = std::wstring(L"\\\\.\\pipe\\") + argv[2];
    const DWORD direction = mode == L"receive" ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND;
    const HANDLE pipe = CreateNamedPipeW(name.c_str(), direction, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 16,
                                         1 << 16, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
        return 1;
    }
    const bool done = mode == L"receive" ? receive(pipe, argv[3]) : send(pipe, argv[3], argv[4]);
    return done ? 0 : 1;
}
