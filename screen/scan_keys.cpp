// Keyboard BIOS codes by scan code: the character keys of a US keyboard
// through key_code_for_char, the function keys with the BIOS's own codes for
// Shift, Ctrl and Alt, and the keypad with and without Num Lock.
#include "scan_keys.h"

#include "backend.h"

namespace {

// Scan codes 02h to 35h: what the key types on a US keyboard, plain and with
// Shift (0: no character key: Backspace, Tab, Enter, Ctrl, Shift).
const char plain_chars[] = "1234567890-=\0\0qwertyuiop[]\0\0asdfghjkl;'`\0\\zxcvbnm,./";
const char shifted_chars[] = "!@#$%^&*()_+\0\0QWERTYUIOP{}\0\0ASDFGHJKL:\"~\0|ZXCVBNM<>?";
static_assert(sizeof plain_chars == 0x35 - 0x02 + 2 && sizeof shifted_chars == sizeof plain_chars);

// The keypad's keys 47h to 53h: their grey twins without Num Lock, and
// their characters with it (0: the same either way).
const uint16_t keypad_keys[13] = {
    KEY_HOME, KEY_UP,  KEY_PAGE_UP,   0x4A2D,     KEY_LEFT,   0x4C00, KEY_RIGHT,
    0x4E2B,   KEY_END, KEY_DOWN,      KEY_PAGE_DOWN, KEY_INSERT, KEY_DELETE,
};
const char keypad_chars[] = "789-456+1230.";

// F1 to F10 are 3Bh to 44h; with Shift 54h on, with Ctrl 5Eh on, with Alt
// 68h on. F11 and F12 are 85h and 86h, and each modifier adds two.
uint16_t function_key(unsigned number, unsigned modifiers)  // number 0 for F1
{
    unsigned scan;
    if (number < 10) {
        scan = (modifiers & SCAN_ALT)     ? 0x68 + number
               : (modifiers & SCAN_CTRL)  ? 0x5E + number
               : (modifiers & SCAN_SHIFT) ? 0x54 + number
                                          : 0x3B + number;
    } else {
        unsigned step = (modifiers & SCAN_ALT) ? 3 : (modifiers & SCAN_CTRL) ? 2
                                                 : (modifiers & SCAN_SHIFT) ? 1 : 0;
        scan = 0x85 + (number - 10) + 2 * step;
    }
    return static_cast<uint16_t>(scan << 8);
}

uint16_t character_key(unsigned scan, unsigned modifiers)
{
    unsigned i = scan - 0x02;
    if (plain_chars[i] == 0)
        return 0;
    int letter = plain_chars[i] >= 'a' && plain_chars[i] <= 'z';
    int shifted = (modifiers & SCAN_SHIFT) != 0;
    if (letter && (modifiers & SCAN_CAPS_LOCK))
        shifted = !shifted;
    if (letter && (modifiers & SCAN_ALT))
        return static_cast<uint16_t>(scan << 8);  // Alt+letter types nothing
    unsigned char c = static_cast<unsigned char>(shifted ? shifted_chars[i] : plain_chars[i]);
    if (letter && (modifiers & SCAN_CTRL))
        c &= 0x1F;  // Ctrl+letter: its control character
    return key_code_for_char(c);
}

uint16_t grey_key(unsigned scan)
{
    switch (scan) {
    case 0x1C: return KEY_ENTER;  // the keypad's Enter
    case 0x35: return key_code_for_char('/');  // the keypad's '/'
    case 0x47: return KEY_HOME;
    case 0x48: return KEY_UP;
    case 0x49: return KEY_PAGE_UP;
    case 0x4B: return KEY_LEFT;
    case 0x4D: return KEY_RIGHT;
    case 0x4F: return KEY_END;
    case 0x50: return KEY_DOWN;
    case 0x51: return KEY_PAGE_DOWN;
    case 0x52: return KEY_INSERT;
    case 0x53: return KEY_DELETE;
    default: return 0;  // right Ctrl and Alt, the Windows and menu keys, Print Screen
    }
}

}  // namespace

uint16_t scan_key_code(unsigned scan, int extended, unsigned modifiers)
{
    if (extended)
        return grey_key(scan);
    if (scan >= 0x3B && scan <= 0x44)
        return function_key(scan - 0x3B, modifiers);
    if (scan == 0x57 || scan == 0x58)
        return function_key(10 + scan - 0x57, modifiers);
    if (scan >= 0x02 && scan <= 0x35 && character_key(scan, modifiers) != 0)
        return character_key(scan, modifiers);
    if (scan >= 0x47 && scan <= 0x53) {
        // Shift turns Num Lock around for the keypad, as the BIOS does
        int digits = ((modifiers & SCAN_NUM_LOCK) != 0) != ((modifiers & SCAN_SHIFT) != 0);
        char c = keypad_chars[scan - 0x47];
        if (c == '-' || c == '+')
            return keypad_keys[scan - 0x47];
        // the keypad's own scan code with the digit, as the BIOS gives it
        return digits ? static_cast<uint16_t>(scan << 8 | static_cast<unsigned char>(c))
                      : keypad_keys[scan - 0x47];
    }
    switch (scan) {
    case 0x01: return KEY_ESC;
    case 0x0E: return KEY_BACKSPACE;
    case 0x0F: return (modifiers & SCAN_SHIFT) ? KEY_SHIFT_TAB : KEY_TAB;
    case 0x1C: return KEY_ENTER;
    case 0x37: return 0x372A;  // the keypad's '*'
    case 0x39: return KEY_SPACE;
    case 0x56: return key_code_for_char((modifiers & SCAN_SHIFT) ? '|' : '\\');  // ISO's extra key
    default: return 0;  // Ctrl, Shift, Alt, the locks, keys the BIOS has no code for
    }
}
