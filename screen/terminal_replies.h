// What the terminal says it can do: the query kvshow sends when it takes the
// terminal, and the reader of the replies. The replies come on the keyboard
// input, in order, and the Primary Device Attributes reply, asked last and
// answered by every terminal, says that the others are in. A reply that
// comes late is still one, and never a key. No system calls, so it is tested
// on any host.
#ifndef KV_TERMINAL_REPLIES_H
#define KV_TERMINAL_REPLIES_H

enum {
    REPLY_MAX = 128,  // a longer reply is taken as ended there, so input cannot pile up
};

struct TerminalReplies {
    int answered;                     // the DA1 reply came
    int sixel;                        // DA1 listed 4
    int kitty;                        // the kitty graphics query came back OK
    int cell_width, cell_height;      // CSI 16 t's reply, 0 until it comes
    int window_width, window_height;  // CSI 14 t's reply (the text area), 0 until it comes
    int colour_registers;             // sixel colour registers, 0 until told
    int graphics_width, graphics_height;  // the largest sixel image, 0 until told
    int alternate_scroll;  // DECRQM 1007: 0 not known, 1 set, 2 reset, 3 always set, 4 always reset
};

// The query: mode 1007's state, the kitty graphics query (with `kitty`),
// (image id 31), the sixel colour registers and largest image, the cell and text area
// sizes in pixels (with `pixels`), then DA1. Points *bytes at it.
int terminal_query(int kitty, int pixels, const char **bytes);

// Looks at the input bytes[0..count). > 0: they start with a reply of that
// many bytes, now folded into *replies; 0: they may start one and more bytes
// are needed (never with `final`, when nothing more is coming); -1: they
// start with no reply, so with a key.
int take_reply(const unsigned char *bytes, int count, int final, TerminalReplies *replies);

#endif
