// Placeholder until the terminal backend lands: no terminal screen.
#include "backend.h"

int terminal_open()
{
    return 1;
}

void terminal_set_mode(int)
{
}

uint16_t terminal_read_key()
{
    return KEY_ESC;
}
