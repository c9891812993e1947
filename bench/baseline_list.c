/* baseline_list: the yardstick for kvlist. Lists a group file with the same
 * bytes as kvlist, in the plainest fast way there is: read() of the
 * directory in 64 KiB blocks, each line formatted by hand, write() of 64 KiB
 * blocks (faster here than 1 MiB ones, which outgrow the processor's
 * cache). No stdio on the way of the entries, no checks beyond what the
 * bytes need, so that it measures what the format itself costs. POSIX. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { BLOCK = 1 << 16, LINE = 31 };

static unsigned char in[BLOCK];
static unsigned char out[BLOCK + 256];

static uint32_t le32(const unsigned char *b)
{
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

/* "%8lX": the eight nibbles spread into eight bytes, made digits all at
 * once, the leading zeros turned into blanks by a mask; one 8-byte store.
 * Little-endian machines (x86, ARM). */
static void hex8(unsigned char *field, uint32_t v)
{
    uint64_t x = v;
    x = (x | x << 16) & 0x0000FFFF0000FFFFull;
    x = (x | x << 8) & 0x00FF00FF00FF00FFull;
    x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Full; /* byte k: nibble k */
    uint64_t letters = ((x + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
    uint64_t digits = __builtin_bswap64(x + 0x3030303030303030ull + 7 * letters);
    int blanks = __builtin_clz(v | 1u) / 4; /* 0 shows as "0" */
    uint64_t mask = (1ull << (8 * blanks)) - 1;
    digits = (digits & ~mask) | (0x2020202020202020ull & mask);
    memcpy(field, &digits, 8);
}

/* Bytes before the first zero of a 12-byte name: the first zero byte of
 * each word found at once, not byte by byte. */
static int name_length(const unsigned char *name)
{
    uint64_t a;
    uint32_t b;
    memcpy(&a, name, 8);
    memcpy(&b, name + 8, 4);
    uint64_t za = (a - 0x0101010101010101ull) & ~a & 0x8080808080808080ull;
    uint64_t zb = (b - 0x01010101u) & ~b & 0x80808080u;
    if (za != 0)
        return __builtin_ctzll(za) / 8;
    return 8 + __builtin_ctzll(zb | 1ull << 32) / 8; /* 12 when none is zero */
}

static void put(const unsigned char *bytes, size_t n)
{
    while (n > 0) {
        ssize_t w = write(1, bytes, n);
        if (w <= 0)
            _exit(4);
        bytes += w;
        n -= (size_t)w;
    }
}

/* Reads until n bytes or the end of the file. */
static size_t get(int fd, unsigned char *buffer, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, buffer + got, n - got);
        if (r <= 0)
            break;
        got += (size_t)r;
    }
    return got;
}

int main(int argc, char **argv)
{
    static const char banner[] = "Korvane GRP file index lister v0.9 by Perrowin\n";
    put((const unsigned char *)banner, sizeof banner - 1);
    if (argc < 2) {
        static const char usage[] = "usage: kvlist Korvane-group-file-name\n";
        put((const unsigned char *)usage, sizeof usage - 1);
        return 1;
    }
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        static const char cant[] = "can't open input file\n";
        put((const unsigned char *)cant, sizeof cant - 1);
        return 2;
    }
    unsigned char head[16] = {0};
    get(fd, head, 16);
    int sig = 0;
    while (sig < 12 && head[sig] != 0)
        sig++;
    uint32_t count = le32(head + 12);
    int n = snprintf((char *)out, 256,
                     "\nfile signature: %.*s, entry count: %d (%Xh)\n\n"
                     "  entry name   offset     size\n",
                     sig, (const char *)head, (int32_t)count, count);
    size_t used = (size_t)n;
    uint32_t left = (int32_t)count > 0 ? count : 0;
    uint32_t offset = (count + 1u) << 4;
    while (left > 0) {
        size_t want = left < BLOCK / 16 ? (size_t)left * 16 : BLOCK;
        size_t got = get(fd, in, want);
        size_t entries = got / 16;
        const unsigned char *e = in;
        for (size_t k = 0; k < entries; k++, e += 16) {
            if (used + LINE > sizeof out) {
                put(out, used);
                used = 0;
            }
            unsigned char *line = out + used;
            /* right-aligned: 12 blanks, then all 12 bytes at the name's place;
             * what lands past the name field is overwritten below */
            memset(line, ' ', 12);
            memcpy(line + 12 - name_length(e), e, 12);
            line[12] = ' ';
            hex8(line + 13, offset);
            line[21] = ' ';
            uint32_t size = le32(e + 12);
            hex8(line + 22, size);
            line[30] = '\n';
            offset += size;
            used += LINE;
        }
        left -= (uint32_t)entries;
        if (got < want)
            break;
    }
    put(out, used);
    close(fd);
    return 0;
}
