// The window backend of a build without one: there is never a window to
// show, so the screen layer goes on to the terminal.
#include "backend.h"

int window_open(const char *)
{
    return 1;
}

void window_set_mode(int)
{
}

uint16_t window_read_key()
{
    return KEY_ESC;
}
