// Names and signatures as a terminal is to show them. The bytes come from
// a hostile archive as often as not: on a terminal a control code in a name
// would be obeyed (clear the screen, set the title, worse), so there every
// byte outside 20h..7Eh is shown as the character it stands for in code
// page 437, the character set the names were made in. Into a file or a pipe
// the bytes go out as they are: scripts rely on them.
#ifndef KV_SHOWN_NAME_H
#define KV_SHOWN_NAME_H

#include <cstddef>
#include <cstdint>

// How standard output shows names (see output_names in host.h).
enum { NAMES_RAW = 0, NAMES_ASCII = 1, NAMES_UTF8 = 2 };

// The Unicode character of a byte in code page 437 (01h is U+263A, 7Fh U+2302,
// 82h U+00E9, FFh U+00A0; 20h..7Eh are themselves).
uint16_t cp437_character(unsigned char byte);

// Most bytes one name byte may become: a UTF-8 character of the table.
enum { SHOWN_BYTE_MAX = 3 };

// The `length` bytes of `name` as `mode` shows them: NAMES_RAW as they are;
// else every byte outside 20h..7Eh as its code page 437 character, UTF-8
// encoded (NAMES_UTF8) or '?' (NAMES_ASCII). Each byte stays one character.
// `out` holds SHOWN_BYTE_MAX * length bytes; gives how many were written.
size_t show_name(const unsigned char *name, int length, int mode, char *out);

#endif
