// Bytes for the terminal, gathered into a buffer of fixed size: what does
// not fit is not written, and `full` says so, so an encoder never writes
// past its buffer and never sends a cut-off sequence.
#ifndef KV_BYTE_OUT_H
#define KV_BYTE_OUT_H

#include <cstring>

struct ByteOut {
    char *at;
    int length, capacity;
    int full;
};

inline void put(ByteOut *o, const char *text, int n)
{
    if (o->length + n > o->capacity) {
        o->full = 1;
        return;
    }
    memcpy(o->at + o->length, text, static_cast<size_t>(n));
    o->length += n;
}

inline void put_text(ByteOut *o, const char *text)
{
    put(o, text, static_cast<int>(strlen(text)));
}

inline void put_number(ByteOut *o, unsigned value)
{
    char digits[10];
    int n = 0;
    do {
        digits[sizeof digits - 1 - n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && n < 10);
    put(o, digits + sizeof digits - n, n);
}

#endif
