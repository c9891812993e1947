// The host layer on Windows.
#include "host.h"

#include <cstdlib>

#include <io.h>
#include <windows.h>

#include "shown_name.h"

// The ZIP package's folder holds the programs and manual\NAME.html.
const char manual_page_format[] = "manual\\%s.html, in the programs' folder";

// st_ino means nothing on Windows: compare volume and file index instead.
// Names ignore letter case there, which this test sees through too.
int is_same_file(FILE *stream, const char *path)
{
    HANDLE open_handle = reinterpret_cast<HANDLE>(_get_osfhandle(fileno(stream)));
    HANDLE other = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (other == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION a, b;
    int same = GetFileInformationByHandle(open_handle, &a) &&
               GetFileInformationByHandle(other, &b) &&
               a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
               a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(other);
    return same;
}

long read_at(FILE *, unsigned char *, size_t, int64_t)
{
    return READ_AT_NONE;  // the stream's own seek and read serve instead
}

int can_seek(FILE *stream)
{
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fileno(stream)));
    return GetFileType(handle) == FILE_TYPE_DISK;
}

// A console is the terminal here; NUL, which the C library counts as a
// terminal too (a character device), is not one anyone sees.
int names_on(FILE *stream)
{
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode;
    if (!GetConsoleMode(handle, &mode))
        return NAMES_RAW;
    return GetConsoleOutputCP() == CP_UTF8 ? NAMES_UTF8 : NAMES_ASCII;
}

int output_names()
{
    return names_on(stdout);
}

// rename() there refuses a name that exists.
int replace_file(const char *from, const char *to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}

// ---- the way out ----

namespace {

enum { RESTORES_MAX = 8 };

RestoreRoutine restores[RESTORES_MAX];
volatile LONG restore_count;
CRITICAL_SECTION list_lock;
INIT_ONCE lock_made = INIT_ONCE_STATIC_INIT;
int exit_hook_set;

BOOL CALLBACK make_lock(PINIT_ONCE, PVOID, PVOID *)
{
    InitializeCriticalSection(&list_lock);
    return TRUE;
}

void lock_list()
{
    InitOnceExecuteOnce(&lock_made, make_lock, NULL, NULL);
    EnterCriticalSection(&list_lock);
}

void run_restores()
{
    lock_list();
    for (LONG i = restore_count - 1; i >= 0; i--)
        restores[i]();
    restore_count = 0;
    LeaveCriticalSection(&list_lock);
}

// Console control events arrive on a thread of their own; the program ends
// from there as a POSIX one does on its signal: Ctrl-C as SIGINT (2), the
// others as SIGTERM (15) -- Ctrl-Break, the console closing, log-off.
BOOL WINAPI on_console_event(DWORD event)
{
    run_restores();
    ExitProcess(STATUS_SIGNAL_BASE + (event == CTRL_C_EVENT ? 2 : 15));
    return TRUE;
}

void at_exit()
{
    run_restores();
}

}  // namespace

void quit_register(RestoreRoutine restore)
{
    lock_list();
    int known = 0;
    for (LONG i = 0; i < restore_count; i++)
        known = known || restores[i] == restore;
    if (!known && restore_count < RESTORES_MAX) {
        if (restore_count == 0)
            SetConsoleCtrlHandler(on_console_event, TRUE);
        restores[restore_count] = restore;
        restore_count = restore_count + 1;
    }
    if (!exit_hook_set && atexit(at_exit) == 0)
        exit_hook_set = 1;
    LeaveCriticalSection(&list_lock);
}

void quit_unregister(RestoreRoutine restore)
{
    lock_list();
    LONG kept = 0;
    for (LONG i = 0; i < restore_count; i++)
        if (restores[i] != restore)
            restores[kept++] = restores[i];
    if (kept == 0 && restore_count > 0)
        SetConsoleCtrlHandler(on_console_event, FALSE);
    restore_count = kept;
    LeaveCriticalSection(&list_lock);
}
