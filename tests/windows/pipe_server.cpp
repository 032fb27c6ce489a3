// pipe_server NAME FILE: serves \\.\pipe\NAME with a single instance, so that
// only one client can ever connect, and copies what that client writes into
// FILE. Prints "ready" once the pipe exists.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        return 2;
    }
    const std::wstring name = std::wstring(L"\\\\.\\pipe\\") + argv[1];
    const HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0,
                                         1 << 16, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
        return 1;
    }
    std::FILE* copy = _wfopen(argv[2], L"wb");
    if (copy == nullptr) {
        return 1;
    }
    char block[4096];
    DWORD got = 0;
    while (ReadFile(pipe, block, sizeof block, &got, nullptr) && got > 0) {
        std::fwrite(block, 1, got, copy);
    }
    return std::fclose(copy) == 0 ? 0 : 1;
}
