// The bytes a VT-style terminal sends for keys, read as keyboard BIOS codes.
#ifndef KV_VT_KEYS_H
#define KV_VT_KEYS_H

#include <cstdint>

#include "keys.h"

enum {
    // An escape sequence longer than this is taken as complete as it stands,
    // so a stuck or hostile input cannot fill the input buffer.
    KEY_SEQUENCE_MAX = 32,
};

// Reads the first key in bytes[0..count); Ctrl+S is read as F10. Gives how many bytes it took and
// sets *key; gives 0 when the bytes are only the start of a key and more may
// follow. With `final` set (nothing more came in time, or input ended) a
// started key is decided from what is there, so it gives 0 only for count 0.
int decode_key(const unsigned char *bytes, int count, int final, uint16_t *key);

#endif
