/* baseline_list: the yardstick for kvlist. Lists a group file exactly as
 * kvlist does (the same bytes), but the plainest fast way: the directory read
 * in 1 MiB blocks, the hex formatted by hand, the lines written in 1 MiB
 * blocks. Plain C and stdio only, so that it measures what the format
 * itself costs and nothing of ours. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

enum { BLOCK = 1 << 20, LINE = 31 };

static unsigned char in[BLOCK];
static unsigned char out[BLOCK];

static void hex8(unsigned char *field, uint32_t v)
{
    static const char digits[] = "0123456789ABCDEF";
    int i = 7;
    do {
        field[i--] = (unsigned char)digits[v & 15u];
        v >>= 4;
    } while (v != 0);
    while (i >= 0)
        field[i--] = ' ';
}

static uint32_t le32(const unsigned char *b)
{
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

/* One line per whole entry in in[0..n), 16 bytes each. */
static size_t format_entries(const unsigned char *e, size_t entries, uint32_t *offset,
                             unsigned char *line)
{
    for (size_t k = 0; k < entries; k++, e += 16, line += LINE) {
        int length = 0;
        while (length < 12 && e[length] != 0)
            length++;
        int pad = 12 - length;
        for (int i = 0; i < 12; i++)
            line[i] = i < pad ? ' ' : e[i - pad];
        line[12] = ' ';
        hex8(line + 13, *offset);
        line[21] = ' ';
        uint32_t size = le32(e + 12);
        hex8(line + 22, size);
        line[30] = '\n';
        *offset += size;
    }
    return entries * LINE;
}

int main(int argc, char **argv)
{
    puts("Korvane GRP file index lister v0.9 by Perrowin");
    if (argc < 2) {
        puts("usage: kvlist Korvane-group-file-name");
        return 1;
    }
    FILE *f = fopen(argv[1], "rb");
    if (f == NULL) {
        puts("can't open input file");
        return 2;
    }
    unsigned char head[16] = {0};
    size_t got = fread(head, 1, 16, f);
    if (got < 16)
        memset(head + 12, 0, 4); /* kvlist reads the count only behind a whole signature */
    int sig = 0;
    while (sig < 12 && head[sig] != 0)
        sig++;
    uint32_t count = le32(head + 12);
    printf("\nfile signature: %.*s, entry count: %d (%Xh)\n\n", sig, (const char *)head,
           (int32_t)count, count);
    puts("  entry name   offset     size");
    fflush(stdout);
    uint32_t left = (int32_t)count > 0 ? count : 0;
    uint32_t offset = (count + 1u) << 4;
    size_t kept = 0; /* bytes of a cut entry carried into the next block */
    size_t out_used = 0;
    while (left > 0) {
        size_t n = fread(in + kept, 1, BLOCK - kept, f) + kept;
        size_t entries = n / 16;
        if (entries > left)
            entries = left;
        if (entries == 0)
            break;
        /* a block of entries makes more than a block of lines: write as it fills */
        size_t done = 0;
        while (done < entries) {
            size_t chunk = entries - done;
            size_t room = (BLOCK - out_used) / LINE;
            if (chunk > room)
                chunk = room;
            out_used += format_entries(in + 16 * done, chunk, &offset, out + out_used);
            done += chunk;
            if ((BLOCK - out_used) / LINE == 0) {
                fwrite(out, 1, out_used, stdout);
                out_used = 0;
            }
        }
        left -= (uint32_t)entries;
        kept = n - 16 * entries;
        memmove(in, in + 16 * entries, kept);
        if (n < BLOCK)
            break;
    }
    fwrite(out, 1, out_used, stdout);
    fclose(f);
    return fflush(stdout) != 0 ? 4 : 0;
}
