// The in-memory screen: scripted keys, and the picture handed to a test at
// every key wait. Installing it makes screen_open choose it.
#ifndef KV_SCREEN_MEMORY_H
#define KV_SCREEN_MEMORY_H

#include <cstdint>

// Called at every key wait with the 64 KiB frame buffer and the 768 DAC levels.
typedef void (*FrameSink)(void *context, const unsigned char *frame,
                          const unsigned char *dac_levels);

// Keys are given out in order; once they run out every wait gives Esc.
void memory_screen_install(const uint16_t *keys, int count, FrameSink sink, void *context);

// Makes screen_open find no screen at all.
void memory_screen_refuse();

// Back to the real screens.
void memory_screen_remove();

struct MemoryScreenStats {
    int opens, graphics_modes, text_modes, key_waits;
};
MemoryScreenStats memory_screen_stats();

#endif
