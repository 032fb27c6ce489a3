// launch COMMAND-LINE-HEX: runs the command line given as hexadecimal UTF-16
// code units, exactly, even where they are no valid UTF-16 (a lone
// surrogate), as PowerShell or any CreateProcessW caller can. Exits with the
// program's exit status.
#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        return 125;
    }
    std::wstring command_line;
    const std::wstring hex = argv[1];
    for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
        command_line += static_cast<wchar_t>(std::wcstoul(hex.substr(i, 4).c_str(), nullptr, 16));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &command_line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return 126;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 127;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
