// kvshow_memory: the real kvshow run in this process on the in-memory screen,
// so that its reads can be counted (strace -c) and timed without a terminal.
//
//   kvshow_memory KEYS [kvshow arguments]
//
// Every key wait is answered with the space bar, KEYS times, then with Esc.
// The number of key waits goes to standard error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "screen_memory.h"
#include "viewer.h"

namespace {

enum { MAX_KEYS = 1 << 20 };
uint16_t keys[MAX_KEYS];

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: kvshow_memory KEYS [kvshow arguments]\n");
        return 1;
    }
    long count = strtol(argv[1], nullptr, 10);
    count = count < 0 ? 0 : count > long{MAX_KEYS} ? long{MAX_KEYS} : count;
    for (long i = 0; i < count; i++)
        keys[i] = 0x3920;  // space
    memory_screen_install(keys, static_cast<int>(count), nullptr, nullptr);
    argv[1] = argv[0];
    int status = kvshow_main(argc - 1, argv + 1);
    fprintf(stderr, "key waits: %d\n", memory_screen_stats().key_waits);
    return status;
}
