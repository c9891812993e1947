// Keyboard BIOS codes from the keyboard's own scan codes (set 1, as the PC
// keyboard sends them and as Windows hands them to windows and consoles),
// so a key means the same whatever the keyboard layout. No system calls:
// the Win32 window and the Windows console share it, and it is tested on
// every host.
#ifndef KV_SCAN_KEYS_H
#define KV_SCAN_KEYS_H

#include <cstdint>

#include "keys.h"

// The state of the modifier and lock keys when a key went down.
enum {
    SCAN_SHIFT = 1,
    SCAN_CTRL = 2,
    SCAN_ALT = 4,
    SCAN_CAPS_LOCK = 8,
    SCAN_NUM_LOCK = 16,
};

// The code of the key with scan code `scan` (`extended`: it came with the
// E0h prefix, as the grey keys do), or 0 for a key that gives none: a
// modifier or a lock key alone, or one the BIOS has no code for.
uint16_t scan_key_code(unsigned scan, int extended, unsigned modifiers);

#endif
