// Every file kvexport writes goes into DIR under a temporary name and is
// renamed over its real name only when it is whole: a run that fails half
// way, on a full disk say, leaves the old file or none, never a part of one.
#include <cstring>

#include "exporter.h"
#include "host.h"

namespace {

enum { NAME_ROOM = 64 };  // the longest name written beneath DIR, with ".tmp"

char directory[OUTPUT_PATH_SIZE];

// DIR/name + suffix; output_directory left room for every name we write.
void join(char *path, const char *name, const char *suffix)
{
    size_t d = strlen(directory), n = strlen(name), s = strlen(suffix);
    if (d + n + s + 1 > OUTPUT_PATH_SIZE) {
        path[0] = 0;  // no such file can be opened
        return;
    }
    memcpy(path, directory, d);
    memcpy(path + d, name, n);
    memcpy(path + d + n, suffix, s + 1);
}

}  // namespace

int output_directory(const char *dir)
{
    size_t n = strlen(dir);
    if (n + 1 + NAME_ROOM > OUTPUT_PATH_SIZE)
        return 1;
    memcpy(directory, dir, n + 1);
    char last = n > 0 ? dir[n - 1] : 0;
    if (n > 0 && last != '/' && !(HOST_BACKSLASH_PATHS && (last == '\\' || last == ':')))
        memcpy(directory + n, "/", 2);
    return 0;
}

Cause output_open(OutputFile *out, const char *name, FILE *archive)
{
    join(out->path, name, "");
    join(out->temp, name, ".tmp");
    out->file = NULL;
    // renaming over the archive's name (or a link to it) would lose it
    if (is_same_file(archive, out->path) || is_same_file(archive, out->temp))
        return CAUSE_IS_ARCHIVE;
    // a link left at the temporary name must not take the bytes elsewhere
    remove(out->temp);
    out->file = fopen(out->temp, "wb");
    return out->file == NULL ? CAUSE_CANT_OPEN : CAUSE_NONE;
}

Cause output_commit(OutputFile *out, int failed)
{
    int closed = fclose(out->file) == 0;
    out->file = NULL;
    if (failed || !closed) {
        remove(out->temp);
        return CAUSE_CANT_WRITE;
    }
    if (replace_file(out->temp, out->path) != 0) {
        remove(out->temp);
        return CAUSE_CANT_OPEN;  // the name cannot be had (a directory of that name, say)
    }
    return CAUSE_NONE;
}

void output_abandon(OutputFile *out)
{
    if (out->file == NULL)
        return;
    fclose(out->file);
    out->file = NULL;
    remove(out->temp);
}
