/* baseline_pull: the yardstick for kvpull. Finds an item by name as kvpull
 * does (the first entry whose name matches over 12 positions, A..Z folded)
 * and copies its bytes into a file named as typed, printing the same lines,
 * in the plainest fast way there is: read() of the directory in 64 KiB
 * blocks, then read() and write() of 1 MiB pieces, as dd bs=1M. POSIX. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* A multiple of 16, so that a full block holds 4096 whole entries and none is split between two
   reads. */
enum { DIRECTORY_BLOCK = 1 << 16, PIECE = 1 << 20 };

/* Serves the directory first and the copied data afterwards, so an entry's size has to be taken
   out before the copying starts. */
static unsigned char buffer[PIECE];

static uint32_t le32(const unsigned char *b)
{
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

/* A result below n means the end of the file or a read error; callers treat both alike. */
static size_t get(int fd, unsigned char *to, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, to + got, n - got);
        if (r <= 0)
            break;
        got += (size_t)r;
    }
    return got;
}

/* write() may take only part of the bytes, hence the loop. Returns 0 once everything is written, 1
   on failure. */
static int put(int fd, const unsigned char *from, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, from, n);
        if (w <= 0)
            return 1;
        from += w;
        n -= (size_t)w;
    }
    return 0;
}

static int fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
}

/* A zero in either name ends the comparison, and they match only if both end there. Twelve equal
   positions are enough, so typing "tiles000.artx" finds "tiles000.art". */
static int matches(const unsigned char *stored, const unsigned char *wanted)
{
    for (int i = 0; i < 12; i++) {
        if (stored[i] == 0 || wanted[i] == 0)
            return stored[i] == wanted[i];
        if (fold(stored[i]) != fold(wanted[i]))
            return 0;
    }
    return 1;
}

static int say(const char *line, int status)
{
    printf("%s\n", line);
    return status;
}

int main(int argc, char **argv)
{
    printf("\nKorvane GRP data extractor v0.0 by Perrowin\n");
    if (argc < 3)
        return say("usage: kvpull Korvane-group-file-name data-item", 1);
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0)
        return say("can't open input file", 2);
    unsigned char head[16] = {0};
    get(fd, head, 16);
    int sig = 0;
    while (sig < 12 && head[sig] != 0)
        sig++;
    uint32_t count = le32(head + 12);
    printf("\nsignature: %.*s, entry count: %d (%Xh)\n", sig, (const char *)head, (int32_t)count,
           count);
    const unsigned char *wanted = (const unsigned char *)argv[2];
    /* A count with its top bit set is negative as printed, and is taken as an empty directory. */
    uint32_t left = (int32_t)count > 0 ? count : 0;
    uint32_t offset = (count + 1u) << 4, size = 0;
    int found = 0;
    while (left > 0 && !found) {
        size_t want = left < DIRECTORY_BLOCK / 16 ? (size_t)left * 16 : DIRECTORY_BLOCK;
        size_t got = get(fd, buffer, want);
        size_t entries = got / 16;
        for (size_t k = 0; k < entries; k++) {
            const unsigned char *e = buffer + 16 * k;
            /* The match leaves the loop before its own size is added, so offset is the start of
               its data. */
            if (matches(e, wanted)) {
                size = le32(e + 12);
                found = 1;
                break;
            }
            offset += le32(e + 12);
        }
        left -= (uint32_t)entries;
        if (got < want)
            break;
    }
    if (!found)
        return say("can't find data", 10);
    /* Opened only after the item is found, so a mistyped name neither creates nor empties a file. */
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0)
        return say("can't open output file", 1);
    if (lseek(fd, (off_t)offset, SEEK_SET) < 0)
        return say("can't read data", 12);
    /* An item of size 0 skips the loop and leaves an empty file. */
    for (uint32_t rest = size; rest > 0;) {
        size_t piece = rest < PIECE ? rest : PIECE;
        size_t got = get(fd, buffer, piece);
        /* What was read is written before the length is checked, so a cut-off archive still yields
           the bytes it has, along with status 12. */
        if (put(out, buffer, got) != 0)
            return say("can't write output file", 13);
        if (got < piece)
            return say("can't read data", 12);
        rest -= (uint32_t)piece;
    }
    /* Some file systems report a failed write only at close, so its result counts too. */
    if (close(out) != 0)
        return say("can't write output file", 13);
    close(fd);
    return 0;
}
