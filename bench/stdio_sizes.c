/* stdio_sizes: an LD_PRELOAD library that notes the largest request a
 * program hands to fread and fwrite (and their unlocked forms), and prints
 * them to standard error at exit. It shows what the program itself asks
 * for, whatever stdio then does beneath. glibc only; benchmarks only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

/* glibc may define these as macros when optimising */
#undef fread_unlocked
#undef fwrite_unlocked

typedef size_t (*stdio_call)(void *, size_t, size_t, FILE *);

static size_t largest_read, largest_write;
static unsigned long reads, writes;

static void report(void)
{
    fprintf(stderr, "stdio_sizes: %lu freads, largest %zu bytes; %lu fwrites, largest %zu bytes\n",
            reads, largest_read, writes, largest_write);
}

static stdio_call next_call(const char *name)
{
    static int registered;
    if (!registered) {
        registered = 1;
        atexit(report);
    }
    return (stdio_call)dlsym(RTLD_NEXT, name);
}

static void note(size_t *largest, unsigned long *count, size_t size, size_t n)
{
    (*count)++;
    if (size * n > *largest)
        *largest = size * n;
}

size_t fread(void *buffer, size_t size, size_t n, FILE *stream)
{
    static stdio_call real;
    if (real == NULL)
        real = next_call("fread");
    note(&largest_read, &reads, size, n);
    return real(buffer, size, n, stream);
}

size_t fread_unlocked(void *buffer, size_t size, size_t n, FILE *stream)
{
    static stdio_call real;
    if (real == NULL)
        real = next_call("fread_unlocked");
    note(&largest_read, &reads, size, n);
    return real(buffer, size, n, stream);
}

size_t fwrite(const void *buffer, size_t size, size_t n, FILE *stream)
{
    static stdio_call real;
    if (real == NULL)
        real = next_call("fwrite");
    note(&largest_write, &writes, size, n);
    return real((void *)buffer, size, n, stream);
}

size_t fwrite_unlocked(const void *buffer, size_t size, size_t n, FILE *stream)
{
    static stdio_call real;
    if (real == NULL)
        real = next_call("fwrite_unlocked");
    note(&largest_write, &writes, size, n);
    return real((void *)buffer, size, n, stream);
}
