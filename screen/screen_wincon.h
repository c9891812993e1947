// The Windows console screen's parts that tests reach without a console.
#ifndef KV_SCREEN_WINCON_H
#define KV_SCREEN_WINCON_H

#include <cstdint>

// The BIOS code of a console key event: its scan code and the state of the
// control keys (dwControlKeyState, ENHANCED_KEY for the E0h prefix); 0 for a
// key that gives none. Ctrl+S is F10 (4400h), as in a POSIX terminal.
uint16_t console_key_code(unsigned scan, unsigned long control_state);

// Puts the console screen on other handles (HANDLEs: a pipe, say) as if they
// were a console of cols x rows, so that a test can read what it writes.
// Reads from `input` that fail end the run as the end of input does.
void console_use_handles(void *input, void *output, int cols, int rows);

#endif
