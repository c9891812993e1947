/*
 * Plays a scripted user and counts what the screen layer asks for; installing restarts both script
 * and counters.
 */
#include "screen_memory.h"

#include "backend.h"

namespace {

// Borrowed, not copied: the caller's array must outlive the key reads.
const uint16_t *script;
int script_length;
int script_next;
FrameSink sink;
void *sink_context;
MemoryScreenStats stats;

}  // namespace

void memory_screen_install(const uint16_t *keys, int count, FrameSink frame_sink, void *context)
{
    script = keys;
    script_length = count;
    script_next = 0;
    sink = frame_sink;
    sink_context = context;
    stats = MemoryScreenStats{};
    screen_force(SCREEN_MEMORY_ONLY);
}

void memory_screen_refuse()
{
    memory_screen_install(nullptr, 0, nullptr, nullptr);
    // Must come after the install, which forces the memory screen itself.
    screen_force(SCREEN_NONE);
}

// Leaves the counters alone, so they can still be read afterwards.
void memory_screen_remove()
{
    screen_force(SCREEN_REAL);
}

MemoryScreenStats memory_screen_stats()
{
    return stats;
}

int memory_open()
{
    stats.opens++;
    return 0;
}

void memory_set_mode(int mode)
{
    if (mode == MODE_GRAPHICS)
        stats.graphics_modes++;
    else
        stats.text_modes++;
}

uint16_t memory_read_key()
{
    stats.key_waits++;
    // Runs before a key is taken: with two keys, the third call precedes the first Esc.
    if (sink != nullptr)
        sink(sink_context, frame_buffer, dac_levels);
    if (script_next < script_length)
        return script[script_next++];
    return KEY_ESC;
}
