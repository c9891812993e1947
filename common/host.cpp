#include "host.h"

#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "shown_name.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>
#endif

FILE *open_input_file(const char *path)
{
    FILE *stream = fopen(path, "rb");
    if (stream == NULL)
        return NULL;
    struct stat info;
    if (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
        fclose(stream);
        return NULL;
    }
    return stream;
}

#ifdef _WIN32
// st_ino means nothing on Windows: compare volume and file index instead.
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
int can_seek(FILE *stream)
{
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fileno(stream)));
    return GetFileType(handle) == FILE_TYPE_DISK;
}

long read_at(FILE *, unsigned char *, size_t, int64_t)
{
    return READ_AT_NONE;  // the stream's own seek and read serve instead
}
int output_names()
{
    if (!_isatty(_fileno(stdout)))
        return NAMES_RAW;
    return GetConsoleOutputCP() == CP_UTF8 ? NAMES_UTF8 : NAMES_ASCII;
}
#else
// The user's character set from the environment (LC_ALL, LC_CTYPE, LANG),
// without leaving the program's own locale changed: numbers and everything
// else keep printing as in the C locale.
static int locale_is_utf8()
{
    const char *current = setlocale(LC_CTYPE, NULL);
    char saved[256] = "C";
    if (current != NULL && strlen(current) < sizeof saved)
        strcpy(saved, current);
    int utf8 = 0;
    if (setlocale(LC_CTYPE, "") != NULL) {
        const char *codeset = nl_langinfo(CODESET);
        utf8 = strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0;
    }
    setlocale(LC_CTYPE, saved);
    return utf8;
}

int output_names()
{
    if (!isatty(fileno(stdout)))
        return NAMES_RAW;
    return locale_is_utf8() ? NAMES_UTF8 : NAMES_ASCII;
}

long read_at(FILE *stream, unsigned char *buffer, size_t count, int64_t at)
{
    int fd = fileno(stream);
    if (fd < 0)
        return READ_AT_NONE;
    size_t got = 0;
    while (got < count) {
        ssize_t n = pread(fd, buffer + got, count - got, static_cast<off_t>(at) + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && got == 0 && (errno == ESPIPE || errno == EINVAL || errno == EBADF))
            return READ_AT_NONE;  // not a file that can be read at a position
        if (n < 0)
            return READ_AT_FAILED;
        if (n == 0)
            break;  // the end of the file, where fread would stop too
        got += static_cast<size_t>(n);
    }
    return static_cast<long>(got);
}

int can_seek(FILE *stream)
{
    return lseek(fileno(stream), 0, SEEK_CUR) >= 0;
}

int is_same_file(FILE *stream, const char *path)
{
    struct stat open_info, path_info;
    if (fstat(fileno(stream), &open_info) != 0 || stat(path, &path_info) != 0)
        return 0;
    return open_info.st_dev == path_info.st_dev && open_info.st_ino == path_info.st_ino;
}
#endif

int finish_output(const char *program, int status)
{
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "%s: write error on standard output\n", program);
        return STATUS_OUTPUT_ERROR;
    }
    return status;
}
