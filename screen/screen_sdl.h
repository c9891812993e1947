// The SDL window's pure part, for tests.
#ifndef KV_SCREEN_SDL_H
#define KV_SCREEN_SDL_H

#include <cstdint>

// The code of a physical key (SDL scancode) under SDL's modifier bits; 0 for
// a key that gives none (a modifier alone).
uint16_t window_key_code(int scancode, unsigned modifiers);

// For tests only: let the drivers that draw nowhere (dummy, offscreen) count
// as a window, which they never do for the program.
void window_allow_headless(int allowed);

#endif
