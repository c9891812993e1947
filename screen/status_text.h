// The viewer's status line read back from the frame buffer, so that a
// terminal too small for the picture at 1:1 can write it as text. The
// viewer draws it at the top left in the screen's own 8 x 8 font, in one
// colour, as "%d %d, %d %d, %X %X" with an optional " %d" after; only the
// glyphs' set pixels are drawn, so what lies between them may be anything.
// No system calls, so it is tested on any host.
#ifndef KV_STATUS_TEXT_H
#define KV_STATUS_TEXT_H

enum {
    STATUS_CELLS = 40,  // glyphs in one row of the picture
};

struct StatusText {
    char text[STATUS_CELLS + 1];  // zero-terminated
    int length;
    unsigned char colour;      // the text's palette index
    unsigned char background;  // the one seen most between its strokes
};

// 1 with *status filled when the first row of glyphs holds a whole status
// line, 0 otherwise (none drawn, drawn over in places, or running on into
// the next row).
int read_status_text(const unsigned char *frame, StatusText *status);

#endif
