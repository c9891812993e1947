// console_modes: runs a program in this console and reports the console's
// input and output modes before and after it, so that a test can see that
// the program gave the console back exactly as it found it.
//
//   console_modes REPORT PROGRAM ARGS...
//
// REPORT gets "before IN OUT" and "after IN OUT" (hexadecimal); the exit
// status is the program's. Ctrl-C reaches every process of the console: this
// one ignores it (from after the program started, which would otherwise
// inherit that), and waits for the program's own end.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "win32_command_line.h"

namespace {

void report(FILE *out, const char *when)
{
    HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            NULL, OPEN_EXISTING, 0, NULL);
    HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    DWORD in_mode = 0, out_mode = 0;
    if (!GetConsoleMode(in, &in_mode) || !GetConsoleMode(screen, &out_mode))
        fprintf(out, "%s no console\n", when);
    else
        fprintf(out, "%s %lx %lx\n", when, static_cast<unsigned long>(in_mode),
                static_cast<unsigned long>(out_mode));
    CloseHandle(in);
    CloseHandle(screen);
}

}  // namespace

int main()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 3) {
        fprintf(stderr, "usage: console_modes REPORT PROGRAM ARGS...\n");
        return 125;
    }
    FILE *out = _wfopen(argv[1], L"w");
    if (out == nullptr)
        return 125;
    report(out, "before");
    std::wstring line;
    for (int i = 2; i < argc; i++)
        append_argument(line, argv[i]);
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION child = {};
    DWORD code = 127;
    if (CreateProcessW(argv[2], line.data(), NULL, NULL, TRUE, 0, NULL, NULL, &start, &child)) {
        SetConsoleCtrlHandler(NULL, TRUE);
        WaitForSingleObject(child.hProcess, INFINITE);
        GetExitCodeProcess(child.hProcess, &code);
    }
    report(out, "after");
    fclose(out);
    return static_cast<int>(code);
}
