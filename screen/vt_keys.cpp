// The terminal's input bytes as keyboard BIOS codes: the escape sequences
// of VT-style terminals (xterm, the Linux console, tmux ...), a lone ESC,
// control and UTF-8 characters. No system calls, so it is tested on any host.
#include "vt_keys.h"


namespace {

// Alt+key as the BIOS gives it: the key's scan code, no character.
uint16_t alt_code(unsigned char c)
{
    uint16_t code = key_code_for_char(c) & 0xFF00;
    return code != 0 ? code : static_cast<uint16_t>(KEY_OTHER);
}

uint16_t tilde_key(int n)
{
    switch (n) {
    case 1: case 7: return KEY_HOME;
    case 2: return KEY_INSERT;
    case 3: return KEY_DELETE;
    case 4: case 8: return KEY_END;
    case 5: return KEY_PAGE_UP;
    case 6: return KEY_PAGE_DOWN;
    case 23: return KEY_F11;
    case 24: return KEY_F12;
    }
    if (n >= 11 && n <= 15)
        return static_cast<uint16_t>(KEY_F1 + (n - 11) * 0x100);
    if (n >= 17 && n <= 21)
        return static_cast<uint16_t>(KEY_F1 + (n - 12) * 0x100);  // F6 is 17: 16 is skipped
    return KEY_OTHER;
}

// The final byte of a CSI or SS3 sequence without a number in front.
uint16_t letter_key(unsigned char c)
{
    switch (c) {
    case 'A': return KEY_UP;
    case 'B': return KEY_DOWN;
    case 'C': return KEY_RIGHT;
    case 'D': return KEY_LEFT;
    case 'H': return KEY_HOME;
    case 'F': return KEY_END;
    case 'P': case 'Q': case 'R': case 'S':
        return static_cast<uint16_t>(KEY_F1 + (c - 'P') * 0x100);
    case 'Z': return KEY_SHIFT_TAB;
    }
    return KEY_OTHER;
}

// The key of CSI `params` `final`: "21" '~' is F10, "" 'A' is Up. A key with
// a modifier (a second number other than 1) or anything unusual is KEY_OTHER.
uint16_t csi_key(const unsigned char *params, int length, unsigned char final)
{
    int number[2] = {0, 1};
    int numbers = 0;
    for (int i = 0; i < length; i++) {
        if (params[i] == ';' && numbers < 1) {
            numbers = 1;
            number[1] = 0;
        } else if (params[i] >= '0' && params[i] <= '9') {
            if (number[numbers] < 1000)  // larger is no key anyway, and must not overflow
                number[numbers] = number[numbers] * 10 + (params[i] - '0');
        } else {
            return KEY_OTHER;  // a private marker, a third number, an intermediate byte
        }
    }
    if (number[1] != 1)
        return KEY_OTHER;
    if (final == '~')
        return tilde_key(number[0]);
    return number[0] <= 1 ? letter_key(final) : static_cast<uint16_t>(KEY_OTHER);
}

// Where the parameter bytes of a sequence starting at bytes[2] end: the
// index of its final byte, or of the byte that cut it short.
int scan_parameters(const unsigned char *bytes, int count)
{
    int i = 2;
    while (i < count && i < KEY_SEQUENCE_MAX && bytes[i] >= 0x20 && bytes[i] <= 0x3F)
        i++;
    return i;
}

// The parameters of ESC `introducer` ...: -1 with `*at` on the final byte
// when the sequence is whole, else what decode_key gives for it (0: more
// bytes may come). Alone, the introducer was typed with Alt.
int open_sequence(const unsigned char *bytes, int count, int final, unsigned char introducer,
                  uint16_t *key, int *at)
{
    int i = scan_parameters(bytes, count);
    *at = i;
    uint16_t cut_short = i == 2 ? alt_code(introducer) : static_cast<uint16_t>(KEY_OTHER);
    if (i == count && i < KEY_SEQUENCE_MAX) {
        if (!final)
            return 0;
        *key = cut_short;
        return count;
    }
    if (i >= KEY_SEQUENCE_MAX || bytes[i] < 0x40 || bytes[i] > 0x7E) {
        // overlong, or broken off by a byte no sequence holds: it ends before that byte
        *key = cut_short;
        return i;
    }
    return -1;
}

int decode_csi(const unsigned char *bytes, int count, int final, uint16_t *key)
{
    int i;
    int used = open_sequence(bytes, count, final, '[', key, &i);
    if (used >= 0)
        return used;
    if (i == 2 && bytes[2] == '[') {
        // the Linux console's F1..F5: ESC [ [ A..E
        if (count == 3 && !final)
            return 0;
        if (count == 3 || bytes[3] < 0x40 || bytes[3] > 0x7E) {
            *key = KEY_OTHER;
            return 3;
        }
        *key = bytes[3] <= 'E' && bytes[3] >= 'A' ? static_cast<uint16_t>(KEY_F1 + (bytes[3] - 'A') * 0x100)
                                                  : static_cast<uint16_t>(KEY_OTHER);
        return 4;
    }
    *key = csi_key(bytes + 2, i - 2, bytes[i]);
    return i + 1;
}

int decode_ss3(const unsigned char *bytes, int count, int final, uint16_t *key)
{
    int i;  // some terminals put a modifier in: ESC O 2 P
    int used = open_sequence(bytes, count, final, 'O', key, &i);
    if (used >= 0)
        return used;
    if (i > 2)
        *key = KEY_OTHER;
    else if (bytes[2] == 'M')
        *key = KEY_ENTER;  // the keypad's Enter
    else
        *key = bytes[2] == 'Z' ? static_cast<uint16_t>(KEY_OTHER) : letter_key(bytes[2]);
    return i + 1;
}

// One UTF-8 character, or as much of a broken one as there is, is one key.
int decode_utf8(const unsigned char *bytes, int count, int final, uint16_t *key)
{
    unsigned char c = bytes[0];
    int need = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
    int i = 1;
    while (i < need && i < count && (bytes[i] & 0xC0) == 0x80)
        i++;
    if (i < need && i == count && !final)
        return 0;
    *key = KEY_OTHER;
    return i;
}

int decode_escape(const unsigned char *bytes, int count, int final, uint16_t *key)
{
    if (count == 1) {
        if (!final)
            return 0;  // Esc itself, or the start of a sequence still on its way
        *key = KEY_ESC;
        return 1;
    }
    unsigned char c = bytes[1];
    if (c == '[')
        return decode_csi(bytes, count, final, key);
    if (c == 'O')
        return decode_ss3(bytes, count, final, key);
    if (c == 0x1B) {
        *key = KEY_ESC;  // Esc pressed twice: the first stands alone
        return 1;
    }
    if (c >= 0x80) {
        int used = decode_utf8(bytes + 1, count - 1, final, key);
        return used == 0 ? 0 : used + 1;  // Alt with a UTF-8 character: KEY_OTHER
    }
    *key = alt_code(c);
    return 2;
}

}  // namespace

int decode_key(const unsigned char *bytes, int count, int final, uint16_t *key)
{
    if (count <= 0)
        return 0;
    if (bytes[0] == 0x1B)
        return decode_escape(bytes, count, final, key);
    if (bytes[0] >= 0x80)
        return decode_utf8(bytes, count, final, key);
    // Ctrl+S saves too: several terminals keep F10 for their menu, and flow
    // control is off while kvshow runs, so it arrives
    *key = bytes[0] == 0x13 ? static_cast<uint16_t>(KEY_F10) : key_code_for_char(bytes[0]);
    return 1;
}
