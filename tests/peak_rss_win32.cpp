// peak_rss on Windows: runs a program and writes its peak working set in
// KiB to a report file; its own exit status is the program's.
//
//   peak_rss REPORT 0 PROGRAM ARGS...
//
// Windows has no file size limit to give the program, so the limit must be
// 0. Some systems (Wine) keep no peak for another process: the report is 0.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "win32_command_line.h"

int main()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 4 || wcscmp(argv[2], L"0") != 0) {
        fprintf(stderr, "usage: peak_rss REPORT 0 PROGRAM ARGS...\n");
        return 125;
    }
    std::wstring line;
    for (int i = 3; i < argc; i++)
        append_argument(line, argv[i]);
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessW(argv[3], line.data(), NULL, NULL, TRUE, 0, NULL, NULL, &start, &child))
        return 127;
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    size_t peak = GetProcessMemoryInfo(child.hProcess, &counters, sizeof counters)
                      ? counters.PeakWorkingSetSize / 1024
                      : 0;
    FILE *report = _wfopen(argv[1], L"w");
    if (report == nullptr || fprintf(report, "%zu\n", peak) < 0 || fclose(report) != 0)
        return 125;
    return static_cast<int>(code);
}
