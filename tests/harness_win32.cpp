// Scratch directories and programs run by CreateProcess, on Windows. Names
// are UTF-8 here as in the programs (their manifest makes it the code page),
// and go to Windows as UTF-16, so that no name is changed on the way.
#include "harness.h"
#include "win32_command_line.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

const bool windows_host = true;

namespace {

std::wstring wide(const std::string &utf8)
{
    if (utf8.empty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), NULL, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// A file the child writes into and this process reads back; gone when closed.
HANDLE temp_file()
{
    static unsigned serial;
    std::filesystem::path dir = std::filesystem::temp_directory_path();
    for (;;) {
        std::wstring name = (dir / (L"kvout." + std::to_wstring(GetCurrentProcessId()) + L"." +
                                    std::to_wstring(serial++)))
                                .wstring();
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
        HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                               CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                               NULL);
        if (h != INVALID_HANDLE_VALUE)
            return h;
        if (GetLastError() != ERROR_FILE_EXISTS) {
            fprintf(stderr, "cannot make a file in %s\n", dir.string().c_str());
            abort();
        }
    }
}

std::string slurp(HANDLE h)
{
    std::string out;
    SetFilePointer(h, 0, NULL, FILE_BEGIN);
    char buffer[65536];
    DWORD n;
    while (ReadFile(h, buffer, sizeof buffer, &n, NULL) && n > 0)
        out.append(buffer, n);
    return out;
}

}  // namespace

ScratchDir::ScratchDir()
{
    static unsigned serial;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
        std::filesystem::path p = base / ("kvtest." + std::to_string(GetCurrentProcessId()) + "." +
                                          std::to_string(serial++));
        std::error_code error;
        if (std::filesystem::create_directory(p, error)) {
            dir_ = p.string();
            return;
        }
        if (error) {
            fprintf(stderr, "cannot make a scratch directory in %s\n", base.string().c_str());
            abort();
        }
    }
}

RunResult run_program(const std::string &program, const std::vector<std::string> &args,
                      const std::string &cwd, const std::string &stdout_path)
{
    std::wstring line;
    append_argument(line, wide(program));
    for (const std::string &a : args)
        append_argument(line, wide(a));
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE out = stdout_path.empty()
                     ? temp_file()
                     : CreateFileW(wide(stdout_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                   OPEN_EXISTING, 0, NULL);
    HANDLE err = temp_file();
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, NULL);
    if (out == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "cannot open %s\n", stdout_path.c_str());
        abort();
    }
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in;
    start.hStdOutput = out;
    start.hStdError = err;
    PROCESS_INFORMATION child = {};
    std::wstring dir = wide(cwd);
    fflush(NULL);
    RunResult result;
    DWORD start_error = 0;
    if (CreateProcessW(wide(program).c_str(), line.data(), NULL, NULL, TRUE, 0, NULL,
                       cwd.empty() ? NULL : dir.c_str(), &start, &child)) {
        WaitForSingleObject(child.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(child.hProcess, &code);
        result.status = static_cast<int>(code);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    } else {
        result.status = 127;  // as a shell says of a program it cannot start
        start_error = GetLastError();
    }
    if (stdout_path.empty())
        result.out = slurp(out);
    result.err = slurp(err);
    if (start_error != 0)  // said where ctest shows it, not in what the program wrote
        fprintf(stderr, "harness: CreateProcess of %s failed, error %lu\n", program.c_str(),
                static_cast<unsigned long>(start_error));
    CloseHandle(out);
    CloseHandle(err);
    CloseHandle(in);
    return result;
}

std::string piped_input_name()
{
    return "\\\\.\\pipe\\kvtest-" + std::to_string(GetCurrentProcessId());
}

namespace {

// The program opens the pipe by its name and reads it; a thread of this
// process writes the first `good` bytes of the file into it meanwhile, until
// the program has them or goes away. Then the pipe is closed, and the reader
// meets its end (ERROR_BROKEN_PIPE) after the last byte, as after a writer's
// exit; or, when `broken`, disconnected: the reader's next read fails.
RunResult run_on_pipe(const std::string &program, const Bytes &bytes, size_t good, bool broken,
                      const std::vector<std::string> &more, const std::string &cwd)
{
    std::wstring name = wide(piped_input_name());
    HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                   65536, 65536, 0, NULL);
    if (pipe == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "cannot make the pipe %s\n", piped_input_name().c_str());
        abort();
    }
    std::thread writer([pipe, &bytes, good, broken] {
        if (ConnectNamedPipe(pipe, NULL) || GetLastError() == ERROR_PIPE_CONNECTED) {
            size_t done = 0, end = std::min(good, bytes.size());
            DWORD n = 0;
            while (done < end &&
                   WriteFile(pipe, bytes.data() + done,
                             static_cast<DWORD>(std::min<size_t>(end - done, 65536)), &n, NULL))
                done += n;
            FlushFileBuffers(pipe);  // until the reader has every byte
            if (broken)
                DisconnectNamedPipe(pipe);
        }
        CloseHandle(pipe);
    });
    std::vector<std::string> args = {piped_input_name()};
    args.insert(args.end(), more.begin(), more.end());
    RunResult result = run_program(program, args, cwd);
    // a program that never opened the pipe leaves the writer waiting for it
    HANDLE release = CreateFileW(name.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (release != INVALID_HANDLE_VALUE)
        CloseHandle(release);
    writer.join();
    return result;
}

}  // namespace

RunResult run_reading_pipe(const std::string &program, const std::string &file,
                           const std::vector<std::string> &more, const std::string &cwd)
{
    Bytes bytes = fixture::read_file(file);
    return run_on_pipe(program, bytes, bytes.size(), false, more, cwd);
}

RunResult run_reading_broken_pipe(const std::string &program, const std::string &file, size_t good,
                                  const std::vector<std::string> &more, const std::string &cwd)
{
    return run_on_pipe(program, fixture::read_file(file), good, true, more, cwd);
}

FILE *open_pipe_from(const std::string &path)
{
    HANDLE read_end, write_end;
    if (!CreatePipe(&read_end, &write_end, NULL, 65536))
        return NULL;
    // the writer ends with the file written, or when the reader has gone
    std::thread([write_end, bytes = fixture::read_file(path)] {
        size_t done = 0;
        DWORD n = 0;
        while (done < bytes.size() &&
               WriteFile(write_end, bytes.data() + done,
                         static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 65536)), &n, NULL))
            done += n;
        CloseHandle(write_end);
    }).detach();
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(read_end), _O_RDONLY | _O_BINARY);
    return fd < 0 ? NULL : _fdopen(fd, "rb");
}

int close_pipe(FILE *stream)
{
    return fclose(stream);
}

std::string as_printed(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

FILE *stream_without_positioned_read(Bytes &bytes)
{
    FILE *f = tmpfile();
    if (f != NULL && (fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fseek(f, 0, SEEK_SET) != 0)) {
        fclose(f);
        return NULL;
    }
    return f;
}

// strace and pseudo-terminals are Linux's: the tests that need them skip on
// Windows before they get here.
bool strace_works()
{
    return false;
}

RunResult run_with_read_faults(const std::string &, const std::vector<std::string> &,
                               const std::string &, int, const std::string &)
{
    fprintf(stderr, "run_with_read_faults: no strace on Windows\n");
    abort();
}

RunResult run_on_terminal(const std::string &, const std::vector<std::string> &, const std::string &,
                          const std::string &)
{
    fprintf(stderr, "run_on_terminal: no pseudo-terminal on Windows\n");
    abort();
}

bool limit_file_size(long long)
{
    return false;  // Windows has no limit of this kind
}

void unlimit_file_size()
{
}
