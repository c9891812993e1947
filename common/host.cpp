// The host layer's parts that are the same on every system.
#include "host.h"

#include <sys/stat.h>

FILE *open_input_file(const char *path)
{
    FILE *stream = fopen(path, "rb");
    if (stream == NULL)
        return NULL;
    struct stat info;
    // Asks the open stream, not the path, which might name something else by now.
    if (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
        fclose(stream);
        return NULL;
    }
    return stream;
}

int is_directory(const char *path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int finish_output(const char *program, int status)
{
    // ferror catches an earlier failed write that a successful last flush would hide.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "%s: write error on standard output\n", program);
        return STATUS_OUTPUT_ERROR;
    }
    return status;
}

const char *base_name(const char *path)
{
    // Without a separator the whole path is the name; "a/b" gives "b", "a/" an empty string. The
    // result points into `path`.
    const char *name = path;
    for (const char *p = path; *p != 0; p++)
        if (*p == '/' || (HOST_BACKSLASH_PATHS && (*p == '\\' || *p == ':')))
            name = p + 1;
    return name;
}
