// Building a Windows command line for CreateProcessW, for the test programs
// that start others on Windows (the harness, console_modes, peak_rss).
#ifndef KV_TEST_WIN32_COMMAND_LINE_H
#define KV_TEST_WIN32_COMMAND_LINE_H

#include <string>

// One argument as the C library's start-up code splits the command line
// again: quoted when it holds blanks or quotes or is empty, backslashes
// doubled only where a quote follows them.
inline void append_argument(std::wstring &line, const std::wstring &arg)
{
    if (!line.empty())
        line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            backslashes++;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

#endif
