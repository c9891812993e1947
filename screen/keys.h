// Key codes as the keyboard BIOS gives them: scan code in the high byte,
// character in the low byte (0 for keys that type none). The viewer tells
// only F10 and Esc apart; the backends turn whatever their device delivers
// into these codes, so every key means the same on every screen.
#ifndef KV_KEYS_H
#define KV_KEYS_H

#include <cstdint>

enum {
    KEY_ESC = 0x011B,
    KEY_F1 = 0x3B00,  // F1..F10 are 3B00h..4400h
    KEY_F10 = 0x4400,
    KEY_F11 = 0x8500,
    KEY_F12 = 0x8600,
    KEY_UP = 0x4800,
    KEY_DOWN = 0x5000,
    KEY_LEFT = 0x4B00,
    KEY_RIGHT = 0x4D00,
    KEY_HOME = 0x4700,
    KEY_END = 0x4F00,
    KEY_PAGE_UP = 0x4900,
    KEY_PAGE_DOWN = 0x5100,
    KEY_INSERT = 0x5200,
    KEY_DELETE = 0x5300,
    KEY_ENTER = 0x1C0D,
    KEY_TAB = 0x0F09,
    KEY_SHIFT_TAB = 0x0F00,
    KEY_BACKSPACE = 0x0E08,
    KEY_SPACE = 0x3920,
    // A key the BIOS has no code for (a rare escape sequence, a UTF-8
    // character): it only moves on to the next tile.
    KEY_OTHER = 0xFF00,
};

// The code of the key that types ASCII byte `c` on a US keyboard (control
// characters as Ctrl+letter gives them); 0 for bytes from 80h up.
uint16_t key_code_for_char(unsigned char c);

#endif
